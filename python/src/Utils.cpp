// SPDX-License-Identifier: MIT
#include "Bindings.hpp"

#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include <string>
#include <vector>

namespace merrow_python {

namespace {

// Makes the library's directory, index and string helpers and its SysfsDir class callable from
// Python. Calls that reach the file system follow one pattern: arguments arrive as C++ values, the
// work runs in an inner block without the interpreter lock, and the result is turned into Python
// objects after that block. fsStrings and fsString do this last step, so they must be called with
// the lock held.
py::list fsStrings(const std::vector<std::string>& names)
{
    py::list list;
    for (const std::string& name : names)
        list.append(fsString(name));
    return list;
}

} // namespace

void bindUtils(py::module_& m)
{
    m.def("get_file_list", [](const FsPath& dirPath, const FsName& pattern) {
            // Filled inside the block and read after it; the inner scope is what brings the
            // interpreter lock back before the list is built.
            std::vector<std::string> names;
            {
                py::gil_scoped_release release;
                names = iio::getFileList(dirPath.value, pattern.value);
            }
            return fsStrings(names);
        }, py::arg("dir_path"), py::arg("pattern"),
        "Returns the names of the entries of dir_path that match the fnmatch() pattern,\n"
        "in directory order (\".\" and \"..\" too when the pattern matches them).\n\n"
        "Raises OSError when the directory cannot be opened or read.");
    // Pure computation on a short string, so the interpreter lock is kept; releasing it would cost
    // more than it gains.
    m.def("parse_index", [](const std::string& name) { return iio::parseIndex(name); }, py::arg("name"),
          "Returns the number that ends name (iio:device3 gives 3).\n\n"
          "Raises ValueError when name does not end in an index or it exceeds 2147483647.");
    // pybind11 itself refuses a delimiter string that is empty or longer than one character,
    // before the lambda runs. With a comma, \"a,,b\" gives two pieces, a and b.
    m.def("split_string", [](const std::string& text, char delimiter) {
            return fsStrings(iio::splitString(text, delimiter));
        }, py::arg("text"), py::arg("delimiter"),
        "Splits text at every delimiter (one character) and returns the non-empty pieces.");

    // The library class is bound directly, without a face struct as the streams have: no file
    // stays open between calls, so there is no closed state to keep.
    py::class_<iio::SysfsDir>(m, "SysfsDir",
        "One sysfs directory: each call opens what it needs and closes it again.")
        .def(py::init([](const FsPath& path) { return iio::SysfsDir(path.value); }), py::arg("path"),
             "Stores path as given; touches no file.")
        .def_property_readonly("path", [](const iio::SysfsDir& self) { return fsString(self.getPath()); },
                               "The directory path as given.")
        .def("file_path", [](iio::SysfsDir& self, const FsName& name) {
                std::string path;
                {
                    // The check that the entry exists goes to the file system, so other Python
                    // threads may run meanwhile. An exception takes the lock back while unwinding,
                    // before it is translated.
                    py::gil_scoped_release release;
                    path = self.getFilePath(name.value);
                }
                return fsString(path);
            }, py::arg("name"),
            "Returns the full path of name after checking that the entry exists.\n\n"
            "Raises OSError (FileNotFoundError, ...) when it does not.")
        .def("list_files", [](iio::SysfsDir& self, const FsName& pattern) {
                std::vector<std::string> names;
                {
                    py::gil_scoped_release release;
                    names = self.listFiles(pattern.value);
                }
                // An empty vector gives an empty list, not None.
                return fsStrings(names);
            }, py::arg("pattern"),
            "Returns the names of the entries that match the fnmatch() pattern, in directory order.\n\n"
            "Raises OSError when the directory cannot be listed.")
        .def("read_value", [](iio::SysfsDir& self, const FsName& name) {
                std::string value;
                {
                    py::gil_scoped_release release;
                    value = self.readValue(name.value);
                }
                // The content is decoded like a file name, so bytes that are not valid text do not
                // make the read fail.
                return fsString(value);
            }, py::arg("name"),
            "Returns the first line of the file name without its newline.\n\n"
            "Raises OSError when the file cannot be opened, is empty or cannot be read.")
        .def("write_value", [](iio::SysfsDir& self, const FsName& name, const FsName& value) {
                // No inner block is needed here: nothing is converted afterwards, and the lock
                // returns when the lambda ends.
                py::gil_scoped_release release;
                self.writeValue(name.value, value.value);
            }, py::arg("name"), py::arg("value"),
            "Replaces the content of the file name with value, without a newline.\n\n"
            "Raises OSError when the file cannot be opened or refuses the value.")
        .def("__repr__", [](const iio::SysfsDir& self) {
                // The !r applies Python's repr to the path, which adds the quotes and escapes:
                // merrow.SysfsDir('/sys').
                return py::str("merrow.SysfsDir({!r})").format(fsString(self.getPath()));
            });
}

} // namespace merrow_python
