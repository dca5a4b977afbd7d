// SPDX-License-Identifier: MIT
#pragma once

// The parts of the module merrow, one function per group of classes, and the
// conversions they share.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <type_traits>
#include <utility>

namespace merrow_python {

namespace py = pybind11;

/// A file system path from Python: str, bytes or os.PathLike, encoded as
/// os.fsencode() does.
struct FsPath {
    std::string value;
};

/// A file name or a value from Python: str or bytes, encoded as os.fsencode()
/// does, so that what fsString() gave comes back unchanged.
struct FsName {
    std::string value;
};

/// Returns @p text as a str decoded as os.fsdecode() does, so that bytes that
/// are not valid UTF-8 survive as surrogate escapes instead of failing.
py::str fsString(const std::string& text);

void bindErrors(py::module_& m);
void bindUtils(py::module_& m);
void bindStreams(py::module_& m);
void bindChannel(py::module_& m);
void bindDevice(py::module_& m);
void bindDiscovery(py::module_& m);
void bindBuffer(py::module_& m);
void bindMonitor(py::module_& m);

} // namespace merrow_python

namespace pybind11::detail {

/// Converts str and bytes arguments (and, for FsPath, os.PathLike ones) to
/// bytes as os.fsencode() does. An embedded NUL byte is passed on: the library
/// refuses it with its own message.
template <typename Text>
struct FsTextCaster {
    bool load(handle source, bool)
    {
        object text = reinterpret_borrow<object>(source);
        if (std::is_same_v<Text, merrow_python::FsPath> && !PyUnicode_Check(source.ptr()) &&
            !PyBytes_Check(source.ptr())) {
            PyObject* path = PyOS_FSPath(source.ptr());
            if (path == nullptr) {
                PyErr_Clear();
                return false;
            }
            text = reinterpret_steal<object>(path);
        }
        if (PyUnicode_Check(text.ptr())) {
            PyObject* encoded = PyUnicode_EncodeFSDefault(text.ptr());
            if (encoded == nullptr) {
                PyErr_Clear();
                return false;
            }
            text = reinterpret_steal<object>(encoded);
        }
        if (!PyBytes_Check(text.ptr()))
            return false;
        value.value.assign(PyBytes_AS_STRING(text.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
        return true;
    }

    static handle cast(const Text& text, return_value_policy, handle)
    {
        return merrow_python::fsString(text.value).release();
    }

    Text value;
};

template <>
struct type_caster<merrow_python::FsPath> : FsTextCaster<merrow_python::FsPath> {
    static constexpr auto name = const_name("os.PathLike[str] | str | bytes");
    template <typename T>
    using cast_op_type = movable_cast_op_type<T>;
    operator merrow_python::FsPath*() { return &value; }
    operator merrow_python::FsPath&() { return value; }
    operator merrow_python::FsPath&&() && { return std::move(value); }
};

template <>
struct type_caster<merrow_python::FsName> : FsTextCaster<merrow_python::FsName> {
    static constexpr auto name = const_name("str");
    template <typename T>
    using cast_op_type = movable_cast_op_type<T>;
    operator merrow_python::FsName*() { return &value; }
    operator merrow_python::FsName&() { return value; }
    operator merrow_python::FsName&&() && { return std::move(value); }
};

} // namespace pybind11::detail
