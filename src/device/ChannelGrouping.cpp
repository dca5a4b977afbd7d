// SPDX-License-Identifier: MIT
#include "device/ChannelGrouping.hpp"

#include "channel/ChannelFiles.hpp"
#include "sysfs/DirectoryReader.hpp"
#include "sysfs/NamePieces.hpp"
#include "sysfs/NulByte.hpp"
#include "sysfs/SystemError.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <list>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fnmatch.h>

namespace iio {

namespace {

// Whether fnmatch() gives the name a meaning of its own in a pattern; for
// any other name, name + "*" matches exactly the entries that begin with it.
bool hasPatternCharacters(std::string_view name)
{
    return name.find_first_of("*?[\\") != std::string_view::npos;
}

bool beginsWith(std::string_view entry, std::string_view prefix)
{
    return entry.size() >= prefix.size() && entry.compare(0, prefix.size(), prefix) == 0;
}

// The length of "in_" or "out_" at the start of entry; 0 for neither. A
// channel name and every entry that begins with one have such a prefix.
std::size_t directionLength(std::string_view entry)
{
    if (beginsWith(entry, "in_"))
        return 3;
    if (beginsWith(entry, "out_"))
        return 4;
    return 0;
}

// What the grouping needs of an entry that begins with "in_" or "out_".
struct EntryPieces {
    std::string_view name; // its channel's name; empty for an entry of no channel
    int index;             // what entryIndex() gives
};

// Works out the pieces of an entry whose direction prefix is direction
// characters long. The usual name, whose second piece follows the prefix
// directly, is read in one scan; any other goes through the general rules.
EntryPieces piecesOf(std::string_view entry, std::size_t direction, std::list<std::string>& extra)
{
    if (entry.size() > direction && entry[direction] != '_') {
        // Short names: a plain loop beats memchr here.
        std::size_t end = direction;
        while (end < entry.size() && entry[end] != '_')
            ++end;
        std::size_t digits = end;
        while (digits > direction && entry[digits - 1] >= '0' && entry[digits - 1] <= '9')
            --digits;
        // The digits that end the second piece, as entryIndex() reads them:
        // none when the piece is all digits, -1 beyond int.
        int index = -1;
        if (digits > direction && digits < end) {
            const std::from_chars_result result =
                std::from_chars(entry.data() + digits, entry.data() + end, index);
            if (result.ec != std::errc())
                index = -1;
        }
        // Fewer than two '_': listed for channels, but no channel file.
        if (end == entry.size())
            return {{}, index};
        const std::size_t kindEnd = digits > direction ? digits : end; // all digits: kept whole
        return {entry.substr(0, kindEnd), index};
    }
    const int index = entryIndex(entry);
    if (std::count(entry.begin(), entry.end(), '_') < 2)
        return {{}, index};
    std::string_view first;
    std::string_view kind;
    if (!firstTwoPieces(entry, '_', first, kind))
        return {{}, index};
    const std::size_t last = kind.find_last_not_of("0123456789");
    if (last != std::string_view::npos)
        kind = kind.substr(0, last + 1);
    extra.emplace_back(std::string(first) + '_' + std::string(kind));
    return {extra.back(), index};
}

} // namespace

std::vector<std::string_view> listEntries(const std::string& dirPath, std::string& storage)
{
    refuseNulByte("SysfsDir::listFiles", dirPath);
    // The names one after the other in one string; the views are made once
    // it no longer grows.
    storage.clear();
    storage.reserve(4096);
    std::vector<std::size_t> ends;
    ends.reserve(128);
    forEachDirectoryEntry(dirPath, [&](const dirent& entry) {
        storage.append(entry.d_name);
        ends.push_back(storage.size());
    });
    std::vector<std::string_view> entries;
    entries.reserve(ends.size());
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        entries.emplace_back(storage.data() + start, end - start);
        start = end;
    }
    return entries;
}

namespace {

// An entry that begins with "in_" or "out_": only those can be channel files
// or begin with a channel name.
struct Candidate {
    std::string_view entry;
    std::size_t direction;
    EntryPieces pieces;
};

std::vector<Candidate> candidatesOf(const std::vector<std::string_view>& entries,
                                    std::list<std::string>& extra)
{
    std::vector<Candidate> candidates;
    candidates.reserve(entries.size());
    for (const std::string_view entry : entries) {
        const std::size_t direction = directionLength(entry);
        if (direction != 0)
            candidates.push_back({entry, direction, piecesOf(entry, direction, extra)});
    }
    return candidates;
}

// The channel names, each once, in the order of their first file among the
// entries with at least two '_' (those that "*_*_*" lists).
std::vector<GroupedChannel> channelsInOrder(const std::vector<Candidate>& candidates)
{
    std::vector<std::string_view> names;
    std::size_t last = 0; // files of one channel often come one after another
    for (const Candidate& candidate : candidates) {
        const std::string_view name = candidate.pieces.name;
        if (name.empty() || (last < names.size() && names[last] == name))
            continue;
        const auto known = std::find(names.begin(), names.end(), name);
        last = static_cast<std::size_t>(known - names.begin());
        if (known == names.end())
            names.push_back(name);
    }
    std::vector<GroupedChannel> channels;
    channels.reserve(names.size());
    for (const std::string_view name : names)
        channels.push_back({std::string(name), -1});
    return channels;
}

// The bucket of a name after its direction prefix: the direction and the
// next character.
unsigned keyOf(std::string_view name, std::size_t direction)
{
    return (direction == 3 ? 0U : 256U) + static_cast<unsigned char>(name[direction]);
}

// The entries of the channels with plain names: those that begin with the
// name. Each entry is compared only with the channels of its bucket.
void matchPlainNames(const std::vector<Candidate>& candidates, std::vector<GroupedChannel>& channels,
                     std::vector<bool>& found)
{
    std::vector<std::pair<unsigned, std::size_t>> plain; // (key, channel), sorted
    plain.reserve(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::string& name = channels[c].name;
        if (!hasPatternCharacters(name))
            plain.emplace_back(keyOf(name, directionLength(name)), c);
    }
    std::sort(plain.begin(), plain.end());
    for (const Candidate& candidate : candidates) {
        if (candidate.entry.size() == candidate.direction)
            continue; // begins with no channel name: each has a character after the prefix
        const unsigned key = keyOf(candidate.entry, candidate.direction);
        for (auto it = std::lower_bound(plain.begin(), plain.end(), std::make_pair(key, std::size_t{0}));
             it != plain.end() && it->first == key; ++it) {
            GroupedChannel& channel = channels[it->second];
            if (!beginsWith(candidate.entry, channel.name))
                continue;
            found[it->second] = true;
            channel.maxIndex = std::max(channel.maxIndex, candidate.pieces.index);
        }
    }
}

// The entries of a channel whose name holds pattern characters: those that
// fnmatch() matches with name + "*".
bool matchPattern(const std::vector<Candidate>& candidates, GroupedChannel& channel)
{
    bool found = false;
    const std::string pattern = channel.name + '*';
    for (const Candidate& candidate : candidates) {
        const std::string entry(candidate.entry);
        if (::fnmatch(pattern.c_str(), entry.c_str(), 0) != 0)
            continue;
        found = true;
        channel.maxIndex = std::max(channel.maxIndex, candidate.pieces.index);
    }
    return found;
}

} // namespace

std::vector<GroupedChannel> groupChannels(const std::vector<std::string_view>& entries)
{
    std::list<std::string> extra; // names that are not the beginning of their entry
    const std::vector<Candidate> candidates = candidatesOf(entries, extra);
    std::vector<GroupedChannel> channels = channelsInOrder(candidates);
    std::vector<bool> found(channels.size(), false);
    matchPlainNames(candidates, channels, found);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (hasPatternCharacters(channels[c].name))
            found[c] = matchPattern(candidates, channels[c]);
        // In order: the first channel without entries is the one reported.
        if (!found[c])
            throw std::logic_error("No entries found for the channel " + channels[c].name);
    }
    return channels;
}

std::vector<GroupedChannel> groupChannels(const std::vector<std::string>& entries)
{
    return groupChannels(std::vector<std::string_view>(entries.begin(), entries.end()));
}

} // namespace iio
