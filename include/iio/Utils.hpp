// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// Free functions on names and directory listings.

#include <iio/Export.hpp>

#include <string>
#include <vector>

namespace iio {

/// Returns the bare names of the entries of @p dirPath that match the
/// fnmatch() pattern @p pattern (no flags), in the order the directory yields
/// them. Nothing is filtered but by the pattern: "." and ".." are listed when
/// it matches them.
/// @throws std::system_error "Unable to parse directory: " and @p dirPath when
///         the directory cannot be opened or read.
/// @throws std::invalid_argument "getFileList: NUL byte in the name: " and
///         @p dirPath or @p pattern when it holds a NUL byte (shown as \\x00),
///         before the directory is opened.
MERROW_EXPORT std::vector<std::string> getFileList(const std::string& dirPath,
                                                   const std::string& pattern);

/// Returns the run of decimal digits that ends @p name as a number
/// (iio:device3 gives 3, voltage0 gives 0).
/// @throws std::invalid_argument "Argument does not contain an index" when the
///         name is empty, does not end in a digit or consists of digits only.
/// @throws std::out_of_range "stoi" when the number exceeds 2147483647.
MERROW_EXPORT unsigned int parseIndex(const std::string& name);

/// Splits @p text at every @p delimiter and returns the non-empty pieces in
/// order. Throws nothing but std::bad_alloc.
MERROW_EXPORT std::vector<std::string> splitString(const std::string& text, char delimiter);

} // namespace iio
