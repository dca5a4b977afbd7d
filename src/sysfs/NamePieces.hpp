// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace iio {

/// Finds the first two of the pieces that splitString(@p text, @p delimiter)
/// returns, as views into @p text, without building any piece. Returns false,
/// leaving @p first and @p second unspecified, when splitString would return
/// fewer than two pieces.
inline bool firstTwoPieces(std::string_view text, char delimiter, std::string_view& first,
                           std::string_view& second)
{
    const std::string_view all = text;
    std::size_t start = all.find_first_not_of(delimiter);
    if (start == std::string_view::npos)
        return false;
    std::size_t end = all.find(delimiter, start);
    if (end == std::string_view::npos)
        return false;
    first = all.substr(start, end - start);
    start = all.find_first_not_of(delimiter, end);
    if (start == std::string_view::npos)
        return false;
    end = all.find(delimiter, start);
    second = all.substr(start, end == std::string_view::npos ? end : end - start);
    return true;
}

} // namespace iio
