// SPDX-License-Identifier: MIT
#include "sysfs/NumberText.hpp"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <clocale> // newlocale, uselocale, freelocale (POSIX)

namespace iio {

namespace {

// Whether std::to_chars writes what the stream in the classic locale would:
// in the default rounding mode.
bool toCharsMatchesStream()
{
#if defined(__cpp_lib_to_chars)
    return std::fegetround() == FE_TONEAREST;
#else
    return false;
#endif
}

// Makes the C locale the calling thread's locale for the lifetime of the
// object, and puts the thread's previous locale (its own or the global one)
// back, also when an exception passes. The C library's conversions then read
// the C form whatever setlocale() or std::locale::global() installed.
class CLocaleScope {
public:
    CLocaleScope() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (c_ == static_cast<locale_t>(nullptr))
            throw std::bad_alloc();
        previous_ = ::uselocale(c_);
    }
    ~CLocaleScope()
    {
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
    CLocaleScope(CLocaleScope&&) = delete;
    CLocaleScope& operator=(CLocaleScope&&) = delete;

private:
    locale_t c_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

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
// point, in the classic locale.
std::string plainDecimal(double value)
{
    const int exponent = decimalExponent(value);
    const int decimals = exponent >= 5 ? 0 : 5 - exponent;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(decimals) << value;
    std::string result = text.str();
    if (decimals > 0) {
        const std::size_t end = result.find_last_not_of('0');
        result.erase(end + 1);
        if (!result.empty() && result.back() == '.')
            result.pop_back();
    }
    return result;
}

} // namespace

int cLocaleStoi(const std::string& text)
{
    const CLocaleScope c;
    return std::stoi(text);
}

double cLocaleStod(const std::string& text)
{
    const CLocaleScope c;
    return std::stod(text);
}

std::string fixedText(double value)
{
#if defined(__cpp_lib_to_chars)
    if (toCharsMatchesStream()) {
        char buffer[400]; // the longest double in %.6f takes 317 characters
        const std::to_chars_result result = std::to_chars(
            buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        if (result.ec == std::errc())
            return std::string(buffer, result.ptr);
    }
#endif
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios_base::fixed, std::ios_base::floatfield);
    text << value;
    return text.str();
}

std::size_t generalText(double value, char (&buffer)[kGeneralTextCapacity], std::string& longText,
                        const char*& data)
{
    if (needsExponent(value)) {
        longText = plainDecimal(value);
        data = longText.data();
        return longText.size();
    }
    data = buffer;
#if defined(__cpp_lib_to_chars)
    if (toCharsMatchesStream()) {
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        if (result.ec == std::errc())
            return static_cast<std::size_t>(result.ptr - buffer);
    }
#endif
    // Without an exponent, six significant digits and a sign fit easily.
    ArrayBuffer text(buffer, sizeof buffer);
    std::ostream out(&text);
    out.imbue(std::locale::classic());
    out << value;
    return text.size();
}

} // namespace iio
