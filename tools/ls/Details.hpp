// SPDX-License-Identifier: MIT
#pragma once

#include "ls/Listing.hpp"

#include <iio/Device.hpp>

namespace merrowls {

/// Adds what the library knows of @p device beyond its channels to @p entry:
/// the label always; with @p values the current trigger, the device's own
/// attribute files with their values (but name and label, which the entry
/// shows already), and each channel file's index and
/// words; with @p converted each channel's converted values. @p entry's
/// channels must already be listed. Reads that fail are recorded, not
/// thrown, except for the label, which fails the entry as its name does.
void addDetails(iio::Device& device, Entry& entry, bool values, bool converted);

} // namespace merrowls
