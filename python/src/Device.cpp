// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Errors.hpp"
#include "Values.hpp"

#include <iio/Device.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace merrow_python {

namespace {

// A channel handed to Python is a copy of the device's own, which refers to
// the device's directory object: it keeps the device alive.
py::object channelOf(const iio::Channel& channel, const py::handle& device)
{
    // Casting an lvalue with the default policy copies it, so Python owns its own Channel and does
    // not point into the channel storage of the device.
    py::object object = py::cast(channel);
    // The first argument is the object that holds on, the second the one being held. Swapping them
    // would tie the lifetime of the channel to the device and leave the channel without its
    // directory object once the device is collected.
    py::detail::keep_alive_impl(object, device);
    return object;
}

// Runs the lookup without the interpreter lock and raises ChannelNotFoundError
// for the library's "No channel named " failure.
template <typename Lookup>
py::object findChannel(const py::object& self, Lookup lookup)
{
    // The cast needs the lock, so it comes before the release. The caller's reference to self
    // keeps the device in place while other threads run.
    iio::Device& device = self.cast<iio::Device&>();
    // A pointer carries the result out of the block below. It refers to a channel inside the
    // device, so it stays usable here as long as self is held and its channels are left alone.
    const iio::Channel* channel = nullptr;
    {
        // Confined to this block so that the lock is back before channelOf creates a Python
        // object. Leaving the block by an exception restores it as well.
        py::gil_scoped_release release;
        try {
            channel = &lookup(device);
        } catch (const std::logic_error& error) {
            // The catch clause also receives derived classes such as std::invalid_argument and
            // std::out_of_range. Comparing the dynamic type lets a plain std::logic_error alone
            // count as a failed lookup; the rest are rethrown with their own type intact.
            if (typeid(error) != typeid(std::logic_error))
                throw;
            // Constructed while the lock is still released, so this exception type must hold plain
            // C++ data and no Python objects.
            throw ChannelNotFound(error.what());
        }
    }
    return channelOf(*channel, self);
}

} // namespace

// Depends on the Channel bindings: handing out a channel raises unless iio::Channel is registered,
// and the overloads taking a direction need its enum in the same way. Registering those types
// first also gives the signatures here their Python names.
void bindDevice(py::module_& m)
{
    py::class_<iio::Device> cls(m, "Device",
        "One entry of the IIO devices directory, a device or a trigger.\n\n"
        "The name and, for a device, the channels are read when it is built.");

    // Has to come before the casts below and before the constructor, whose default for type is
    // converted to a Python object at the moment it is defined. With the enum unregistered, that
    // conversion would fail while the module is being imported.
    py::enum_<iio::Device::DevType>(cls, "DevType", "The kind of a devices-directory entry.")
        .value("DEVICE", iio::Device::DEVICE, "An entry whose name begins with \"iio:device\".")
        .value("TRIGGER", iio::Device::TRIGGER, "An entry whose name begins with \"trigger\".");
    m.attr("DevType") = cls.attr("DevType");
    // The enum does not export its values, so the two constants are placed in the module by hand,
    // as shorthand for DevType.DEVICE and DevType.TRIGGER.
    m.attr("DEVICE") = py::cast(iio::Device::DEVICE);
    m.attr("TRIGGER") = py::cast(iio::Device::TRIGGER);

    // A factory instead of a bound constructor, so that the lock can be released while the
    // directory is read. The Device is returned by value and pybind11 moves it into the new Python
    // instance.
    cls.def(py::init([](const FsPath& path, iio::Device::DevType type) {
                py::gil_scoped_release release;
                return iio::Device(path.value, type);
            }), py::arg("path"), py::arg("type") = iio::Device::DEVICE,
            "Opens the directory path itself (a path ending in iio:device3 gives index 3),\n"
            "reads its name and, for a DEVICE, its channels.\n\n"
            "Raises ValueError when the path does not end in an index, OSError when the name\n"
            "file cannot be read.")
        .def_property_readonly("name", [](const iio::Device& self) { return fsString(self.getName()); },
                               "The content of the name file as it was read.")
        .def_property_readonly("index", &iio::Device::getIdx, "The entry's index (3 for iio:device3).")
        .def_property_readonly("type", &iio::Device::getDevType, "DevType.DEVICE or DevType.TRIGGER.")
        .def_property_readonly("channels", [](py::object self) {
                // Converting the whole container at once would produce copies with no hold on the
                // device. Passing each element through channelOf adds that tie, which is also why
                // self arrives as a py::object. Every access builds new Python objects, so two
                // reads of the property give equal contents but not identical channels.
                py::list list;
                for (const iio::Channel& channel : self.cast<iio::Device&>().getChannels())
                    list.append(channelOf(channel, self));
                return list;
            },
            "The channels in the order they were found; empty for a trigger.")
        .def("channel", [](py::object self, const FsName& type) {
                // The explicit reference return type matters: without it the lambda would return a
                // copy, and findChannel could not take the address of the device's own channel.
                // The captured type outlives the call because findChannel runs the lambda at once.
                return findChannel(self, [&](iio::Device& device) -> iio::Channel& {
                    return device.getChannel(type.value);
                });
            }, py::arg("type"))
        .def("channel", [](py::object self, const FsName& type, iio::Channel::Direction direction) {
                return findChannel(self, [&](iio::Device& device) -> iio::Channel& {
                    return device.getChannel(type.value, direction);
                });
            }, py::arg("type"), py::arg("direction"),
            "Returns the first channel whose type equals type (voltage finds in_voltage), of the\n"
            "given direction when one is given (voltage and Direction.OUT find out_voltage).\n\n"
            "Raises ChannelNotFoundError when there is none.")
        .def("has_channel", [](iio::Device& self, const FsName& type) {
                // A bool needs neither a copied channel nor a tie to the device, so this bypasses
                // findChannel and asks the library directly.
                py::gil_scoped_release release;
                return self.hasChannel(type.value);
            }, py::arg("type"))
        .def("has_channel", [](iio::Device& self, const FsName& type, iio::Channel::Direction direction) {
                py::gil_scoped_release release;
                return self.hasChannel(type.value, direction);
            }, py::arg("type"), py::arg("direction"),
            "Returns whether channel() with the same arguments would find a channel.")
        .def_property_readonly("label", [](iio::Device& self) {
                // The same pattern recurs in the string getters below: read into a local with the
                // lock released, leave the block, then convert with the lock held.
                std::string label;
                {
                    py::gil_scoped_release release;
                    label = self.getLabel();
                }
                return fsString(label);
            },
            "The line of the label file, which tells identical parts apart; empty when there is\n"
            "none. Read at each access.\n\n"
            "Raises OSError when the file exists but cannot be read.")
        .def_property("current_trigger",
            [](iio::Device& self) {
                std::string name;
                {
                    py::gil_scoped_release release;
                    name = self.getCurrentTrigger();
                }
                return fsString(name);
            },
            [](iio::Device& self, const FsName& name) {
                // Nothing is returned to Python, so the release can cover the whole body. Errors
                // thrown by the library leave through it and are translated after the lock is
                // back.
                py::gil_scoped_release release;
                self.setCurrentTrigger(name.value);
            },
            "The name of the trigger attached to the device (trigger/current_trigger), empty when\n"
            "none. Assigning a name attaches that trigger, assigning \"\" detaches it; the file is read\n"
            "back, so a name the kernel did not take raises.\n\n"
            "Raises FileNotFoundError on a device without trigger support, OSError with the\n"
            "kernel's errno (EINVAL for an unknown trigger, EBUSY while the buffer runs).")
        .def("attributes", [](iio::Device& self) {
                // The names are collected first as C++ strings, since neither the list nor its
                // elements may be created while the lock is released.
                std::vector<std::string> names;
                {
                    py::gil_scoped_release release;
                    names = self.getAttributes();
                }
                py::list list;
                for (const std::string& name : names)
                    list.append(fsString(name));
                return list;
            },
            "Lists the directory afresh and returns the names of its regular files that belong to\n"
            "no channel (sampling_frequency, current_timestamp_clock, name, label), in directory\n"
            "order.\n\n"
            "Raises OSError when the directory cannot be listed.")
        .def("has_attribute", [](iio::Device& self, const FsName& attr) {
                py::gil_scoped_release release;
                return self.hasAttribute(attr.value);
            }, py::arg("attr"), "Returns whether the device file attr exists.")
        .def("get_int", [](iio::Device& self, const FsName& attr) {
                // An int or a double can be returned from inside the released scope, as pybind11
                // converts it after the lambda ends. The string version below needs the inner
                // block instead.
                py::gil_scoped_release release;
                return self.getAttribute<int>(attr.value);
            }, py::arg("attr"),
            "Reads the device file attr as an int (as std::stoi).\n\n"
            "Raises OSError when the file cannot be read, ValueError when it holds no int.")
        .def("get_float", [](iio::Device& self, const FsName& attr) {
                py::gil_scoped_release release;
                return self.getAttribute<double>(attr.value);
            }, py::arg("attr"),
            "Reads the device file attr as a float (as std::stod).\n\n"
            "Raises OSError when the file cannot be read, ValueError when it holds no number in range.")
        .def("get_str", [](iio::Device& self, const FsName& attr) {
                std::string value;
                {
                    py::gil_scoped_release release;
                    value = self.getAttribute<std::string>(attr.value);
                }
                return fsString(value);
            }, py::arg("attr"),
            "Returns the first line of the device file attr without its newline.\n\n"
            "Raises OSError when the file cannot be opened, is empty or cannot be read.")
        .def("set", [](iio::Device& self, const FsName& attr, const py::handle& value) {
                // The lock is kept at this point because writeValue has to examine a Python
                // object. It calls back with a C++ value, and the type of that value selects the
                // setAttribute instantiation or overload.
                writeValue(value, [&](const auto& converted) { self.setAttribute(attr.value, converted); });
            }, py::arg("attr"), py::arg("value"),
            "Writes value into the device file attr: a str unchanged, an int in decimal, a float\n"
            "with six decimals.\n\n"
            "Raises OSError when the file cannot be opened or refuses the value,\n"
            "OverflowError for an int outside the C int range, TypeError for other types.")
        .def("available_values", [](iio::Device& self, const FsName& attr) {
                std::string line;
                {
                    py::gil_scoped_release release;
                    line = self.getAvailableValues(attr.value);
                }
                return fsString(line);
            }, py::arg("attr"),
            "Returns the line of the device file attr_available, unsplit.\n\n"
            "Raises OSError when the file cannot be read.")
        .def("__repr__", [](const iio::Device& self) {
            // An index of 3 and the name adc give <merrow.Device iio:device3: 'adc'>; a trigger
            // starts with trigger instead. The !r quotes the name and makes line breaks or other
            // control characters in it visible.
            return py::str("<merrow.Device {}{}: {!r}>")
                .format(self.getDevType() == iio::Device::DEVICE ? "iio:device" : "trigger", self.getIdx(),
                        fsString(self.getName()));
        });
}

} // namespace merrow_python
