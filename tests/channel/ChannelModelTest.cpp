// SPDX-License-Identifier: MIT
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"
#include "support/FakeDir.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using iio::Channel;
using iio::SysfsDir;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::FakeDir;
using iio::test::TempTree;

namespace {

/// A SysfsDir whose listing throws what the test asks for.
class UnlistableDir : public SysfsDir {
public:
    // The path is never listed, because the override below throws first.
    UnlistableDir() : SysfsDir("/unlistable") {}
    std::vector<std::string> listFiles(const std::string&) override
    {
        // A plain runtime_error, so a test can tell it from the logic_error for missing entries
        // and from the system_error of a failed directory read.
        throw std::runtime_error("listing refused");
    }
};

} // namespace

// --- Direction and type -----------------------------------------------------

TEST(ChannelDirection, EnumeratorsHaveTheirFixedValues)
{
    // Checked while compiling: a changed enumerator value or size stops the build, before a caller
    // that stores the number could be affected.
    static_assert(Channel::IN == 0 && Channel::OUT == 1);
    static_assert(sizeof(Channel::Direction) == 4);
}

TEST(ChannelDirection, DirectionAndTypeFollowTheStartOfTheName)
{
    struct Case {
        std::string name;
        // Without a listed name that starts with the channel name, the constructor would throw
        // before the direction could be asked.
        std::string entry; // one listed entry, so that the constructor succeeds
        Channel::Direction direction;
        std::optional<std::string> type; // empty: std::out_of_range
    };
    // The type is what remains after the direction and one more character, whatever that character
    // is. "out_altvoltage" loses "out_", and "output" loses "outp" and leaves "ut". "in_" leaves
    // an empty type because nothing follows the third character, while "in" does not even have a
    // third character and getType() throws out_of_range.
    const std::vector<Case> cases = {
        {"in_voltage", "in_voltage0_raw", Channel::IN, "voltage"},
        {"out_altvoltage", "out_altvoltage0_frequency", Channel::OUT, "altvoltage"},
        {"in_voltage0-voltage", "in_voltage0-voltage1_raw", Channel::IN, "voltage0-voltage"},
        {"in_accel", "in_accel_x_raw", Channel::IN, "accel"},
        {"in_", "in_voltage0_raw", Channel::IN, ""},
        {"inx", "inx_y", Channel::IN, ""},
        {"inxy", "inxy_z", Channel::IN, "y"},
        {"output", "output_x", Channel::OUT, "ut"},
        {"in", "info", Channel::IN, std::nullopt},
        {"out", "output", Channel::OUT, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDir dir({c.entry});
        const Channel channel(dir, c.name);
        // Asked for each case, including "in" and "out": a name too short for a type still has a
        // direction.
        EXPECT_EQ(channel.getDirection(), c.direction);
        if (c.type) {
            EXPECT_EQ(channel.getType(), *c.type);
        } else {
            EXPECT_THROW(channel.getType(), std::out_of_range);
        }
    }
}

TEST(ChannelDirection, UnsupportedDirectionIsRejectedByTheConstructor)
{
    // getDirection and getType throw the same error, but no channel with such
    // a name can be built to ask them.
    for (const std::string name : {"In_voltage", "abc", "abc_def", "", "i", "ou", "IN_voltage",
                                   " in_voltage", "ot_x"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        // The entry starts with the tested name, even when that is empty, so the missing-entries
        // error cannot come first and hide the one expected here.
        FakeDir dir({name + "_x0_raw"});
        expectError<std::logic_error>([&] { Channel(dir, name); },
                                      "Unsupported direction in: " + name);
    }
}

// --- Construction errors ------------------------------------------------------

TEST(ChannelConstruction, ErrorsComeInTheirOrder)
{
    struct Case {
        std::string name;
        std::vector<std::string> entries;
        std::string what;
    };
    // Both failures are logic_errors, so the text has to tell them apart. The two empty names show
    // the order: with an empty directory nothing is listed and that is reported; with "name"
    // present the empty prefix matches it, and the direction is checked next. In the last case
    // "xin_voltage0_raw" contains the name but does not start with it, and "in_volt" is too short.
    const std::vector<Case> cases = {
        {"in_foo", {"in_voltage0_raw", "name"}, "No entries found for the channel in_foo"},
        {"abc_def", {"abc_def_x"}, "Unsupported direction in: abc_def"},
        // Nothing listed beats an unsupported direction.
        {"abc", {"in_voltage0_raw"}, "No entries found for the channel abc"},
        {"", {}, "No entries found for the channel "},
        {"", {"name"}, "Unsupported direction in: "},
        // The listing matches by prefix only.
        {"in_voltage", {"xin_voltage0_raw", "in_volt"}, "No entries found for the channel in_voltage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        FakeDir dir(c.entries);
        expectError<std::logic_error>([&] { Channel(dir, c.name); }, c.what);
    }
}

TEST(ChannelConstruction, ListingFailurePassesThroughUnchanged)
{
    TempTree tree;
    // Building a SysfsDir on a missing path succeeds; the error appears when the channel
    // constructor lists it.
    SysfsDir missing(tree.path("missing"));
    expectSystemError([&] { Channel(missing, "in_voltage"); },
                      "Unable to parse directory: " + tree.path("missing"), ENOENT);

    // A second exception type, to show that the constructor neither converts what the listing
    // throws nor reports it as an empty listing.
    UnlistableDir unlistable;
    expectError<std::runtime_error>([&] { Channel(unlistable, "in_voltage"); }, "listing refused");
}

TEST(ChannelConstruction, ListsTheDirectoryOnceWithTheNameAndAStar)
{
    FakeDir dir({"in_voltage0_raw", "in_voltage_scale"});
    const Channel channel(dir, "in_voltage");
    // The fake directory records its calls, so a second listing or a file read during construction
    // would show as an extra element.
    EXPECT_EQ(dir.calls, std::vector<std::string>{"listFiles in_voltage*"});
    // The queries do not touch the directory again.
    EXPECT_EQ(channel.getDirection(), Channel::IN);
    EXPECT_EQ(channel.getType(), "voltage");
    EXPECT_EQ(channel.getMaxIndex(), 0);
    // Still the one listing from the constructor, after three queries.
    EXPECT_EQ(dir.calls.size(), 1u);
}

// --- Highest index ------------------------------------------------------------

TEST(ChannelMaxIndex, IsTheNumericMaximumOverTheListingInAnyOrder)
{
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> entries; // listed in this order
        int maxIndex;
    };
    // The index is read from the second piece of a name split at "_", with empty pieces dropped:
    // its closing digits count if something else stands before them. in_voltage007_raw has the
    // piece "voltage007" and gives 7; in_voltage0-voltage1_raw has "voltage0-voltage1" and gives
    // 1. The piece "12" of in_12_raw is digits alone and gives nothing, and in_accel_x3_raw has
    // its digits one piece too late. -1 means that no file gave an index.
    const std::vector<Case> cases = {
        {"two indices and a shared file", "in_voltage",
         {"in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale"}, 1},
        {"shared file only", "in_voltage", {"in_voltage_scale"}, -1},
        {"index 0 only", "in_voltage", {"in_voltage0_raw"}, 0},
        {"2, 10, 0", "in_voltage", {"in_voltage2_raw", "in_voltage10_raw", "in_voltage0_raw"}, 10},
        {"10, 2, 0", "in_voltage", {"in_voltage10_raw", "in_voltage2_raw", "in_voltage0_raw"}, 10},
        {"0, 2, 10", "in_voltage", {"in_voltage0_raw", "in_voltage2_raw", "in_voltage10_raw"}, 10},
        {"9 after 10", "in_voltage", {"in_voltage10_raw", "in_voltage9_raw"}, 10},
        {"shared files around the indexed one", "in_voltage",
         {"in_voltage_scale", "in_voltage3_raw", "in_voltage_offset"}, 3},
        {"leading zeros", "in_voltage", {"in_voltage007_raw"}, 7},
        {"differential pair", "in_voltage0-voltage", {"in_voltage0-voltage1_raw"}, 1},
        {"differential pair counted by the prefix channel", "in_voltage",
         {"in_voltage0_raw", "in_voltage0-voltage1_raw"}, 1},
        {"second piece of digits only", "in_12", {"in_12_raw"}, -1},
        {"index from the second piece only", "in_temp_ambient", {"in_temp_ambient0_input"}, -1},
        {"index in the third piece ignored", "in_accel", {"in_accel_x3_raw", "in_accel_y_raw"}, -1},
        {"beyond 2147483647 passed over", "in_voltage",
         {"in_voltage2147483648_raw", "in_voltage3_raw", "in_voltage99999999999_raw"}, 3},
        {"2147483647 counts", "in_voltage", {"in_voltage1_raw", "in_voltage2147483647_raw"},
         2147483647},
        {"fewer than two pieces", "in", {"info"}, -1},
        {"fewer than two pieces among indexed ones", "in", {"info", "in_voltage4_raw", "in"}, 4},
        {"fewer than two pieces, out", "out", {"output"}, -1},
        {"empty pieces dropped", "in_", {"in__voltage5_raw"}, 5},
        {"other channels are not listed", "in_voltage",
         {"out_voltage9_raw", "in_voltage1_raw", "in_current7_raw"}, 1},
        {"the channel's own bare name", "in_voltage", {"in_voltage"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hands out the entries in the order written, so the permutations of 0, 2 and 10 show that
        // the maximum does not depend on position. Comparing digits as text would put 9 above 10.
        FakeDir dir(c.entries);
        EXPECT_EQ(Channel(dir, c.name).getMaxIndex(), c.maxIndex);
    }
}

// Repeats the main cases on the file system, where the listing order is up to the system and need
// not match the order of creation.
TEST(ChannelMaxIndex, OverRealDirectories)
{
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> files; // created in this order
        int maxIndex;
    };
    const std::vector<Case> cases = {
        {"2, 10, 0", "in_voltage", {"in_voltage2_raw", "in_voltage10_raw", "in_voltage0_raw"}, 10},
        {"differential pair", "in_voltage0-voltage", {"in_voltage0-voltage1_raw", "in_voltage0_raw"}, 1},
        {"second piece of digits only", "in_12", {"in_12_raw"}, -1},
        {"index from the second piece only", "in_temp_ambient", {"in_temp_ambient0_input"}, -1},
        {"beyond 2147483647 passed over", "in_voltage",
         {"in_voltage2147483648_raw", "in_voltage4_raw"}, 4},
        {"fewer than two pieces", "in", {"info", "name"}, -1},
        {"shared file only", "in_voltage", {"in_voltage_scale", "name"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        // The contents do not matter here: the highest index comes from the names alone.
        for (const std::string& file : c.files)
            tree.file(file, "0\n");
        // Every case also gets a file and a subdirectory whose names do not start with the channel
        // name; they must not change the result.
        tree.file("name", "adc\n").dir("scan_elements");
        SysfsDir dir(tree.root());
        EXPECT_EQ(Channel(dir, c.name).getMaxIndex(), c.maxIndex);
    }
}

// The number is fixed when the object is built. Code that loops up to getMaxIndex() can therefore
// meet indices whose files have gone, and can miss newer ones.
TEST(ChannelMaxIndex, IsASnapshotOfConstructionTime)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "0\n").file("in_voltage1_raw", "0\n");
    SysfsDir dir(tree.root());
    const Channel channel(dir, "in_voltage");
    ASSERT_EQ(channel.getMaxIndex(), 1);

    tree.file("in_voltage5_raw", "0\n");
    EXPECT_EQ(channel.getMaxIndex(), 1);
    // A new object over the same directory sees index 5, so the old value of 1 is kept by the
    // channel and not by the directory object.
    EXPECT_EQ(Channel(dir, "in_voltage").getMaxIndex(), 5);

    // Removal is tried as well as addition: with just index 0 left on disk, the channel still
    // answers 1.
    std::filesystem::remove(tree.path("in_voltage1_raw"));
    std::filesystem::remove(tree.path("in_voltage5_raw"));
    EXPECT_EQ(channel.getMaxIndex(), 1);
}

// Copying a channel copies its name and highest index but shares the directory object, which
// therefore has to outlive the copies too.
TEST(ChannelCopy, RefersToTheSameDirectory)
{
    FakeDir dir;
    dir.with("in_voltage0_raw", "3");
    const Channel original(dir, "in_voltage");
    Channel copy = original;
    EXPECT_EQ(copy.getType(), "voltage");
    EXPECT_EQ(copy.getMaxIndex(), 0);
    EXPECT_EQ(copy.get<int>(0, "raw"), 3);
    // The read through the copy is recorded in the original directory object, which would not
    // happen if the copy had a directory of its own.
    EXPECT_EQ(dir.calls.back(), "readValue in_voltage0_raw");
}

// --- Attribute names ----------------------------------------------------------

TEST(ComposeAttributeName, ChannelIndexAndWords)
{
    struct Case {
        std::string channel;
        int index;
        // At least one is needed in this table: the switch below treats every count other than one
        // and two as three.
        std::vector<std::string> words; // up to three
        std::string fileName;
    };
    // The rule is plain joining: the channel name, the index unless it is exactly -1, then "_" and
    // the word for each word. So -2 is written out as in_voltage-2_raw, an empty word still adds
    // its "_", and "/" inside a word stays as it is. The smallest int is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit an int.
    const std::vector<Case> cases = {
        {"in_voltage", 0, {"raw"}, "in_voltage0_raw"},
        {"in_voltage", 1, {"raw"}, "in_voltage1_raw"},
        {"in_voltage", -1, {"scale"}, "in_voltage_scale"},
        {"in_voltage", 0, {"raw", "available"}, "in_voltage0_raw_available"},
        {"in_voltage", -1, {"scale", "available"}, "in_voltage_scale_available"},
        {"in_accel", -1, {"x", "raw"}, "in_accel_x_raw"},
        {"in_accel", 12, {"x", "raw"}, "in_accel12_x_raw"},
        {"in_voltage", -1, {"sampling", "frequency", "available"},
         "in_voltage_sampling_frequency_available"},
        {"out_altvoltage", 0, {"frequency"}, "out_altvoltage0_frequency"},
        {"in_voltage", -2, {"raw"}, "in_voltage-2_raw"},
        {"in_voltage", 0, {""}, "in_voltage0_"},
        {"in_voltage", 10, {"raw"}, "in_voltage10_raw"},
        {"in_voltage", 2147483647, {"raw"}, "in_voltage2147483647_raw"},
        {"in_voltage", -2147483647 - 1, {"raw"}, "in_voltage-2147483648_raw"},
        {"in_voltage", -1, {"", ""}, "in_voltage__"},
        {"in_voltage", 0, {"a_b", "c/d"}, "in_voltage0_a_b_c/d"},
        {"", 3, {"x"}, "3_x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string name;
        // The length of a braced list is fixed in the source, so each number of words needs a call
        // of its own.
        switch (c.words.size()) {
        case 1:
            name = iio::composeAttributeName(c.channel, c.index, {c.words[0]});
            break;
        case 2:
            name = iio::composeAttributeName(c.channel, c.index, {c.words[0], c.words[1]});
            break;
        default:
            name = iio::composeAttributeName(c.channel, c.index, {c.words[0], c.words[1], c.words[2]});
            break;
        }
        EXPECT_EQ(name, c.fileName);
    }
    // No words at all: the channel name and the index alone.
    EXPECT_EQ(iio::composeAttributeName("in_voltage", 4, {}), "in_voltage4");
    // Neither an index nor words leaves the channel name unchanged, without a trailing "_".
    EXPECT_EQ(iio::composeAttributeName("in_voltage", -1, {}), "in_voltage");
}
