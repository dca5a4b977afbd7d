// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Streams.hpp"

#include <iio/Channel.hpp>

#include <climits>
#include <memory>
#include <string>

namespace merrow_python {

namespace {

// Writes a Python value as the library's overload for its type does: str
// unchanged, float with six decimals, int in decimal; bool and other types
// are refused.
template <typename... Words>
void setValue(iio::Channel& channel, int index, const py::handle& value, const Words&... words)
{
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
        const std::string text = value.cast<FsName>().value;
        py::gil_scoped_release release;
        channel.set(index, words.value..., text);
    } else if (PyFloat_Check(value.ptr())) {
        const double number = PyFloat_AS_DOUBLE(value.ptr());
        py::gil_scoped_release release;
        channel.set(index, words.value..., number);
    } else if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
        int overflow = 0;
        const long number = PyLong_AsLongAndOverflow(value.ptr(), &overflow);
        if (overflow != 0 || number < INT_MIN || number > INT_MAX) {
            PyErr_SetString(PyExc_OverflowError, "value does not fit in a C int");
            throw py::error_already_set();
        }
        py::gil_scoped_release release;
        channel.set(index, words.value..., static_cast<int>(number));
    } else {
        PyErr_Format(PyExc_TypeError, "value must be int, float or str, not %.200s", Py_TYPE(value.ptr())->tp_name);
        throw py::error_already_set();
    }
}

template <typename T, typename... Words>
T getValue(iio::Channel& channel, int index, const Words&... words)
{
    py::gil_scoped_release release;
    return channel.get<T>(index, words.value...);
}

// Defines name for one attribute word and for two, with the same doc.
template <typename OneWord, typename TwoWords>
void defWords(py::class_<iio::Channel>& cls, const char* name, OneWord one, TwoWords two, const char* doc)
{
    cls.def(name, one, py::arg("index"), py::arg("attr"), doc)
        .def(name, two, py::arg("index"), py::arg("attr1"), py::arg("attr2"), doc);
}

} // namespace

void bindChannel(py::module_& m)
{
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
    m.attr("Direction") = cls.attr("Direction");

    cls.def_property_readonly("direction", &iio::Channel::getDirection,
                              "Direction.IN or Direction.OUT, from the start of the name.")
        .def_property_readonly("type", [](const iio::Channel& self) { return fsString(self.getType()); },
                               "The name without its in_ or out_ prefix (voltage for in_voltage).")
        .def_property_readonly("max_index", &iio::Channel::getMaxIndex,
                               "The highest index among the channel's entries, -1 when none has one.");

    defWords(cls, "exists",
        [](iio::Channel& self, int index, const FsName& attr) {
            py::gil_scoped_release release;
            return self.exists(index, attr.value);
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            py::gil_scoped_release release;
            return self.exists(index, attr1.value, attr2.value);
        },
        "Returns whether the attribute file exists (any kind of entry counts).");

    defWords(cls, "get_int",
        [](iio::Channel& self, int index, const FsName& attr) { return getValue<int>(self, index, attr); },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return getValue<int>(self, index, attr1, attr2);
        },
        "Reads the attribute as an int (as std::stoi: leading blanks skipped, trailing text ignored).\n\n"
        "Raises OSError when the file cannot be read, ValueError when it holds no int.");
    defWords(cls, "get_float",
        [](iio::Channel& self, int index, const FsName& attr) { return getValue<double>(self, index, attr); },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return getValue<double>(self, index, attr1, attr2);
        },
        "Reads the attribute as a float (as std::stod).\n\n"
        "Raises OSError when the file cannot be read, ValueError when it holds no number in range.");
    defWords(cls, "get_str",
        [](iio::Channel& self, int index, const FsName& attr) {
            return fsString(getValue<std::string>(self, index, attr));
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            return fsString(getValue<std::string>(self, index, attr1, attr2));
        },
        "Returns the attribute's first line without its newline.\n\n"
        "Raises OSError when the file cannot be opened, is empty or cannot be read.");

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

    defWords(cls, "info_reader",
        [](iio::Channel& self, int index, const FsName& attr) {
            py::gil_scoped_release release;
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
            return std::make_unique<Writer>(self.getInfoWriter(index, attr.value));
        },
        [](iio::Channel& self, int index, const FsName& attr1, const FsName& attr2) {
            py::gil_scoped_release release;
            return std::make_unique<Writer>(self.getInfoWriter(index, attr1.value, attr2.value));
        },
        "Opens an InfoWriter on the existing attribute (a missing file is reported, never\n"
        "created); it may outlive the channel.\n\n"
        "Raises FileNotFoundError when the file is missing, OSError when it cannot be opened.");

    cls.def("__repr__", [](const iio::Channel& self) {
        return py::str("<merrow.Channel {}_{}>")
            .format(self.getDirection() == iio::Channel::IN ? "in" : "out", fsString(self.getType()));
    });
}

} // namespace merrow_python
