// SPDX-License-Identifier: MIT
#pragma once

// The exceptions that the module raises beside Python's own, and the
// translation of the library's exceptions into them.

#include <stdexcept>

namespace merrow_python {

/// Thrown by the bindings of the lookups by name when no device matches;
/// raised as merrow.DeviceNotFoundError with the library's message.
struct DeviceNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Thrown by the bindings of the lookups by channel type when no channel
/// matches; raised as merrow.ChannelNotFoundError with the library's message.
struct ChannelNotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Thrown by the streams after close(); raised as ValueError, as Python's own
/// file objects do.
struct ClosedFile : std::runtime_error {
    ClosedFile() : std::runtime_error("I/O operation on closed file.") {}
};

} // namespace merrow_python
