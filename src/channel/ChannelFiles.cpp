// SPDX-License-Identifier: MIT
#include "channel/ChannelFiles.hpp"

#include "sysfs/NamePieces.hpp"

#include <charconv>
#include <string_view>

namespace iio {

int entryIndex(std::string_view entry)
{
    std::string_view first;
    std::string_view second;
    if (!firstTwoPieces(entry, '_', first, second))
        return -1;
    // A piece that does not end in a digit, or is all digits, carries no
    // index.
    const std::size_t last = second.find_last_not_of("0123456789");
    if (last == std::string_view::npos || last + 1 == second.size())
        return -1;
    int index = -1;
    const char* const begin = second.data() + last + 1;
    const char* const end = second.data() + second.size();
    const std::from_chars_result result = std::from_chars(begin, end, index);
    if (result.ec != std::errc() || result.ptr != end)
        return -1; // beyond int
    return index;
}

} // namespace iio
