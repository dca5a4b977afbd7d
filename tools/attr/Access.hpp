// SPDX-License-Identifier: MIT
#pragma once

#include <iio/Device.hpp>

#include <string>
#include <vector>

namespace merrowattr {

/// A device or trigger found for the command line, with the path of its
/// directory for messages.
struct FoundDevice {
    iio::Device device;
    std::string path;
};

/// Opens the entry that @p wanted names below @p root: iio:deviceN and triggerN
/// directly; any other word as the name, or failing that the label, of
/// exactly one device or trigger. Entries that cannot be built are passed
/// over in the search.
/// @throws std::runtime_error "No such device: " when nothing matches, or
///         when several entries match (the entries are named).
/// @throws what the library throws for the entry named directly, and when the
///         devices directory cannot be listed.
FoundDevice findDevice(const std::string& root, const std::string& wanted);

/// Carries out the command words (DEVICE [CHANNEL] ATTRIBUTE [VALUE]) below
/// @p root and returns the value to print: the one read, or after a write the
/// one the file then holds.
/// @throws std::exception whose what() names the failing file.
std::string access(const std::string& root, const std::vector<std::string>& words);

} // namespace merrowattr
