// SPDX-License-Identifier: MIT
// The pieces of merrow-ls on their own: the natural order of names and the
// escaping of control characters.
#include "ls/Escape.hpp"
#include "ls/NaturalOrder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using merrowls::escapeControls;
using merrowls::naturalLess;

// The list is written in its sorted order, so a new name has to go in at its exact place. Runs of
// digits compare by value, which puts 2 before 10.
TEST(NaturalOrder, SortsDigitRunsByValueAndTheRestByByte)
{
    const std::vector<std::string> expected{
        "",
        "iio:device",
        "iio:device0",
        "iio:device00", // equal value, more leading zeros: after
        "iio:device1",
        "iio:device2",
        "iio:device10",
        "iio:device99999999999999999999", // longer than any integer type
        "in_voltage2_raw",
        "in_voltage10-voltage9_raw", // '-' before '_'
        "in_voltage10_raw",
        "in_voltage_scale", // '_' after the digits, as in byte order
        "trigger\xff",
    };
    std::vector<std::string> names = expected;
    std::reverse(names.begin(), names.end());
    // The input starts reversed, so the comparator has to move names. std::sort needs a strict
    // weak ordering, in which no name is less than itself; the loop below checks that.
    std::sort(names.begin(), names.end(), naturalLess);
    EXPECT_EQ(names, expected);
    for (const std::string& name : expected)
        EXPECT_FALSE(naturalLess(name, name)) << name;
}

// The texts are std::string because the NulTabDel case holds a zero byte, where a C string would
// end.
struct EscapeCase {
    const char* label;
    std::string text;
    std::string escaped;
};

TEST(Escape, ControlsBackslashAndBytesThatAreNotUtf8)
{
    // A backslash is escaped too, so a literal a\x0a becomes a\x5cx0a and cannot pass for an
    // escaped newline. U+009B is valid UTF-8 but a control, so its bytes are escaped one by one.
    // Its literal is split because \x9b would otherwise swallow the digits 31.
    const std::vector<EscapeCase> cases{
        {"Plain", "in_voltage0_raw = 12.5 mV", "in_voltage0_raw = 12.5 mV"},
        {"Empty", "", ""},
        {"NewlineAndCarriageReturn", "a\nb\r", "a\\x0ab\\x0d"},
        {"TerminalTitleAndClear", "\x1b]0;t\x07\x1b[2J", "\\x1b]0;t\\x07\\x1b[2J"},
        {"NulTabDel", std::string("\0\t\x7f", 3), "\\x00\\x09\\x7f"},
        {"Backslash", "a\\x0a", "a\\x5cx0a"},
        {"Utf8Passes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"C1ControlCsi", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        {"NoBreakSpacePasses", "\xc2\xa0", "\xc2\xa0"},
        {"LoneContinuationAndCsiByte", "\x80\x9b", "\\x80\\x9b"},
        {"Truncated", "\xe2\x82", "\\xe2\\x82"},
        {"Overlong", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(escapeControls(c.text), c.escaped) << c.label;
}

} // namespace
