// SPDX-License-Identifier: MIT
#pragma once

#include "ls/Listing.hpp"

#include <string>
#include <vector>

namespace merrowls {

/// The name of the manifest that a snapshot writes at its top.
inline constexpr const char* snapshotManifestName = "snapshot-manifest.txt";

/// What a snapshot copied and what it could not read.
struct SnapshotSummary {
    unsigned int devices = 0;
    unsigned int triggers = 0;
    unsigned int files = 0;
    std::vector<Failure> unreadable; ///< path in the copy, what() of the read
    std::string manifest;            ///< the manifest's path
};

/// Copies the IIO tree below @p root into @p target, which must be missing
/// or an empty directory, as plain directories and files that the library
/// reads as it reads the original: every iio:device* and trigger* entry of
/// bus/iio/devices with each regular file in it (name, label, channel and
/// device files) and in its trigger, buffer*, scan_elements and events
/// directories, byte for byte. A file whose read fails is left out and
/// listed in the manifest, snapshot-manifest.txt at the top of @p target.
/// @throws std::system_error naming the path when the devices directory
///         cannot be listed, or a directory or file of the copy cannot be
///         made or written.
/// @throws std::runtime_error when @p target is not an empty directory.
SnapshotSummary takeSnapshot(const std::string& root, const std::string& target);

} // namespace merrowls
