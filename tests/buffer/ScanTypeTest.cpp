// SPDX-License-Identifier: MIT
#include <iio/ScanType.hpp>

#include "support/SystemErrors.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using iio::ScanType;
using iio::test::expectError;

// Each row is parsed, compared field by field, and turned back into text. toString must reproduce
// the input exactly, and parsing that text again must give an equal object.
TEST(ScanType, ParsesEveryFormTheKernelWrites)
{
    struct Case {
        std::string text;
        bool bigEndian;
        bool isSigned;
        unsigned int real, storage, shift, repeat;
        // Size of a whole element, repeats included, while getWordBytes covers one word:
        // be:u32/32X4 has words of 32 / 8 = 4 bytes and takes 4 * 4 = 16 in all.
        std::size_t bytes;
    };
    const Case cases[] = {
        {"le:s12/16>>4", false, true, 12, 16, 4, 1, 2},   // ads1015
        {"le:u16/16>>0", false, false, 16, 16, 0, 1, 2},  // ina226
        {"le:s64/64>>0", false, true, 64, 64, 0, 1, 8},   // the timestamp
        {"be:u24/32>>0", true, false, 24, 32, 0, 1, 4},
        {"be:s14/16>>2", true, true, 14, 16, 2, 1, 2},
        {"le:u8/8>>0", false, false, 8, 8, 0, 1, 1},
        {"le:s1/8>>7", false, true, 1, 8, 7, 1, 1},
        {"le:s16/16X3>>0", false, true, 16, 16, 0, 3, 6}, // a repeat
        {"be:u32/32X4>>0", true, false, 32, 32, 0, 4, 16},
        {"le:s24/32>>8", false, true, 24, 32, 8, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScanType type = ScanType::parse(c.text);
        EXPECT_EQ(type.bigEndian, c.bigEndian);
        EXPECT_EQ(type.isSigned, c.isSigned);
        EXPECT_EQ(type.realBits, c.real);
        EXPECT_EQ(type.storageBits, c.storage);
        EXPECT_EQ(type.shift, c.shift);
        EXPECT_EQ(type.repeat, c.repeat);
        EXPECT_EQ(type.getBytes(), c.bytes);
        EXPECT_EQ(type.getWordBytes(), c.storage / 8);
        EXPECT_TRUE(type.isValid());
        EXPECT_EQ(type.toString(), c.text); // the kernel's own spelling back
        EXPECT_EQ(ScanType::parse(type.toString()), type);
    }
}

// The whole text has to match, so one blank or newline at either end is enough to fail. Numbers
// are checked too: a shift of 16 in 16 bits of storage is refused, as are 17 real bits.
TEST(ScanType, RefusesOtherTextsNamingThem)
{
    const char* const texts[] = {
        "",               "le:s12/16",       "xe:s12/16>>4",   "le:x12/16>>4",    "le:s12/16>>4\n",
        "le:s12/16>>4 ",  " le:s12/16>>4",   "le:s12/12>>0",   "le:s0/16>>0",     "le:s17/16>>0",
        "le:s16/16>>16",  "le:s16/16X0>>0",  "le:s16/16X>>0",  "le:s+12/16>>4",   "le:s-12/16>>4",
        "le:s12/16>>-4",  "LE:s12/16>>4",    "le:S12/16>>4",   "le:s12/128>>0",   "le:s99999999999/16>>0",
        "le:s12/16>>4>>4", "le:s12/16x3>>4", "le:s12/016>>4x",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The message must end with the text as given, including any blank or newline in it.
        expectError<std::invalid_argument>([&] { ScanType::parse(text); },
                                           std::string("Unable to parse scan type: ") + text);
    }
}

TEST(ScanType, IsValidChecksEachLimit)
{
    ScanType type = ScanType::parse("le:u16/16>>0");
    ASSERT_TRUE(type.isValid());
    ScanType bad = type;
    // 24 is a whole number of bytes and still refused, so divisibility by 8 is not enough.
    bad.storageBits = 24;
    EXPECT_FALSE(bad.isValid());
    // Starting again from the valid value leaves one broken field per check.
    bad = type;
    bad.realBits = 0;
    EXPECT_FALSE(bad.isValid());
    bad = type;
    bad.shift = 16;
    EXPECT_FALSE(bad.isValid());
    bad = type;
    bad.repeat = 0;
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(ScanType{}.isValid());
    // Only repeat differs here, so the comparison has to include it.
    EXPECT_NE(bad, type);
}

} // namespace
