// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace iio {

/// Throws std::system_error with the current errno, the generic category and
/// the message @p text directly followed by @p path. errno is read first.
[[noreturn]] void throwSystemError(const char* text, const std::string& path);

/// Throws std::system_error with @p errorValue, the generic category and the
/// message @p text directly followed by @p path.
[[noreturn]] void throwSystemError(int errorValue, const char* text, const std::string& path);

} // namespace iio
