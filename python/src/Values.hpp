// SPDX-License-Identifier: MIT
#pragma once

// The one conversion of a Python value for the library's set() overloads.

#include "Bindings.hpp"

#include <climits>
#include <string>

namespace merrow_python {

/// Calls @p write without the interpreter lock with @p value as the library's
/// set() overloads take it: a str (or bytes) as std::string, a float as double,
/// an int as int. A bool, an int outside the C int range and other types are
/// refused with TypeError or OverflowError before anything is written.
template <typename Write>
void writeValue(const py::handle& value, Write write)
{
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
        const std::string text = value.cast<FsName>().value;
        py::gil_scoped_release release;
        write(text);
    } else if (PyFloat_Check(value.ptr())) {
        const double number = PyFloat_AS_DOUBLE(value.ptr());
        py::gil_scoped_release release;
        write(number);
    } else if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
        int overflow = 0;
        const long number = PyLong_AsLongAndOverflow(value.ptr(), &overflow);
        if (overflow != 0 || number < INT_MIN || number > INT_MAX) {
            PyErr_SetString(PyExc_OverflowError, "value does not fit in a C int");
            throw py::error_already_set();
        }
        const int converted = static_cast<int>(number);
        py::gil_scoped_release release;
        write(converted);
    } else {
        PyErr_Format(PyExc_TypeError, "value must be int, float or str, not %.200s", Py_TYPE(value.ptr())->tp_name);
        throw py::error_already_set();
    }
}

} // namespace merrow_python
