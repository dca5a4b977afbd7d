// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Streams.hpp"
#include "Values.hpp"

#include <iio/Channel.hpp>

#include <pybind11/stl.h>

#include <memory>
#include <string>

namespace merrow_python {

namespace {

// Binds the channel, index and words into a callback and leaves the choice of C++ type to
// writeValue. The lambda is generic, so it is instantiated for each type writeValue hands over,
// and the matching channel.set follows from that type. The word pack stands last because trailing
// arguments are what a pack can be deduced from, so value comes before the words here although
// Python passes it after them.
template <typename... Words>
void setValue(iio::Channel& channel, int index, const py::handle& value, const Words&... words)
{
    // With the words x and raw at index -1 this expands to channel.set(-1, "x", "raw", converted).
    // The lock is not released here, since value is still a Python object when writeValue receives
    // it. The lambda captures by reference and must not be kept beyond this call.
    writeValue(value, [&](const auto& converted) { channel.set(index, words.value..., converted); });
}

// T appears only in the return type, so callers have to name it: getValue<int>(self, 0, attr1,
// attr2) becomes channel.get<int>(0, attr1.value, attr2.value). One template thus serves both the
// one-word and the two-word overloads.
template <typename T, typename... Words>
T getValue(iio::Channel& channel, int index, const Words&... words)
{
    // Other Python threads can run while the file is read. The words are C++ values by now, so no
    // Python object is touched. The destructor takes the lock back on return and also when get
    // throws, which is needed before pybind11 turns the exception into a Python one.
    py::gil_scoped_release release;
    // The result must stay a plain C++ type: it is built while the lock is still released, and its
    // conversion to Python happens in or after the caller.
    return channel.get<T>(index, words.value...);
}

// Defines name for one attribute word and for two, with the same doc.
template <typename OneWord, typename TwoWords>
void defWords(py::class_<iio::Channel>& cls, const char* name, OneWord one, TwoWords two, const char* doc)
{
    // pybind11 tries overloads in the order of their registration, and these two differ in
    // argument count. A call such as get_int(-1, "x", "raw") does not fit the first and falls
    // through to the second. The keyword names differ too: attr for one word, attr1 and attr2 for
    // two.
    cls.def(name, one, py::arg("index"), py::arg("attr"), doc)
        .def(name, two, py::arg("index"), py::arg("attr1"), py::arg("attr2"), doc);
}

} // namespace

// Registers the nested Direction and Attribute types ahead of the methods that return them, so
// that the signatures pybind11 generates at definition time show Python names instead of C++ ones.
// The methods then follow one rule throughout: work on files runs with the interpreter lock
// released, and Python objects are created after it has been taken back.
void bindChannel(py::module_& m)
{
    // No constructor is bound, so Python code cannot build a Channel itself. It receives one from
    // the channels property or the channel method of Device, where the copy is also tied to its
    // device.
    py::class_<iio::Channel> cls(m, "Channel",
        "One channel of a device (in_voltage, out_voltage, in_accel): the attribute files\n"
        "whose names begin with the channel name.\n\n"
        "Attribute files are named from the channel name, the index (none for -1) and the\n"
        "attribute words: get_int(0, \"raw\") on in_voltage reads in_voltage0_raw,\n"
        "get_float(-1, \"scale\") in_voltage_scale, get_int(-1, \"x\", \"raw\") on in_accel\n"
        "in_accel_x_raw. A channel keeps its device alive.");

    py::enum_<iio::Channel::Direction>(cls, "Direction", "The direction of a channel.")
        .value("IN", iio::Channel::IN, "The name begins with \"in\".")
        .value("OUT", iio::Channel::OUT, "The name begins with \"out\".");
    // The same enum object under a second name, so a value reached through the module and one
    // reached through Channel compare equal.
    m.attr("Direction") = cls.attr("Direction");

    // The two string members go through fsString and therefore need lambdas, whereas index can be
    // exposed directly as a read-only field.
    py::class_<iio::Channel::Attribute>(cls, "Attribute",
        "One attribute file of a channel, split by the naming rule: the channel name, the index\n"
        "(none for -1) and the words compose the file name again.")
        .def_property_readonly("file", [](const iio::Channel::Attribute& self) { return fsString(self.file); },
                               "The file name, as listed (in_voltage0_raw).")
        .def_readonly("index", &iio::Channel::Attribute::index, "The index, -1 when the name has none.")
        .def_property_readonly("words", [](const iio::Channel::Attribute& self) {
                // Built by hand because the pybind11 container conversion would decode each word
                // as strict UTF-8 and raise on other bytes. Going through fsString gives the words
                // the same treatment as the file name.
                py::list words;
                for (const std::string& word : self.words)
                    words.append(fsString(word));
                return words;
            }, "The attribute words, in order ([\"raw\"], [\"x\", \"raw\"]).")
        .def("__repr__", [](const iio::Channel::Attribute& self) {
            return py::str("<merrow.Channel.Attribute {!r} index {} words {!r}>")
                .format(fsString(self.file), self.index, py::cast(self.words));
        });

    cls.def_property_readonly("name", [](const iio::Channel& self) { return fsString(self.getName()); },
                              "The channel name (in_voltage).")
        .def("attributes", [](const iio::Channel& self) {
                // The lambda can return straight from the released scope because its result is a
                // C++ container. pybind11 converts it into a Python list after the lambda has
                // ended, when the lock is held again.
                py::gil_scoped_release release;
                return self.getAttributes();
            },
            "Lists the directory afresh and returns the channel's attribute files in directory order.\n\n"
            "Raises OSError when the directory cannot be listed.")
        .def("indices", [](const iio::Channel& self) {
                py::gil_scoped_release release;
                return self.getIndices();
            },
            "Lists the directory afresh and returns the indices that carry files of the channel,\n"
            "ascending.\n\n"
            "Raises OSError when the directory cannot be listed.")
        .def("get_converted", [](iio::Channel& self, int index) {
                // The result is a number, so nothing here needs the lock. The overload without a
                // word is registered first; passing a second argument selects the one below, and
                // the shared description hangs on that second overload.
                py::gil_scoped_release release;
                return self.getConverted(index);
            }, py::arg("index"))
        .def("get_converted", [](iio::Channel& self, int index, const FsName& word) {
                py::gil_scoped_release release;
                return self.getConverted(index, word.value);
            }, py::arg("index"), py::arg("word"),
            "Returns the value at index in the unit of the channel type: the _input file when there\n"
            "is one, else (raw + offset) x scale, offset and scale at the index first, then shared,\n"
            "0 and 1 where absent. word is a modifier or name extension (x for in_accel_x_raw).\n"
            "Units: voltage mV, current mA, power mW, temp milli-degrees C, accel m/s^2,\n"
            "anglvel rad/s, magn Gauss, pressure kPa, humidityrelative milli-percent,\n"
            "illuminance lux.\n\n"
            "Raises OSError when a file cannot be read, ValueError when one is not a number.");

    // Direction and max_index bind the member functions directly, which means they run with the
    // lock held. The type property needs a lambda because its string has to pass through fsString.
    cls.def_property_readonly("direction", &iio::Channel::getDirection,
                              "Direction.IN or Direction.OUT, from the start of the name.")
        .def_property_readonly("type", [](const iio::Channel& self) { return fsString(self.getType()); },
                               "The name without its in_ or out_ prefix (voltage for in_voltage).")
        .def_property_readonly("max_index", &iio::Channel::getMaxIndex,
                               "The highest index among the channel's entries, -1 when none has one.");

    defWords(cls, "exists",
        [](iio::Channel& self, int index, const FsName& attr) {
            // FsName has been filled from the Python argument before the lambda starts, so reading
            // attr.value needs no lock.
            py::gil_scoped_release release;
            return self.exists(index, attr.value);
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            py::gil_scoped_release release;
            return self.exists(index, attr1.value, attr2.value);
        },
        "Returns whether the attribute file exists (any kind of entry counts).");

    // The explicit int fixes the C range for both overloads, while Python integers have no such
    // limit.
    defWords(cls, "get_int",
        [](iio::Channel& self, int index, const FsName& attr) { return getValue<int>(self, index, attr); },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return getValue<int>(self, index, attr1, attr2);
        },
        "Reads the attribute as an int (as std::stoi: leading blanks skipped, trailing text ignored).\n\n"
        "Raises OSError when the file cannot be read, ValueError when it holds no int.");
    // Uses double because a Python float holds a C double, so no precision is lost on the way out.
    defWords(cls, "get_float",
        [](iio::Channel& self, int index, const FsName& attr) { return getValue<double>(self, index, attr); },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return getValue<double>(self, index, attr1, attr2);
        },
        "Reads the attribute as a float (as std::stod).\n\n"
        "Raises OSError when the file cannot be read, ValueError when it holds no number in range.");
    defWords(cls, "get_str",
        [](iio::Channel& self, int index, const FsName& attr) {
            // The released scope lives inside getValue and ends when that returns, so fsString
            // runs with the lock held. This is why no inner block is needed here, unlike in
            // available_values.
            return fsString(getValue<std::string>(self, index, attr));
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return fsString(getValue<std::string>(self, index, attr1, attr2));
        },
        "Returns the attribute's first line without its newline.\n\n"
        "Raises OSError when the file cannot be opened, is empty or cannot be read.");

    // Registered by hand, as defWords has no place for the extra value argument. The count again
    // decides: set(0, "raw", 5) has three arguments and takes the first overload, set(-1, "x",
    // "raw", 5) has four and takes the second. A py::handle matches any Python object, so the type
    // of value plays no part in choosing the overload and is left to writeValue.
    cls.def("set",
            [](iio::Channel& self, int index, const FsName& attr, const py::handle& value) {
                setValue(self, index, value, attr);
            }, py::arg("index"), py::arg("attr"), py::arg("value"))
        .def("set",
             [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2,
                const py::handle& value) { setValue(self, index, value, attr1, attr2); },
             py::arg("index"), py::arg("attr1"), py::arg("attr2"), py::arg("value"),
             "Writes value into the attribute: a str unchanged, an int in decimal, a float\n"
             "with six decimals (1.5 as 1.500000).\n\n"
             "Raises OSError when the file cannot be opened or refuses the value,\n"
             "OverflowError for an int outside the C int range, TypeError for other types.");

    defWords(cls, "available_values",
        [](iio::Channel& self, int index, const FsName& attr) {
            // Declared outside the block so that the text survives it. The closing brace takes the
            // lock back, and fsString may create its Python string only after that.
            std::string line;
            {
                py::gil_scoped_release release;
                line = self.getAvailableValues(index, attr.value);
            }
            return fsString(line);
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            std::string line;
            {
                py::gil_scoped_release release;
                line = self.getAvailableValues(index, attr1.value, attr2.value);
            }
            return fsString(line);
        },
        "Returns the line of the attribute's _available file, unsplit (str.split() splits it).\n\n"
        "Raises OSError when the file cannot be read.");

    // The stream is moved into a heap object whose ownership passes to Python through the
    // unique_ptr. For this return type pybind11 needs Reader to be registered with a compatible
    // holder.
    defWords(cls, "info_reader",
        [](iio::Channel& self, int index, const FsName& attr) {
            py::gil_scoped_release release;
            // The Reader constructor also runs with the lock released, so it must not create or
            // touch Python objects.
            return std::make_unique<Reader>(self.getInfoReader(index, attr.value));
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            py::gil_scoped_release release;
            return std::make_unique<Reader>(self.getInfoReader(index, attr1.value, attr2.value));
        },
        "Opens an InfoReader on the attribute; it may outlive the channel.\n\n"
        "Raises FileNotFoundError when the file is missing, OSError when it cannot be opened.");
    defWords(cls, "info_writer",
        [](iio::Channel& self, int index, const FsName& attr) {
            py::gil_scoped_release release;
            // As with the reader, both opening the file and constructing the Writer happen without
            // the lock, and Python becomes the owner of the result.
            return std::make_unique<Writer>(self.getInfoWriter(index, attr.value));
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            py::gil_scoped_release release;
            return std::make_unique<Writer>(self.getInfoWriter(index, attr1.value, attr2.value));
        },
        "Opens an InfoWriter on the existing attribute (a missing file is reported, never\n"
        "created); it may outlive the channel.\n\n"
        "Raises FileNotFoundError when the file is missing, OSError when it cannot be opened.");

    // The name is inserted without quotes, giving for example <merrow.Channel in_voltage>.
    cls.def("__repr__", [](const iio::Channel& self) {
        return py::str("<merrow.Channel {}>").format(fsString(self.getName()));
    });
}

} // namespace merrow_python
