// SPDX-License-Identifier: MIT
#include "ls/NaturalOrder.hpp"

namespace merrowls {

namespace {

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The end of the run of digits that starts at @p from.
std::size_t digitsEnd(std::string_view text, std::size_t from) noexcept
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// The first position of the run [from, end) that is not a leading zero.
std::size_t skipZeros(std::string_view text, std::size_t from, std::size_t end) noexcept
{
    while (from < end && text[from] == '0')
        ++from;
    return from;
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b) noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t endA = digitsEnd(a, i);
            const std::size_t endB = digitsEnd(b, j);
            const std::size_t startA = skipZeros(a, i, endA);
            const std::size_t startB = skipZeros(b, j, endB);
            const std::string_view valueA = a.substr(startA, endA - startA);
            const std::string_view valueB = b.substr(startB, endB - startB);
            // Without leading zeros, the shorter run is the smaller number.
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size();
            if (valueA != valueB)
                return valueA < valueB;
            i = endA;
            j = endB;
            continue;
        }
        const auto byteA = static_cast<unsigned char>(a[i]);
        const auto byteB = static_cast<unsigned char>(b[j]);
        if (byteA != byteB)
            return byteA < byteB;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i == a.size(); // the one that ended first is a prefix
    return a < b; // equal but for leading zeros
}

} // namespace merrowls
