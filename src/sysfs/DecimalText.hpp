// SPDX-License-Identifier: MIT
#pragma once

#include <cfenv>
#include <charconv>
#include <cstring>
#include <string>

#include <langinfo.h>

namespace iio {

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

} // namespace iio
