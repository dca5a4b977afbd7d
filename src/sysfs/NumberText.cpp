// SPDX-License-Identifier: MIT
#include "sysfs/NumberText.hpp"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <streambuf>

namespace iio {

namespace {

// Whether std::to_chars writes what the stream would: the classic locale and
// the default rounding mode.
bool toCharsMatchesStream(const std::locale& loc)
{
#if defined(__cpp_lib_to_chars)
    return loc == std::locale::classic() && std::fegetround() == FE_TONEAREST;
#else
    (void)loc;
    return false;
#endif
}

// A fixed character array as a stream buffer, for formatting without a heap
// allocation.
class ArrayBuffer : public std::streambuf {
public:
    ArrayBuffer(char* begin, std::size_t size) { setp(begin, begin + size); }
    std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

// The decimal exponent with which printf's %g at precision 6 would write
// value (finite and non-zero): that of %.5e.
int decimalExponent(double value)
{
    char text[32];
    if (std::snprintf(text, sizeof text, "%.5e", value) < 0)
        return 0;
    const char* e = text;
    while (*e != '\0' && *e != 'e')
        ++e;
    return *e == 'e' ? static_cast<int>(std::strtol(e + 1, nullptr, 10)) : 0;
}

// Whether the stream's default format (%g, precision 6) uses an exponent.
bool needsExponent(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return false;
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 999999.0)
        return false;
    const int exponent = decimalExponent(value);
    return exponent < -4 || exponent >= 6;
}

// value in fixed notation with all its integer digits and as many decimals as
// keep six significant digits, without trailing zeros or a trailing decimal
// point, in the locale loc.
std::string plainDecimal(double value, const std::locale& loc)
{
    const int exponent = decimalExponent(value);
    const int decimals = exponent >= 5 ? 0 : 5 - exponent;
    std::ostringstream text;
    text.imbue(loc);
    text << std::fixed << std::setprecision(decimals) << value;
    std::string result = text.str();
    if (decimals > 0) {
        const char point = std::use_facet<std::numpunct<char>>(loc).decimal_point();
        const std::size_t end = result.find_last_not_of('0');
        result.erase(end + 1);
        if (!result.empty() && result.back() == point)
            result.pop_back();
    }
    return result;
}

} // namespace

std::string fixedText(double value)
{
#if defined(__cpp_lib_to_chars)
    if (toCharsMatchesStream(std::locale())) {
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

std::size_t generalText(double value, const std::locale& loc, char (&buffer)[kGeneralTextCapacity],
                        std::string& longText, const char*& data)
{
    if (needsExponent(value)) {
        longText = plainDecimal(value, loc);
        data = longText.data();
        return longText.size();
    }
    data = buffer;
#if defined(__cpp_lib_to_chars)
    if (toCharsMatchesStream(loc)) {
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        if (result.ec == std::errc())
            return static_cast<std::size_t>(result.ptr - buffer);
    }
#endif
    // Without an exponent, six significant digits and a sign fit easily.
    ArrayBuffer text(buffer, sizeof buffer);
    std::ostream out(&text);
    out.imbue(loc);
    out << value;
    return text.size();
}

} // namespace iio
