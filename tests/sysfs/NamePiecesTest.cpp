// SPDX-License-Identifier: MIT
#include "sysfs/NamePieces.hpp"

#include <iio/Utils.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What firstTwoPieces gives, in the form of splitString's first two pieces.
std::vector<std::string> firstTwo(const std::string& text)
{
    std::string_view first;
    std::string_view second;
    if (!iio::firstTwoPieces(text, '_', first, second))
        return {};
    // The views are copied into strings so that the result owns its text and compares directly
    // with splitString's pieces.
    return {std::string(first), std::string(second)};
}

std::vector<std::string> firstTwoOfSplit(const std::string& text)
{
    std::vector<std::string> pieces = iio::splitString(text, '_');
    if (pieces.size() < 2)
        return {};
    // Pieces after the second are dropped, since firstTwoPieces does not report them: "a_b_a" is
    // compared as "a" and "b".
    pieces.resize(2);
    return pieces;
}

TEST(NamePieces, AgreeWithSplitStringOnEveryShortName)
{
    // Every text of up to seven characters over "a", "b" and "_": leading,
    // trailing and doubled delimiters, one piece, none.
    const char alphabet[] = {'a', 'b', '_'};
    std::vector<std::string> texts = {""};
    // Each round appends every letter to the texts of the previous length, held in [begin, end).
    // The end is fixed before the loop because push_back grows the vector. The sizes add up to 1 +
    // 3 + 9 + ... + 2187 = 3280 texts.
    for (std::size_t begin = 0, length = 0; length < 7; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : alphabet)
                texts.push_back(texts[i] + c);
        begin = end;
    }
    for (const std::string& text : texts)
        EXPECT_EQ(firstTwo(text), firstTwoOfSplit(text)) << "text \"" << text << '"';
}

TEST(NamePieces, FindTheChannelPiecesOfAttributeNames)
{
    // Empty pieces do not count: "in__voltage" still has "voltage" second, and "_in_" has one
    // piece only, hence no result.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"in_voltage0_raw", {"in", "voltage0"}},
        {"in_voltage_scale", {"in", "voltage"}},
        {"out_altvoltage0_frequency", {"out", "altvoltage0"}},
        {"in_voltage0-voltage1_raw", {"in", "voltage0-voltage1"}},
        {"in__voltage", {"in", "voltage"}},
        {"_in_", {}},
        {"name", {}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(firstTwo(text), pieces) << "text \"" << text << '"';
}

} // namespace
