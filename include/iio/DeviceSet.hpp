// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The IIO devices and triggers below a sysfs root, kept current from events.

#include <iio/Device.hpp>
#include <iio/DeviceEvent.hpp>
#include <iio/Export.hpp>

#include <map>
#include <string>

namespace iio {

/// Every device and trigger below a sysfs root, by entry name ("iio:device3",
/// "trigger0"), built by a discovery and then kept current by the events of a
/// DeviceMonitor, for applications that want the set rather than the stream:
///
///     iio::DeviceMonitor monitor;           // first, so that nothing is missed
///     iio::DeviceSet devices(monitor.getRoot());
///     while (auto event = monitor.wait(std::chrono::milliseconds(-1)))
///         devices.apply(*event);
///
/// After the events up to a moment have been applied, the set holds the same
/// entries, with the same names, as a fresh discovery at that moment.
class MERROW_EXPORT DeviceSet {
public:
    /// Builds a Device for every device and trigger below @p root, as
    /// Discovery::getList() does for each type (leaving out entries removed
    /// while they are read).
    /// @throws std::invalid_argument "DeviceSet: NUL byte in the name: " and
    ///         @p root when it holds a NUL byte.
    /// @throws the exceptions of Discovery::getList().
    explicit DeviceSet(const std::string& root);

    /// Applies @p event: ADDED builds (or builds afresh) the entry's Device
    /// from ROOT/bus/iio/devices/ENTRY, REMOVED drops it, LOST lists the root
    /// afresh. An entry that has gone again before it could be read (the
    /// entry itself no longer exists) is dropped, since its REMOVED event
    /// follows; as in Discovery::getList, any other failure is thrown.
    /// @throws what the Device constructor or refresh() throws for other
    ///         failures; the set is then unchanged.
    void apply(const DeviceEvent& event);

    /// Lists the root afresh, replacing the whole set; unchanged when it
    /// throws.
    /// @throws the exceptions of Discovery::getList().
    void refresh();

    /// Returns the entries by name, devices and triggers together (the
    /// entry name tells which). Throws nothing.
    std::map<std::string, Device>& getEntries() noexcept;

    /// Returns the sysfs root given to the constructor. Throws nothing.
    const std::string& getRoot() const noexcept;

private:
    std::string root_;
    std::map<std::string, Device> entries_;
};

} // namespace iio
