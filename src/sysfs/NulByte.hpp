// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace iio {

/// Throws std::invalid_argument "<operation>: NUL byte in the name: " and
/// @p name, each NUL written as \x00, when @p name holds a NUL byte. A system
/// call would see the name end at the first NUL and so address another file.
inline void refuseNulByte(const char* operation, std::string_view name)
{
    if (name.empty() || std::memchr(name.data(), '\0', name.size()) == nullptr)
        return;
    std::string message(operation);
    message += ": NUL byte in the name: ";
    for (const char c : name) {
        if (c == '\0')
            message += "\\x00";
        else
            message += c;
    }
    throw std::invalid_argument(message);
}

} // namespace iio
