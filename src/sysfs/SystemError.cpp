// SPDX-License-Identifier: MIT
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <system_error>

namespace iio {

// Turns errno values into exceptions; errno is passed on as an int before building the message can
// change it.
void throwSystemError(const char* text, const std::string& path)
{
    throwSystemError(errno, text, path);
}

void throwSystemError(int errorValue, const char* text, const std::string& path)
{
    throw std::system_error(errorValue, std::generic_category(), text + path);
}

} // namespace iio
