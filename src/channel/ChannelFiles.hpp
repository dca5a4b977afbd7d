// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace iio {

// The rules of channel attribute file names, in one place: composing a name
// from a channel, an index and words; the channel a file belongs to; the
// index an entry gives a channel; splitting a file back into index and words.

/// Forms the file name of a channel attribute: the channel name, the decimal
/// index unless it is -1, then "_" and each word in order. The one place where
/// such names are made. The words are views, so that composing a name copies
/// each character once.
std::string composeAttributeName(const std::string& channel, int index,
                                 std::initializer_list<std::string_view> words);

/// Returns the channel that the device's grouping gives the file @p file:
/// for a name with at least two '_' that begins with "in_" or "out_", the
/// first two pieces of splitString(@p file, '_') joined by '_', with the
/// digits that end the second piece removed unless it is all digits
/// (in_voltage0_raw gives in_voltage, in_voltage0-voltage1_raw gives
/// in_voltage0-voltage). Empty for a file of no channel.
std::string owningChannel(const std::string& file);

/// Whether owningChannel(@p file) is not empty, without building the name.
bool belongsToChannel(const std::string& file);

/// The index that the entry @p entry gives the channels whose names it
/// begins with: the decimal digits that end the second piece of
/// splitString(@p entry, '_'), as parseIndex() reads them (in_voltage3_raw
/// gives 3); -1 when that piece is missing, all digits, ends in no digit or
/// holds a number beyond int.
int entryIndex(std::string_view entry);

/// Splits the file @p file of the channel @p channel into its index (-1 for
/// none) and attribute words, so that composeAttributeName(@p channel,
/// @p index, @p words) gives @p file again. Returns false, leaving the
/// results unspecified, when the file is not the channel's by
/// owningChannel() or has no such form (no word, an index beyond int or with
/// a leading zero).
bool splitAttributeFile(const std::string& channel, const std::string& file, int& index,
                        std::vector<std::string>& words);

} // namespace iio
