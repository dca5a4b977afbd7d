// SPDX-License-Identifier: MIT
#pragma once

#include <cfenv>
#include <charconv>
#include <cstddef>
#include <string>

namespace iio {

// The texts of the numbers in attribute files: the kernel reads and writes
// them in the C form only (one '.', no grouping), so they are read and
// written as in the "C" locale whatever the global C++ locale, the C
// library's locale or the calling thread's locale. The one place that chooses
// between std::from_chars / std::to_chars and the C and C++ conversions: the
// fast routines serve the default rounding mode (they always round to
// nearest, the conversions in the mode in force); every other case goes to
// std::stoi / std::stod with the C locale or to a stream in the classic
// locale.

/// std::stoi(@p text) as it converts in the "C" locale: the same accepted
/// forms, value, exceptions and what() ("stoi"). The calling thread's locale
/// is the C locale for the conversion alone and is then put back.
int cLocaleStoi(const std::string& text);

/// std::stod(@p text) as it converts in the "C" locale, as cLocaleStoi does.
double cLocaleStod(const std::string& text);

/// Returns what std::stod(text) returns in the "C" locale and throws what it
/// throws, whatever the locale in force. A short text made only of an
/// optional minus, decimal digits and at most one point (what attribute files
/// usually hold) is converted with std::from_chars, which reads the C form
/// and rounds exactly as strtod does in the default rounding mode but costs
/// far less; any other text goes to std::stod in the C locale.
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
        // strtod rounds in the current rounding mode.
        if (p == end && digits && std::fegetround() == FE_TONEAREST) {
            double value = 0.0;
            const std::from_chars_result result = std::from_chars(begin, end, value);
            if (result.ec == std::errc() && result.ptr == end)
                return value;
        }
    }
#endif
    return cLocaleStod(text);
}

/// Returns what std::stoi(text) returns in the "C" locale and throws what it
/// throws, whatever the locale in force. A text made only of an optional
/// minus and decimal digits whose value fits an int (what attribute files
/// usually hold) is converted with std::from_chars, which gives the same
/// value at a fraction of the cost; any other text goes to std::stoi in the
/// C locale.
inline int decimalToInt(const std::string& text)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const digits = begin != end && *begin == '-' ? begin + 1 : begin;
    const char* p = digits;
    while (p != end && *p >= '0' && *p <= '9')
        ++p;
    if (p == end && p != digits) {
        int value = 0;
        const std::from_chars_result result = std::from_chars(begin, end, value);
        if (result.ec == std::errc() && result.ptr == end)
            return value;
    }
    return cLocaleStoi(text);
}

/// @p value as a stream in the classic locale in fixed notation with
/// precision 6 writes it: printf's %.6f in the C locale.
std::string fixedText(double value);

/// The largest text generalText() writes into a caller's buffer; longer texts
/// (plain decimals of large magnitudes) come back in a string.
constexpr std::size_t kGeneralTextCapacity = 64;

/// @p value as a newly constructed stream in the classic locale writes it (the
/// %g conversion at precision 6), except that a value that would take an
/// exponent is written in plain decimals with six significant digits and
/// without trailing zeros: 1000000, 0.00001. The text goes into @p buffer
/// when it fits there; otherwise into @p longText. Returns a view of it as
/// data and size through @p data.
std::size_t generalText(double value, char (&buffer)[kGeneralTextCapacity], std::string& longText,
                        const char*& data);

} // namespace iio
