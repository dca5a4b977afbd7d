// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace merrowls {

/// One attribute file of a channel and what reading it gave.
struct Attribute {
    std::string file;
    std::optional<std::string> value; ///< empty when the read failed
    std::string error;                ///< what() of the failed read
};

/// One channel as the library grouped it.
struct ChannelInfo {
    std::string name;
    std::string direction;
    std::string type;
    int maxIndex = -1;
    std::vector<Attribute> attributes; ///< filled with --values only
};

/// One device or trigger that was built.
struct Entry {
    std::string entry; ///< the directory entry, iio:device0 or trigger0
    unsigned int index = 0;
    std::string name;
    std::vector<ChannelInfo> channels;
};

/// An entry that could not be listed: its path and the reason.
struct Failure {
    std::string path;
    std::string message; ///< what() of the exception
};

/// Everything that merrow-ls prints, entries and files in natural order.
struct Listing {
    std::vector<Entry> devices;
    std::vector<Entry> triggers;
    std::vector<Failure> failures;
};

/// Lists the devices directory below @p root once and builds every device and
/// trigger in it; an entry that fails is recorded in the failures and the
/// others are listed still.
/// @throws what iio::getFileList throws when the devices directory itself
///         cannot be read.
Listing gatherListing(const std::string& root, bool values);

} // namespace merrowls
