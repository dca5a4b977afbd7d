// SPDX-License-Identifier: MIT
#pragma once

#include <iio/SysfsDir.hpp>

#include <string>

namespace iio {

/// Returns @p text as an unsigned decimal number.
/// @throws std::invalid_argument "Unable to parse number in: " and @p path
///         unless @p text is one.
unsigned long parseUnsignedValue(const std::string& text, const std::string& path);

/// Returns @p text as a decimal number with an optional sign and point.
/// @throws std::invalid_argument "Unable to parse number in: " and @p path
///         unless @p text is one.
double parseDecimalValue(const std::string& text, const std::string& path);

/// Reads @p name of @p dir as an unsigned decimal number.
/// @throws what SysfsDir::readValue() and parseUnsignedValue() throw.
unsigned long readUnsigned(SysfsDir& dir, const std::string& name);

/// Writes @p value in decimal to @p name of @p dir.
/// @throws what SysfsDir::writeValue() throws.
void writeUnsigned(SysfsDir& dir, const std::string& name, unsigned long value);

} // namespace iio
