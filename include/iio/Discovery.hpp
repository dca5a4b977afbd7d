// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// From a sysfs root to its IIO devices and triggers.

#include <iio/Device.hpp>
#include <iio/Export.hpp>

#include <string>
#include <vector>

namespace iio {

/// Lists the IIO devices or triggers below a sysfs root and finds one by
/// name. Stateless: every call reads the file system afresh.
class MERROW_EXPORT Discovery {
public:
    Discovery() = delete;

    /// Builds a Device for every entry of @p type in @p root followed by
    /// "/bus/iio/devices/", in directory order (names beginning with
    /// "iio:device" for DEVICE, "trigger" for TRIGGER). An entry that is gone
    /// by the time its Device is built (a device removed meanwhile: its
    /// Device fails with ENOENT and the entry no longer exists, or its link
    /// leads nowhere) is left out; otherwise no partial list is ever
    /// returned.
    /// @throws std::invalid_argument "Discovery::getList: NUL byte in the name: "
    ///         and @p root when it holds a NUL byte, before anything is read.
    /// @throws std::invalid_argument "Unsupported device type: " and the value
    ///         for a type other than DEVICE and TRIGGER.
    /// @throws std::system_error "Unable to parse directory: " and the path
    ///         when the devices directory cannot be listed.
    /// @throws what the Device constructor throws for any entry that still
    ///         exists.
    static std::vector<Device> getList(Device::DevType type, const std::string& root);

    /// Returns the first entry of @p type below @p root whose name equals
    /// @p name exactly.
    /// @throws std::runtime_error "No such device: " and @p name when none
    ///         matches.
    /// @throws std::invalid_argument "Discovery::findByName: NUL byte in the
    ///         name: " and @p root when it holds a NUL byte.
    /// @throws the exceptions of getList().
    static Device findByName(const std::string& name, Device::DevType type,
                             const std::string& root);

    /// Returns the first entry of @p type below @p root whose "label" file
    /// reads @p label exactly (Device::getLabel()), for telling identical
    /// parts apart; entries without a label never match.
    /// @throws std::runtime_error "No such device: " and @p label when none
    ///         matches.
    /// @throws std::invalid_argument "Discovery::findByLabel: NUL byte in the
    ///         name: " and @p root when it holds a NUL byte.
    /// @throws the exceptions of getList() and Device::getLabel().
    static Device findByLabel(const std::string& label, Device::DevType type,
                              const std::string& root);
};

} // namespace iio
