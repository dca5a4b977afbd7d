// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace merrowls {

/// One attribute file of a channel or a device and what reading it gave.
struct Attribute {
    std::string file;
    std::optional<std::string> value; ///< empty when the read failed
    std::string error;                ///< what() of the failed read
    /// A channel file that composes back from an index and words.
    bool named = false;
    int index = -1;                 ///< its index, -1 for none (named only)
    std::vector<std::string> words; ///< its attribute words (named only)
};

/// One value of a channel in its type's unit (Channel::getConverted).
struct Converted {
    std::string name;            ///< the file stem: in_voltage0, in_accel_x
    int index = -1;              ///< as passed to getConverted
    std::string word;            ///< the modifier or name extension, or empty
    std::optional<double> value; ///< empty when the conversion failed
    std::string error;           ///< what() of the failure
};

/// One channel as the library grouped it.
struct ChannelInfo {
    std::string name;
    std::string direction;
    std::string type;
    int maxIndex = -1;
    std::vector<Attribute> attributes; ///< filled with --values only
    std::vector<Converted> converted;  ///< filled with --converted only
};

/// One device or trigger that was built.
struct Entry {
    std::string entry; ///< the directory entry, iio:device0 or trigger0
    unsigned int index = 0;
    std::string name;
    std::string label; ///< empty when the entry has no label file
    /// The attached trigger ("" for none), with --values, for a device that
    /// has trigger/current_trigger.
    std::optional<std::string> currentTrigger;
    std::string currentTriggerError;   ///< what() when reading it failed
    std::vector<Attribute> attributes; ///< the device's own files, with --values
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
/// With @p converted, every channel also gets its converted values.
Listing gatherListing(const std::string& root, bool values, bool converted = false);

} // namespace merrowls
