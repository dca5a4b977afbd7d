// SPDX-License-Identifier: MIT
#pragma once

#include <iio/DeviceEvent.hpp>

#include "sysfs/FileDescriptor.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace iio {

/// Which senders a UeventReader takes messages from.
enum class Senders {
    KERNEL, ///< Only the kernel: a netlink source address of port 0.
    ANY     ///< Any sender; for a socket pair standing in for the kernel.
};

/// The work of a DeviceMonitor on a socket it is given: receives datagrams
/// without blocking, keeps the IIO events among them, and waits for the
/// "name" file of an arrival. Owns the descriptor.
class UeventReader {
public:
    /// Takes ownership of the datagram socket @p fd (which must be
    /// non-blocking), whose events refer to entries below @p root.
    UeventReader(int fd, std::string root, std::chrono::milliseconds arrivalBound, Senders senders);

    int fd() const noexcept { return fd_.get(); }
    const std::string& root() const noexcept { return root_; }

    /// See DeviceMonitor::receive().
    std::optional<DeviceEvent> receive();

    /// See DeviceMonitor::wait().
    std::optional<DeviceEvent> wait(std::chrono::milliseconds timeout);

private:
    /// Waits until PATH/name exists or the arrival bound has run out.
    void awaitName(const std::string& path) const;

    FileDescriptor fd_;
    std::string root_;
    std::chrono::milliseconds arrivalBound_;
    Senders senders_;
};

/// The name under which the monitor's errors report its socket.
constexpr const char* kUeventSocketName = "NETLINK_KOBJECT_UEVENT";

} // namespace iio
