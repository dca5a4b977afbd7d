// SPDX-License-Identifier: MIT
#include "device/ChannelGrouping.hpp"

#include "channel/ChannelFiles.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string_view>

#include <fnmatch.h>

namespace iio {

namespace {

// Whether fnmatch() gives the name a meaning of its own in a pattern; for
// any other name, name + "*" matches exactly the entries that begin with it.
bool hasPatternCharacters(const std::string& name)
{
    return name.find_first_of("*?[\\") != std::string::npos;
}

bool beginsWith(std::string_view entry, std::string_view prefix)
{
    return entry.size() >= prefix.size() && entry.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::vector<GroupedChannel> groupChannels(const std::vector<std::string>& entries)
{
    // The channel names, each once, in the order of their first file among
    // the entries with at least two '_' (those that "*_*_*" lists).
    std::vector<GroupedChannel> channels;
    std::set<std::string, std::less<>> created;
    for (const std::string& entry : entries) {
        std::string name = owningChannel(entry);
        if (name.empty() || created.count(name) != 0)
            continue;
        created.insert(name);
        channels.push_back({std::move(name), -1});
    }
    if (channels.empty())
        return channels;

    // Each channel's entries, those that name + "*" matches: a range of the
    // sorted entries for a plain name.
    std::vector<std::string_view> sorted(entries.begin(), entries.end());
    std::sort(sorted.begin(), sorted.end());
    for (GroupedChannel& channel : channels) {
        bool found = false;
        auto consider = [&](std::string_view entry) {
            found = true;
            channel.maxIndex = std::max(channel.maxIndex, entryIndex(entry));
        };
        if (!hasPatternCharacters(channel.name)) {
            const std::string_view prefix = channel.name;
            for (auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix);
                 it != sorted.end() && beginsWith(*it, prefix); ++it)
                consider(*it);
        } else {
            const std::string pattern = channel.name + '*';
            for (const std::string& entry : entries) {
                if (::fnmatch(pattern.c_str(), entry.c_str(), 0) == 0)
                    consider(entry);
            }
        }
        if (!found)
            throw std::logic_error("No entries found for the channel " + channel.name);
    }
    return channels;
}

} // namespace iio
