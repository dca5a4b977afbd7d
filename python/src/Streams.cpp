// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Errors.hpp"
#include "Streams.hpp"

#include <memory>
#include <mutex>

namespace merrow_python {

namespace {

// Exposes the Reader and Writer faces as context managers whose file can be closed before the
// Python object dies. An empty optional is the closed state: close() and __exit__ empty it, and
// the other operations test it under the same mutex that guards its use. bindStreams adds the
// constructor and the read or write of each class, then calls bindCommon for the part they share.
template <typename Stream>
void bindCommon(py::class_<Stream>& cls)
{
    cls.def("close", [](Stream& self) {
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                // Waits for a read or write under way in another thread, as that holds the same
                // mutex. Resetting an empty optional does nothing, which makes a second close()
                // harmless.
                self.stream.reset();
            },
            "Closes the file. Further reads or writes raise ValueError; closing again does nothing.")
        .def_property_readonly("closed", [](Stream& self) {
                // Even this query takes the mutex, since another thread may be resetting the
                // optional; it can wait for a running read or write.
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                return !self.stream.has_value();
            }, "True once close() has run.")
        .def("__enter__", [](Stream& self) -> Stream& {
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                // The throw unwinds both guards, so the interpreter lock is held again by the time
                // the translator turns ClosedFile into a ValueError.
                if (!self.stream)
                    throw ClosedFile();
                return self;
            }, py::return_value_policy::reference_internal)
        .def("__exit__", [](Stream& self, const py::args&) {
                // The exception details that Python passes are ignored, and the void result
                // becomes None, so an exception raised inside the with block goes on to the
                // caller.
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                self.stream.reset();
            }, "Closes the file at the end of a with block.");
}

} // namespace

void bindStreams(py::module_& m)
{
    py::class_<Reader> reader(m, "InfoReader",
        "An attribute file held open for repeated reading (polling).\n\n"
        "A context manager: the file is closed at the end of the with block.");
    reader
        .def(py::init([](const FsPath& path) {
                py::gil_scoped_release release;
                // The face holds a mutex and cannot be moved, hence the pointer. If opening
                // throws, no face is made and Python gets no object.
                return std::make_unique<Reader>(iio::InfoReader(path.value));
            }),
             py::arg("path"),
             "Opens path for reading.\n\n"
             "Raises OSError (by errno, filename set) when the file cannot be opened.")
        .def("read", [](Reader& self) {
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                // Tested only once the mutex is held: a close() that got its turn first has
                // emptied the optional, and using it then would be undefined.
                if (!self.stream)
                    throw ClosedFile();
                return self.stream->read();
            },
            "Reads the file's first line from its start and returns it as a float.\n\n"
            "An empty file or a failed read is tried once more after 10 ms.\n"
            "Raises merrow.StreamError when the read or the rewind fails,\n"
            "ValueError when the line is not a number in the range of float.");
    bindCommon(reader);

    py::class_<Writer> writer(m, "InfoWriter",
        "An attribute file held open for repeated writing.\n\n"
        "A context manager: the file is closed at the end of the with block.");
    writer
        .def(py::init([](const FsPath& path) {
                py::gil_scoped_release release;
                return std::make_unique<Writer>(iio::InfoWriter(path.value));
            }),
             py::arg("path"),
             "Opens path for writing: created if missing, emptied if it exists.\n\n"
             "Raises OSError (by errno, filename set) when the file cannot be opened.")
        .def("write", [](Writer& self, double value) {
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                if (!self.stream)
                    throw ClosedFile();
                // Runs with the mutex held, so writes from several threads to one InfoWriter
                // follow one another, and close() cannot destroy the stream in the middle.
                self.stream->write(value);
            }, py::arg("value"),
            "Writes value at the start of the file in one write: at most six significant\n"
            "digits, no exponent (2, 0.5, 123.457, 1000000).\n\n"
            "Raises merrow.StreamError when the rewind or the write fails.");
    bindCommon(writer);
}

} // namespace merrow_python
