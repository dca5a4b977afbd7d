// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Errors.hpp"

#include <iio/Discovery.hpp>

#include <pybind11/stl.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace merrow_python {

namespace {

// Shared by devices() and triggers(), which fix the type, and bound directly as get_list. The
// vector is returned by value and becomes a Python list after the lock is back.
std::vector<iio::Device> list(iio::Device::DevType type, const FsPath& root)
{
    py::gil_scoped_release release;
    return iio::Discovery::getList(type, root.value);
}

} // namespace

// The bindings of Device must be registered first: the DEVICE defaults below are converted to
// Python objects right here, during import.
void bindDiscovery(py::module_& m)
{
    m.def("devices", [](const FsPath& root) { return list(iio::Device::DEVICE, root); },
          py::arg("root") = "/sys",
          "Returns a Device for every iio:deviceN entry of root/bus/iio/devices, in directory order.\n\n"
          "Raises OSError when the directory cannot be listed, and what building any device raises.");
    m.def("triggers", [](const FsPath& root) { return list(iio::Device::TRIGGER, root); },
          py::arg("root") = "/sys",
          "Returns a Device for every triggerN entry of root/bus/iio/devices, in directory order.\n\n"
          "Raises the same errors as devices().");
    m.def("get_list", &list, py::arg("type"), py::arg("root") = "/sys",
          "Returns the devices (DEVICE) or triggers (TRIGGER) below root, as devices() and triggers().");
    m.def("find_by_name", [](const FsName& name, iio::Device::DevType type, const FsPath& root) {
            // Stands outside the try block, so the lock is also released in the handler, and
            // DeviceNotFound must be constructible without Python.
            py::gil_scoped_release release;
            try {
                return iio::Discovery::findByName(name.value, type, root.value);
            } catch (const std::runtime_error& error) {
                // Derived classes such as std::system_error carry real I/O failures and pass
                // through unchanged. An exact std::runtime_error is taken as no match.
                if (typeid(error) != typeid(std::runtime_error))
                    throw;
                throw DeviceNotFound(error.what());
            }
        }, py::arg("name"), py::kw_only(), py::arg("type") = iio::Device::DEVICE, py::arg("root") = "/sys",
        "Returns the first device (or trigger) below root whose name is exactly name.\n\n"
        "Raises DeviceNotFoundError when none matches, and the errors of devices().");
    // Arguments after the label must be given by keyword, as in find_by_label("left",
    // root="/sys"); a second positional argument raises TypeError. Failures are sorted as in
    // find_by_name.
    m.def("find_by_label", [](const FsName& label, iio::Device::DevType type, const FsPath& root) {
            py::gil_scoped_release release;
            try {
                return iio::Discovery::findByLabel(label.value, type, root.value);
            } catch (const std::runtime_error& error) {
                if (typeid(error) != typeid(std::runtime_error))
                    throw;
                throw DeviceNotFound(error.what());
            }
        }, py::arg("label"), py::kw_only(), py::arg("type") = iio::Device::DEVICE, py::arg("root") = "/sys",
        "Returns the first device (or trigger) below root whose label file reads exactly label,\n"
        "for telling identical parts apart; entries without a label never match.\n\n"
        "Raises DeviceNotFoundError when none matches, and the errors of devices().");
}

} // namespace merrow_python
