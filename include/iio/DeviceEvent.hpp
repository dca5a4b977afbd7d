// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// One arrival or departure of an IIO device or trigger.

#include <iio/Device.hpp>
#include <iio/Export.hpp>

#include <cstdint>
#include <string>

namespace iio {

/// What a DeviceMonitor reports: an entry of the IIO devices directory that
/// came or went, or the news that the kernel dropped events.
struct MERROW_EXPORT DeviceEvent {
    /// What happened.
    enum Kind : std::uint32_t {
        ADDED = 0,   ///< The entry arrived (the kernel's "add").
        REMOVED = 1, ///< The entry went away (the kernel's "remove").
        LOST = 2     ///< Events were dropped because the socket's buffer was full;
                     ///< the entry fields are empty: list the devices afresh.
    };

    Kind kind = LOST;                   ///< What happened.
    std::string entry;                  ///< "iio:device3" or "trigger0"; empty for LOST.
    Device::DevType type = Device::DEVICE; ///< DEVICE for "iio:deviceN", TRIGGER for "triggerN".
    unsigned int idx = 0;               ///< The number that ends the entry name.
    std::string path;                   ///< The entry's directory below the monitor's root:
                                        ///< ROOT/bus/iio/devices/ENTRY; empty for LOST.
};

} // namespace iio
