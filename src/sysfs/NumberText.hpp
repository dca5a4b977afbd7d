// SPDX-License-Identifier: MIT
#pragma once

#include <cfenv>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <locale>
#include <string>

#include <langinfo.h>

namespace iio {

// The texts the library reads and writes for doubles. The one place that
// chooses between std::to_chars / std::from_chars and the stream formatting
// or std::stod: the fast routines serve the classic locale in the default
// rounding mode (they always round to nearest, the C and C++ conversions in
// the mode in force); every other case goes to the conversion that defines
// the text.

/// Returns what std::stod(text) returns and throws what it throws. A short
/// text made only of an optional minus, decimal digits and at most one point
/// (what attribute files usually hold) is converted with std::from_chars,
/// which rounds exactly as strtod does in the default rounding mode but costs
/// far less; any other text goes to std::stod itself.
inline double decimalToDouble(const std::string& text)
{
#if defined(__cpp_lib_to_chars)
    // At most 24 characters: far from overflow, underflow and subnormals.
    if (text.size() <= 24) {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* p = begin;
        if (p != end && *p == '-')
            ++p;
        bool digits = false;
        const char* point = nullptr;
        for (; p != end; ++p) {
            if (*p >= '0' && *p <= '9')
                digits = true;
            else if (*p == '.' && point == nullptr)
                point = p;
            else
                break;
        }
        // strtod reads the point of the C locale in force, and rounds in the
        // current rounding mode.
        if (p == end && digits && std::fegetround() == FE_TONEAREST &&
            (point == nullptr || std::strcmp(::nl_langinfo(RADIXCHAR), ".") == 0)) {
            double value = 0.0;
            const std::from_chars_result result = std::from_chars(begin, end, value);
            if (result.ec == std::errc() && result.ptr == end)
                return value;
        }
    }
#endif
    return std::stod(text);
}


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
