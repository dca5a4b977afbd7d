// SPDX-License-Identifier: MIT
#include "Bindings.hpp"

#include <iio/DeviceEvent.hpp>
#include <iio/DeviceMonitor.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace merrow_python {

namespace {

// merrow.DeviceMonitor: the library's monitor, taken in turns by the threads
// that share it (its waits run without the interpreter lock).
struct MonitorFace {
    // Moves the opened monitor in, so the face holds it for as long as the Python object lives.
    explicit MonitorFace(iio::DeviceMonitor opened) : monitor(std::move(opened)) {}
    iio::DeviceMonitor monitor;
    // Held for the whole of a receive() or wait(), so a receive() in one thread queues behind an
    // unlimited wait() in another. fileno() and root do not take it and answer meanwhile.
    std::mutex turn;
};

// Raises KeyboardInterrupt and the like when a signal cut a wait short, as
// Python's own blocking calls do.
void checkSignals()
{
    // Runs the Python handlers of pending signals, so the caller must hold the interpreter lock. A
    // nonzero result means that a handler raised, and error_already_set carries that exception on.
    if (PyErr_CheckSignals() != 0)
        throw py::error_already_set();
}

} // namespace

void bindMonitor(py::module_& m)
{
    // The class object must exist before the enum, which uses it as its scope and so appears in
    // Python as DeviceEvent.Kind.
    py::class_<iio::DeviceEvent> event(m, "DeviceEvent", "An arrival or departure of an IIO device or trigger.");
    py::enum_<iio::DeviceEvent::Kind>(event, "Kind", "What happened.")
        .value("ADDED", iio::DeviceEvent::ADDED, "The entry arrived (the kernel's add).")
        .value("REMOVED", iio::DeviceEvent::REMOVED, "The entry went away (the kernel's remove).")
        .value("LOST", iio::DeviceEvent::LOST, "Events were dropped: the socket's buffer was full.");
    // entry and path go through fsString because pybind11's own conversion of std::string decodes
    // strict UTF-8 and would raise on other bytes.
    event.def_readonly("kind", &iio::DeviceEvent::kind, "Kind.ADDED, Kind.REMOVED or Kind.LOST.")
        .def_property_readonly("entry", [](const iio::DeviceEvent& self) { return fsString(self.entry); },
                               "iio:device3 or trigger0; empty for LOST.")
        .def_readonly("type", &iio::DeviceEvent::type, "DevType.DEVICE or DevType.TRIGGER.")
        .def_readonly("index", &iio::DeviceEvent::idx, "The number that ends the entry name.")
        .def_property_readonly("path", [](const iio::DeviceEvent& self) { return fsString(self.path); },
                               "The entry's directory below the monitor's root; empty for LOST.")
        .def("__repr__", [](const iio::DeviceEvent& self) {
            // The names must stand in the order of the enum's values, since kind is the subscript;
            // the remainder keeps it below the table's three entries.
            static const char* const kinds[] = {"ADDED", "REMOVED", "LOST"};
            return py::str("<merrow.DeviceEvent {} {!r}>").format(kinds[self.kind % 3], fsString(self.entry));
        });

    py::class_<MonitorFace>(m, "DeviceMonitor",
        "Listens to the kernel's uevents (a NETLINK_KOBJECT_UEVENT socket of its own, no udev) and\n"
        "reports each add and remove of an iio:deviceN or triggerN. Open it before listing the\n"
        "devices, so that no arrival in between goes unseen. fileno() joins select, selectors or\n"
        "asyncio loops.")
        .def(py::init([](const FsPath& root, double arrivalBound) {
                // Seconds become whole milliseconds, with the fraction cut off: 0.25 gives 250,
                // and 0.0005 gives 0.
                const auto bound = std::chrono::milliseconds(static_cast<long long>(arrivalBound * 1000.0));
                py::gil_scoped_release release;
                // The mutex makes MonitorFace impossible to copy or move, so the factory hands
                // pybind11 a pointer to a finished object instead of a value.
                return std::make_unique<MonitorFace>(iio::DeviceMonitor(root.value, bound));
            }), py::arg("root") = "/sys", py::arg("arrival_bound") = 1.0,
            "Opens the uevent socket. root is the sysfs root of the events' entries (it changes\n"
            "where arrivals are awaited and DeviceEvent.path); an arrival waits at most\n"
            "arrival_bound seconds for its name file.\n\n"
            "Raises OSError (\"Unable to open socket: \", \"Unable to bind socket: \") when the kernel\n"
            "refuses, ValueError for a root with a NUL byte.")
        .def("fileno", [](MonitorFace& self) { return self.monitor.getFd(); },
             "Returns the socket's descriptor, readable when messages wait.\n\n"
             "It stays the monitor's: do not read from it or close it.")
        .def_property_readonly("root", [](MonitorFace& self) { return fsString(self.monitor.getRoot()); },
                               "The sysfs root given.")
        .def("receive", [](MonitorFace& self) {
                // Declared outside the inner block so that it outlives the release: the conversion
                // to a Python object, or to None when empty, needs the interpreter lock back.
                std::optional<iio::DeviceEvent> got;
                {
                    py::gil_scoped_release release;
                    // Taken after the interpreter lock is released and, as the later local, given
                    // up before that lock is taken again. No thread therefore holds one while it
                    // waits for the other, even when receive() throws.
                    const std::lock_guard<std::mutex> lock(self.turn);
                    got = self.monitor.receive();
                }
                return got;
            },
            "Reads the messages that wait, without blocking, until one is an IIO event, and returns\n"
            "it; None when none is. An arrival may take up to the arrival bound.\n\n"
            "Raises OSError (\"Unable to receive from: \") when the socket fails.")
        .def("wait", [](MonitorFace& self, std::optional<double> timeout) {
                // The test is for presence, not for zero: a timeout of 0.0 gives 0 ms, 2.5 gives
                // 2500 ms, and only None gives the -1 that stands for no limit.
                const auto limit = std::chrono::milliseconds(
                    timeout ? static_cast<long long>(*timeout * 1000.0) : -1LL);
                std::optional<iio::DeviceEvent> got;
                {
                    py::gil_scoped_release release;
                    const std::lock_guard<std::mutex> lock(self.turn);
                    got = self.monitor.wait(limit);
                }
                // An empty result means that the time is up or that a signal ended the wait. If no
                // handler raises, the caller gets None in both cases, possibly before the timeout.
                // An event already received is returned without this check, as an exception here
                // would lose it.
                if (!got)
                    checkSignals();
                return got;
            }, py::arg("timeout") = py::none(),
            "Waits at most timeout seconds (None: without limit) for an IIO event and returns it;\n"
            "None when the time is up.\n\n"
            "Raises OSError when the socket fails, KeyboardInterrupt (or what a signal handler\n"
            "raises) when a signal cut the wait short.");
}

} // namespace merrow_python
