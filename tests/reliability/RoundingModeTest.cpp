// SPDX-License-Identifier: MIT
// Numbers are written as the standard streams write them, and those round in
// the floating-point rounding mode in force.

#include <iio/Channel.hpp>
#include <iio/InfoWriter.hpp>
#include <iio/SysfsDir.hpp>

#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <ios>
#include <sstream>
#include <string>

namespace {

using iio::test::TempTree;

// Sets a rounding mode for its lifetime, then restores round-to-nearest.
class ScopedRounding {
public:
    // std::fesetround returns 0 on success. The outcome is kept because a constructor can't hand
    // it back, and the tests assert ok() before they compare text.
    explicit ScopedRounding(int mode) { ok_ = std::fesetround(mode) == 0; }
    ~ScopedRounding() { std::fesetround(FE_TONEAREST); }
    ScopedRounding(const ScopedRounding&) = delete;
    ScopedRounding& operator=(const ScopedRounding&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

std::string streamed(double value, bool fixed)
{
    std::ostringstream text;
    if (fixed)
        text.setf(std::ios_base::fixed, std::ios_base::floatfield);
    text << value;
    return text.str();
}

// These are the modes besides round-to-nearest, which gives the baseline text.
const int kModes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
// Values whose six-digit text depends on the direction of rounding.
const double kValues[] = {1.234561, 0.1234561, -2.0000005, 1234.5678915, 123.4561, -0.0001234561};

TEST(RoundingMode, ChannelSetDoubleRoundsAsAFixedStreamDoes)
{
    TempTree tree;
    tree.file("out_voltage0_raw", "0");
    iio::SysfsDir dir(tree.root());
    iio::Channel channel(dir, "out_voltage");
    bool anyDiffers = false;
    for (int mode : kModes) {
        for (double value : kValues) {
            // No guard is alive here, since the previous pass's ScopedRounding has already
            // restored round-to-nearest, so this is the baseline text.
            const std::string nearest = streamed(value, true);
            ScopedRounding rounding(mode);
            ASSERT_TRUE(rounding.ok());
            // The expected text is streamed under the same mode as the library call, so the test
            // needs no hand-written rounding results.
            const std::string expected = streamed(value, true);
            channel.set(0, "raw", value);
            EXPECT_EQ(tree.read("out_voltage0_raw"), expected) << value << " in mode " << mode;
            // This keeps the test from passing emptily. For example, 0.1234561 prints as 0.123456
            // to nearest but as 0.123457 upward, so the mode visibly matters.
            anyDiffers = anyDiffers || expected != nearest;
        }
    }
    EXPECT_TRUE(anyDiffers) << "no value tells the rounding modes apart";
}

TEST(RoundingMode, InfoWriterRoundsAsADefaultStreamDoes)
{
    TempTree tree;
    const std::string path = tree.path("out_voltage0_raw");
    // One writer serves the whole loop, and tree.read() must return the latest text alone, with
    // nothing left from the value before.
    iio::InfoWriter writer(path);
    bool anyDiffers = false;
    for (int mode : kModes) {
        for (double value : kValues) {
            const std::string nearest = streamed(value, false);
            ScopedRounding rounding(mode);
            ASSERT_TRUE(rounding.ok());
            // Here the default format applies, with six significant digits instead of six
            // decimals: 123.4561 gives 123.456 to nearest and 123.457 upward.
            const std::string expected = streamed(value, false);
            writer.write(value);
            EXPECT_EQ(tree.read("out_voltage0_raw"), expected) << value << " in mode " << mode;
            anyDiffers = anyDiffers || expected != nearest;
        }
    }
    EXPECT_TRUE(anyDiffers) << "no value tells the rounding modes apart";
}

} // namespace
