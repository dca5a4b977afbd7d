// SPDX-License-Identifier: MIT
#pragma once

#include <iio/DeviceEvent.hpp>

#include <sys/socket.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace iio {

/// The largest uevent message taken: the kernel's own are at most its
/// environment buffer (2048 bytes) plus the "ACTION@DEVPATH" header.
constexpr std::size_t kMaxUeventSize = 8192;

/// Reads one kernel uevent message, "ACTION@DEVPATH" and NUL-terminated
/// "KEY=VALUE" pairs, each piece ending in a NUL byte. Returns the event for
/// an "add" or "remove" of an IIO entry: SUBSYSTEM=iio, ACTION and DEVPATH
/// agreeing with the header, DEVTYPE=iio_device for an "iio:deviceN" and
/// DEVTYPE=iio_trigger for a "triggerN" (the last component of DEVPATH, N a
/// decimal number without leading zeros that fits an int), and a decimal
/// SEQNUM, which the kernel always sends and sends last. Returns nothing
/// for every other message: other subsystems and actions, missing or
/// contradictory keys, a message cut short (not ending in NUL) or longer
/// than kMaxUeventSize, the udev daemon's "libudev" messages. The event's
/// path is left empty.
std::optional<DeviceEvent> parseUevent(std::string_view message);

/// Returns whether a datagram's source address, as recvmsg(2) filled it in
/// (@p length bytes at @p address), is the kernel's: a netlink address of
/// port 0.
bool isKernelSender(const sockaddr_storage& address, socklen_t length);

} // namespace iio
