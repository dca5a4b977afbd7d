// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// Arrivals and departures of IIO devices and triggers, from the kernel's
/// uevents.

#include <iio/DeviceEvent.hpp>
#include <iio/Export.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace iio {

class UeventReader;

/// Listens to the kernel's uevents (a NETLINK_KOBJECT_UEVENT socket bound to
/// group 1, opened by the monitor itself; no udev is needed) and reports the
/// "add" and "remove" of entries of the IIO subsystem: "iio:deviceN" and
/// "triggerN".
///
/// Only messages sent by the kernel (sender port 0) are read; messages of
/// other subsystems, other actions, malformed messages, messages of other
/// senders and the udev daemon's own ("libudev") messages are skipped
/// silently. An arrival is reported once the entry's "name" file exists
/// below the root, waiting for it at most the arrival bound (the kernel may
/// announce a device a moment before its files are there); when the bound
/// runs out first, the arrival is reported all the same.
///
/// The socket is non-blocking: add getFd() to a poll or epoll set and call
/// receive() when it is readable, or call wait(). Open the monitor before
/// listing the devices (Discovery, DeviceSet), so that no arrival between
/// the listing and the opening goes unseen. Move-only; a moved-from monitor
/// throws std::logic_error "DeviceMonitor has been moved from" from every
/// member but destruction and assignment.
class MERROW_EXPORT DeviceMonitor {
public:
    /// Opens the uevent socket (close-on-exec, non-blocking) and binds it
    /// to the kernel's group 1.
    /// @param root the sysfs root whose "bus/iio/devices/" entries the events
    ///        refer to (events name the kernel's entries; a root other than
    ///        "/sys" only changes where arrivals are awaited and
    ///        DeviceEvent::path).
    /// @param arrivalBound how long an arrival waits for its "name" file.
    /// @throws std::invalid_argument "DeviceMonitor: NUL byte in the name: "
    ///         and @p root when it holds a NUL byte.
    /// @throws std::system_error "Unable to open socket: " or "Unable to bind
    ///         socket: " followed by "NETLINK_KOBJECT_UEVENT" when the kernel
    ///         refuses.
    explicit DeviceMonitor(const std::string& root = "/sys",
                           std::chrono::milliseconds arrivalBound = std::chrono::milliseconds(1000));

    /// Closes the socket.
    ~DeviceMonitor();

    DeviceMonitor(DeviceMonitor&& other) noexcept;            ///< Takes over the socket.
    DeviceMonitor& operator=(DeviceMonitor&& other) noexcept; ///< Closes its own socket, takes over the other's.
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    /// Returns the socket's descriptor, for poll(2) or epoll(7): readable
    /// when messages wait. It stays owned by the monitor: do not read from
    /// it or close it.
    /// @throws std::logic_error on a moved-from monitor.
    int getFd() const;

    /// Returns the sysfs root given to the constructor.
    /// @throws std::logic_error on a moved-from monitor.
    const std::string& getRoot() const;

    /// Reads the messages that wait, without blocking, until one is an IIO
    /// event, and returns it; returns no event when none of them is.
    /// An arrival may take up to the arrival bound (see the class).
    /// @throws std::system_error "Unable to receive from: NETLINK_KOBJECT_UEVENT"
    ///         when recvmsg(2) fails other than for want of messages or an
    ///         interruption; a full socket buffer is the event LOST instead.
    /// @throws std::logic_error on a moved-from monitor.
    std::optional<DeviceEvent> receive();

    /// As receive(), but waits at most @p timeout for an IIO event (a
    /// negative timeout waits without limit). Returns no event when the time
    /// is up or when a signal handler interrupted the wait, so that the
    /// caller can look at its own flags. An arrival may add up to the
    /// arrival bound to the timeout.
    /// @throws std::system_error "Unable to poll: NETLINK_KOBJECT_UEVENT" when
    ///         poll(2) fails other than by an interruption, and what receive()
    ///         throws.
    /// @throws std::logic_error on a moved-from monitor.
    std::optional<DeviceEvent> wait(std::chrono::milliseconds timeout);

private:
    UeventReader& reader() const;

    std::unique_ptr<UeventReader> reader_;
};

} // namespace iio
