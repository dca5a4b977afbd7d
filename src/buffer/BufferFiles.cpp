// SPDX-License-Identifier: MIT
#include "buffer/BufferFiles.hpp"

#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <charconv>
#include <stdexcept>


namespace iio {

// Converts between the text of sysfs files and numbers. Parsing is strict: a text counts only if
// std::from_chars reads it to the last character, so empty text, blanks or a trailing unit raise
// an exception that names the path. Reading goes through the same parser, and writing sends plain
// decimal digits.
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
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped here; a lone
    // plus then leaves nothing and is refused below.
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
