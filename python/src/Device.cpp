// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Errors.hpp"

#include <iio/Device.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace merrow_python {

namespace {

// A channel handed to Python is a copy of the device's own, which refers to
// the device's directory object: it keeps the device alive.
py::object channelOf(const iio::Channel& channel, const py::handle& device)
{
    py::object object = py::cast(channel);
    py::detail::keep_alive_impl(object, device);
    return object;
}

} // namespace

void bindDevice(py::module_& m)
{
    py::class_<iio::Device> cls(m, "Device",
        "One entry of the IIO devices directory, a device or a trigger.\n\n"
        "The name and, for a device, the channels are read when it is built.");

    py::enum_<iio::Device::DevType>(cls, "DevType", "The kind of a devices-directory entry.")
        .value("DEVICE", iio::Device::DEVICE, "An entry whose name begins with \"iio:device\".")
        .value("TRIGGER", iio::Device::TRIGGER, "An entry whose name begins with \"trigger\".");
    m.attr("DevType") = cls.attr("DevType");
    m.attr("DEVICE") = py::cast(iio::Device::DEVICE);
    m.attr("TRIGGER") = py::cast(iio::Device::TRIGGER);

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
                py::list list;
                for (const iio::Channel& channel : self.cast<iio::Device&>().getChannels())
                    list.append(channelOf(channel, self));
                return list;
            },
            "The channels in the order they were found; empty for a trigger.")
        .def("channel", [](py::object self, const FsName& type) {
                iio::Device& device = self.cast<iio::Device&>();
                const iio::Channel* channel = nullptr;
                {
                    py::gil_scoped_release release;
                    try {
                        channel = &device.getChannel(type.value);
                    } catch (const std::logic_error& error) {
                        if (typeid(error) != typeid(std::logic_error))
                            throw;
                        throw ChannelNotFound(error.what());
                    }
                }
                return channelOf(*channel, self);
            }, py::arg("type"),
            "Returns the first channel whose type equals type (voltage finds in_voltage).\n\n"
            "Raises ChannelNotFoundError when there is none.")
        .def("has_channel", [](iio::Device& self, const FsName& type) {
                py::gil_scoped_release release;
                return self.hasChannel(type.value);
            }, py::arg("type"), "Returns whether channel(type) would find a channel.")
        .def("__repr__", [](const iio::Device& self) {
            return py::str("<merrow.Device {}{}: {!r}>")
                .format(self.getDevType() == iio::Device::DEVICE ? "iio:device" : "trigger", self.getIdx(),
                        fsString(self.getName()));
        });
}

} // namespace merrow_python
