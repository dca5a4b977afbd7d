// SPDX-License-Identifier: MIT
#include "channel/AttributeName.hpp"

#include <algorithm>
#include <charconv>

namespace iio {

std::string composeAttributeName(const std::string& channel, int index,
                                 std::initializer_list<std::string_view> words)
{
    // The index in decimal, as std::to_string writes it.
    char digits[16];
    std::size_t digitCount = 0;
    if (index != -1)
        digitCount = static_cast<std::size_t>(
            std::to_chars(digits, digits + sizeof digits, index).ptr - digits);

    // The name is sized once and filled in place.
    std::size_t size = channel.size() + digitCount;
    for (const std::string_view word : words)
        size += 1 + word.size();
    std::string name(size, '_');
    char* out = name.data();
    std::copy_n(channel.data(), channel.size(), out);
    out += channel.size();
    std::copy_n(digits, digitCount, out);
    out += digitCount;
    for (const std::string_view word : words) {
        ++out; // the '_' already there
        std::copy_n(word.data(), word.size(), out);
        out += word.size();
    }
    return name;
}

} // namespace iio
