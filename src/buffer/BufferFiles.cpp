// SPDX-License-Identifier: MIT
#include "buffer/BufferFiles.hpp"

#include "sysfs/FileDescriptor.hpp"
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <charconv>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace iio {

std::string readWholeValue(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throwSystemError("Unable to open file: ", path);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("Unable to read from: ", path);
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

unsigned long parseUnsignedValue(const std::string& text, const std::string& path)
{
    unsigned long value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        throw std::invalid_argument("Unable to parse number in: " + path);
    return value;
}

double parseDecimalValue(const std::string& text, const std::string& path)
{
    // C-locale decimal text, as the kernel writes it.
    double value = 0.0;
    const char* begin = text.data();
    const char* const end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        throw std::invalid_argument("Unable to parse number in: " + path);
    return value;
}

unsigned long readUnsigned(SysfsDir& dir, const std::string& name)
{
    const std::string text = dir.readValue(name);
    return parseUnsignedValue(text, dir.getPath() + "/" + name);
}

void writeUnsigned(SysfsDir& dir, const std::string& name, unsigned long value)
{
    dir.writeValue(name, std::to_string(value));
}

} // namespace iio
