// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace iio {

/// Returns the names of the regular files of the directory @p dirPath in
/// directory order, in one pass: the entries that readdir() types as
/// regular files, and those it types as links or leaves untyped when stat()
/// finds a regular file behind them.
/// @throws std::system_error "Unable to parse directory: " and @p dirPath
///         when the directory cannot be opened or read.
std::vector<std::string> listRegularFiles(const std::string& dirPath);

/// Returns the first line of the file @p path without its newline, and an
/// empty string for an empty file (a sysfs file that has nothing to say,
/// such as trigger/current_trigger with no trigger attached).
/// @throws std::system_error "Unable to open file: " or "Unable to read
///         from: " and @p path.
std::string readLineOrEmpty(const std::string& path);

} // namespace iio
