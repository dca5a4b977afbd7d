// SPDX-License-Identifier: MIT
#include "sysfs/NumberText.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// What a conversion gives: the exact bits of the value, or the kind and text
// of the exception.
template <typename Convert>
std::string outcome(Convert convert)
{
    // Other exception types are not caught here, so they leave the test body and GoogleTest
    // reports them as a failure.
    try {
        const double value = convert();
        std::uint64_t bits;
        // The bits are compared because == on doubles takes -0 and 0 as equal and a NaN as unequal
        // to itself. As text, "-0" gives bits 8000000000000000 and "0" gives all zeros, while two
        // identical NaNs match.
        std::memcpy(&bits, &value, sizeof bits);
        char text[32];
        std::snprintf(text, sizeof text, "bits %016" PRIx64, bits);
        return text;
    } catch (const std::invalid_argument& error) {
        // The exception text belongs to the outcome, so throwing the right type with other words
        // than std::stod is still a mismatch.
        return std::string("invalid_argument ") + error.what();
    } catch (const std::out_of_range& error) {
        return std::string("out_of_range ") + error.what();
    }
}

std::string converted(const std::string& text)
{
    return outcome([&] { return iio::decimalToDouble(text); });
}

std::string byStod(const std::string& text)
{
    return outcome([&] { return std::stod(text); });
}

TEST(DecimalText, GivesWhatStodGivesForEveryKindOfText)
{
    const char* const texts[] = {
        // plain decimals, the usual attribute content
        "1000", "0", "-0", "0.805664", "-12.5", ".5", "5.", "-.5", "000123", "0.1",
        "0.30000000000000004", "9007199254740993", "123456789012345678901234",
        "1234567890123456789012345", "0.000000000000000000000001",
        // texts that only strtod reads, or reads differently
        "1e5", "1E-3", "0x1p3", "0X10", "+5", " 42", "\t-7", "42 mV", "42\r", "inf", "-INFINITY",
        "nan", "nan(123)", "1.2.3", "12a", "1e999", "-1e999", "1e-999",
        // texts without a number
        "", "-", ".", "-.", "--1", "abc", " "};
    for (const char* text : texts)
        EXPECT_EQ(converted(text), byStod(text)) << "text \"" << text << '"';
}

TEST(DecimalText, GivesWhatStodGivesForGeneratedDecimals)
{
    // The fixed seed brings up the same texts on each run with a given standard library, so a
    // mismatch can be reproduced.
    std::mt19937 random(20240601);
    const char alphabet[] = "0123456789012345678901234567890123456789.-";
    std::uniform_int_distribution<std::size_t> length(0, 27);
    // The upper bound is inclusive and sizeof counts the terminating NUL: 43 - 2 = 41 is the index
    // of '-', the last character. With forty digits in the alphabet, '.' and '-' each come up
    // about once in 42 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    int mismatches = 0;
    // Stopping at five mismatches keeps a broken conversion from flooding the log with up to
    // 200000 failures.
    for (int round = 0; round < 200000 && mismatches < 5; ++round) {
        std::string text(length(random), '0');
        for (char& c : text)
            c = alphabet[pick(random)];
        if (converted(text) != byStod(text)) {
            ++mismatches;
            ADD_FAILURE() << "text \"" << text << "\": " << converted(text) << " instead of "
                          << byStod(text);
        }
    }
}

// What an int conversion gives: the value, or the kind and text of the
// exception.
template <typename Convert>
std::string intOutcome(Convert convert)
{
    try {
        return "value " + std::to_string(convert());
    } catch (const std::invalid_argument& error) {
        return std::string("invalid_argument ") + error.what();
    } catch (const std::out_of_range& error) {
        return std::string("out_of_range ") + error.what();
    }
}

TEST(DecimalText, ToIntGivesWhatStoiGivesForEveryKindOfText)
{
    const char* const texts[] = {
        // plain integers, the usual attribute content, at and beyond the limits
        "8388608", "0", "-0", "-3", "007", "2147483647", "-2147483648", "2147483648",
        "-2147483649", "99999999999999999999", "-99999999999999999999",
        // texts that only strtol reads, or reads differently
        "+5", " 42", "\t-7", "42 mV", "42\r", "3.7", "1e5", "0x10", "12abc",
        // texts without a number
        "", "-", "+", "--1", "abc", " "};
    for (const char* text : texts)
        EXPECT_EQ(intOutcome([&] { return iio::decimalToInt(text); }),
                  intOutcome([&] { return std::stoi(text); }))
            << "text \"" << text << '"';
}

TEST(DecimalText, ToIntGivesWhatStoiGivesForGeneratedIntegers)
{
    std::mt19937 random(20241226);
    const char alphabet[] = "01234567890123456789-";
    // Lengths run from the empty text to 12 characters. The limits of a 32-bit int have ten
    // digits, so the generated numbers fall on both sides of them.
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    int mismatches = 0;
    for (int round = 0; round < 100000 && mismatches < 5; ++round) {
        std::string text(length(random), '0');
        for (char& c : text)
            c = alphabet[pick(random)];
        const std::string got = intOutcome([&] { return iio::decimalToInt(text); });
        const std::string expected = intOutcome([&] { return std::stoi(text); });
        if (got != expected) {
            ++mismatches;
            ADD_FAILURE() << "text \"" << text << "\": " << got << " instead of " << expected;
        }
    }
}

TEST(DecimalText, RoundsInTheRoundingModeInForce)
{
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const char* const texts[] = {"0.1", "-0.1", "0.805664", "1.3", "-2.7", "123456.789"};
    // 0.1 has no exact double, so rounding up and rounding down give neighbouring values. Both
    // conversions run under the same mode, and one that always rounded to nearest would differ
    // from std::stod in some of these cases.
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const char* text : texts)
            EXPECT_EQ(converted(text), byStod(text)) << "text \"" << text << "\", mode " << mode;
    }
    // The mode belongs to the thread, not to the test; left at FE_TOWARDZERO, it would change the
    // arithmetic of tests that run later in the process.
    std::fesetround(FE_TONEAREST);
}

} // namespace
