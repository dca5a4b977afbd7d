// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>

namespace iio::test {

/// A uevent message as the kernel sends it: "ACTION@DEVPATH", then each
/// "KEY=VALUE" pair, every piece followed by a NUL byte.
inline std::string ueventMessage(const std::string& header, std::initializer_list<std::string> pairs)
{
    std::string message = header;
    message.push_back('\0');
    for (const std::string& pair : pairs) {
        message += pair;
        message.push_back('\0');
    }
    return message;
}

/// The kernel's DEVPATH of an entry on i2c bus 0 (as new_device makes them).
inline std::string i2cDevPath(const std::string& entry)
{
    return "/devices/platform/i2c-stub/i2c-0/0-0048/" + entry;
}

/// The kernel's "add" or "remove" message of an IIO device, recorded from
/// an ads1015 bound on i2c-stub (the SEQNUM varies).
inline std::string iioDeviceMessage(const std::string& action, const std::string& entry)
{
    const std::string path = i2cDevPath(entry);
    return ueventMessage(action + "@" + path,
                         {"ACTION=" + action, "DEVPATH=" + path, "SUBSYSTEM=iio",
                          "DEVNAME=" + entry, "DEVTYPE=iio_device", "SEQNUM=2113"});
}

} // namespace iio::test
