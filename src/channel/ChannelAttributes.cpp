// SPDX-License-Identifier: MIT
// The channel's own files: listing them with their indices and words.
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"
#include "sysfs/NamePieces.hpp"

#include <algorithm>
#include <charconv>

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

std::vector<Channel::Attribute> Channel::getAttributes() const
{
    std::vector<Attribute> attributes;
    for (std::string& entry : dir_->listFiles(name_ + "*")) {
        Attribute attribute;
        if (!splitAttributeFile(name_, entry, attribute.index, attribute.words))
            continue;
        attribute.file = std::move(entry);
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::vector<int> Channel::getIndices() const
{
    std::vector<int> indices;
    std::vector<std::string> words;
    for (const std::string& entry : dir_->listFiles(name_ + "*")) {
        int index = -1;
        if (splitAttributeFile(name_, entry, index, words) && index >= 0)
            indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

} // namespace iio
