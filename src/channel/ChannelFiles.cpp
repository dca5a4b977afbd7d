// SPDX-License-Identifier: MIT
#include "channel/ChannelFiles.hpp"

#include "sysfs/NamePieces.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace iio {

namespace {

// The first piece of the file name and the second without the digits that
// end it: the two halves of its channel name, as views into @p file.
bool channelPieces(const std::string& file, std::string_view& first, std::string_view& kind)
{
    if (std::count(file.begin(), file.end(), '_') < 2)
        return false;
    if (file.compare(0, 3, "in_") != 0 && file.compare(0, 4, "out_") != 0)
        return false;
    if (!firstTwoPieces(file, '_', first, kind))
        return false;
    const std::size_t last = kind.find_last_not_of("0123456789");
    if (last != std::string_view::npos)
        kind = kind.substr(0, last + 1);
    return true;
}

} // namespace

std::string owningChannel(const std::string& file)
{
    std::string_view first;
    std::string_view kind;
    if (!channelPieces(file, first, kind))
        return {};
    std::string name;
    name.reserve(first.size() + 1 + kind.size());
    name.append(first).append(1, '_').append(kind);
    return name;
}

bool belongsToChannel(const std::string& file)
{
    std::string_view first;
    std::string_view kind;
    return channelPieces(file, first, kind);
}

bool splitAttributeFile(const std::string& channel, const std::string& file, int& index,
                        std::vector<std::string>& words)
{
    if (file.size() <= channel.size() || file.compare(0, channel.size(), channel) != 0)
        return false;
    std::string_view first;
    std::string_view kind;
    if (!channelPieces(file, first, kind) || channel.size() != first.size() + 1 + kind.size() ||
        channel.compare(0, first.size(), first) != 0 || channel[first.size()] != '_' ||
        channel.compare(first.size() + 1, kind.size(), kind) != 0)
        return false;

    // What follows the channel name: the index digits, '_', the words.
    const std::string_view rest = std::string_view(file).substr(channel.size());
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == rest.size() || rest[digits] != '_' || digits + 1 == rest.size())
        return false;
    index = -1;
    if (digits > 0) {
        if (digits > 1 && rest[0] == '0')
            return false; // would compose without the zero
        const std::from_chars_result result = std::from_chars(rest.data(), rest.data() + digits, index);
        if (result.ec != std::errc())
            return false;
    }

    // Every piece, empty ones included, so that the name composes back.
    words.clear();
    std::size_t start = digits + 1;
    for (;;) {
        const std::size_t end = rest.find('_', start);
        if (end == std::string_view::npos) {
            words.emplace_back(rest.substr(start));
            return true;
        }
        words.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
}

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
