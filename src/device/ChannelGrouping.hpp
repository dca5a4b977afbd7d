// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace iio {

/// A channel of the grouping: its name and the highest index among the
/// entries that begin with it (-1 for none).
struct GroupedChannel {
    std::string name;
    int maxIndex;
};

/// Lists every entry of the directory @p dirPath in directory order, in one
/// pass, as SysfsDir::listFiles("*") does; the names are views into
/// @p storage, which must outlive them.
/// @throws std::invalid_argument "SysfsDir::listFiles: NUL byte in the name: "
///         and @p dirPath when it holds a NUL byte.
/// @throws std::system_error "Unable to parse directory: " and @p dirPath.
std::vector<std::string_view> listEntries(const std::string& dirPath, std::string& storage);

/// Groups the directory listing @p entries (every entry, in directory order)
/// into channels in memory, exactly as a Device does through SysfsDir's
/// listFiles("*_*_*") followed by one Channel built per channel name, whose
/// constructor lists name + "*": the same channels, in the same order, with
/// the same highest indices.
/// @throws std::logic_error "No entries found for the channel " and the
///         name, for the first channel in order whose name no entry matches
///         as name + "*" (out__x gives out_x).
std::vector<GroupedChannel> groupChannels(const std::vector<std::string_view>& entries);

/// As the view form, for a listing held in strings.
std::vector<GroupedChannel> groupChannels(const std::vector<std::string>& entries);

} // namespace iio
