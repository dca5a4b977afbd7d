// SPDX-License-Identifier: MIT
#pragma once

#include <iio/SysfsDir.hpp>

#include <string>

namespace iio {

/// Returns the name in trigger/current_trigger of the device directory
/// @p dir, empty while no trigger is attached.
/// @throws std::system_error "Unable to open file: " or "Unable to read
///         from: " and the path (ENOENT for a device without trigger support).
std::string readCurrentTrigger(SysfsDir& dir);

/// Attaches the trigger @p name to the device of the directory @p dir (an
/// empty name detaches) and checks that the kernel took it.
/// @throws std::system_error "Unable to write to: " and the path: the
///         kernel's error, or EINVAL when the file then names another trigger.
void writeCurrentTrigger(SysfsDir& dir, const std::string& name);

} // namespace iio
