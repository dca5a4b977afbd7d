// SPDX-License-Identifier: MIT
#include "sysfs/FixedText.hpp"

#include <cfenv>
#include <charconv>
#include <locale>
#include <sstream>

namespace iio {

std::string fixedText(double value)
{
#if defined(__cpp_lib_to_chars)
    // In the classic locale and the default rounding mode the stream's fixed
    // format is printf's %.6f, which std::to_chars writes without
    // constructing a stream (std::to_chars always rounds to nearest, printf
    // in the rounding mode in force).
    if (std::locale() == std::locale::classic() && std::fegetround() == FE_TONEAREST) {
        char buffer[400]; // the longest double in %.6f takes 317 characters
        const std::to_chars_result result = std::to_chars(
            buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        if (result.ec == std::errc())
            return std::string(buffer, result.ptr);
    }
#endif
    std::ostringstream text;
    text.setf(std::ios_base::fixed, std::ios_base::floatfield);
    text << value;
    return text.str();
}

} // namespace iio
