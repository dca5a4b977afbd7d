// SPDX-License-Identifier: MIT
#include "Bindings.hpp"

namespace merrow_python {

// Decodes library strings with Python's filesystem encoding, so that on Linux bytes which are not
// valid text survive as surrogate escapes, and fills the module through one bind function per
// area, exception classes and translator first.
py::str fsString(const std::string& text)
{
    PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (decoded == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

} // namespace merrow_python

PYBIND11_MODULE(_merrow, m)
{
    using namespace merrow_python;
    m.doc() = "The IIO devices and triggers of a sysfs tree, their channels and attributes.";
    bindErrors(m);
    bindUtils(m);
    bindStreams(m);
    bindChannel(m);
    bindDevice(m);
    bindDiscovery(m);
    bindBuffer(m);
    bindMonitor(m);
}
