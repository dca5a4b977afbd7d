// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <locale>
#include <string>

namespace iio {

// The texts the library writes for doubles. The one place that chooses
// between std::to_chars and a stream's formatting: std::to_chars serves the
// classic locale in the default rounding mode (it always rounds to nearest,
// the streams in the mode in force); every other case is formatted by a
// stream, as the text is defined.

/// @p value as a stream in fixed notation with precision 6 writes it, in the
/// global locale in force at the call: printf's %.6f in the classic locale.
std::string fixedText(double value);

/// The largest text generalText() writes into a caller's buffer; longer texts
/// (plain decimals of large magnitudes) come back in a string.
constexpr std::size_t kGeneralTextCapacity = 64;

/// @p value as a newly constructed stream imbued with @p loc writes it (the
/// %g conversion at precision 6), except that a value that would take an
/// exponent is written in plain decimals with six significant digits and
/// without trailing zeros: 1000000, 0.00001. The text goes into @p buffer
/// when it fits there; otherwise into @p longText. Returns a view of it as
/// data and size through @p data.
std::size_t generalText(double value, const std::locale& loc, char (&buffer)[kGeneralTextCapacity],
                        std::string& longText, const char*& data);

} // namespace iio
