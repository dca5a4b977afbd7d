// SPDX-License-Identifier: MIT
// A channel's own files (getAttributes, getIndices, getName) and its
// converted value (getConverted), on layouts that real drivers create.
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"
#include "support/FakeDir.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

using iio::Channel;
using iio::SysfsDir;
using iio::test::expectSystemError;
using iio::test::FakeDir;
using iio::test::TempTree;

namespace {

// Turns one attribute into a line of text, so that a whole listing can be compared as strings. The
// file in_temp0_thermistor_raw becomes "in_temp0_thermistor_raw 0 [thermistor] [raw]"; a file
// without an index shows -1 in that place.
std::string describe(const Channel::Attribute& attribute)
{
    std::string text = attribute.file + " " + std::to_string(attribute.index);
    // The brackets keep an empty word visible: in_voltage0__raw gives "[] [raw]", which plain
    // joining with spaces would blur.
    for (const std::string& word : attribute.words)
        text += " [" + word + "]";
    return text;
}

// A subclass that changes nothing: the library treats it as a caller's own
// directory class and goes through its virtual members.
class ForwardingDir : public SysfsDir {
public:
    using SysfsDir::SysfsDir;
};

// Keeps the order of getAttributes(), so comparing the result with a case's list checks the
// listing order as well as the contents.
std::vector<std::string> describeAll(const Channel& channel)
{
    std::vector<std::string> lines;
    for (const Channel::Attribute& attribute : channel.getAttributes())
        lines.push_back(describe(attribute));
    return lines;
}

} // namespace

// Each case: a device directory in listing order, one channel of it, what the
// channel lists as its own (file, index, words), its indices and its
// highest index as the constructor counts it.
TEST(ChannelAttributes, ListsTheFilesOfTheChannelWithIndexAndWords)
{
    struct Case {
        const char* layout;
        std::vector<std::string> entries;
        std::string channel;
        std::vector<std::string> attributes;
        std::vector<int> indices;
        // Can be higher than anything in indices. In the ad7173-8 case in_voltage14-voltage15_raw
        // raises it to 15, while getIndices() gives just 2, because the pairs are not files of the
        // channel in_voltage.
        int maxIndex;
    };
    // A file belongs to the channel when an optional index and then "_" with words follow the
    // channel name. For in_voltage, in_voltage0-voltage1_raw drops out because "-" follows the 0;
    // for in_voltage0-voltage the same file has index 1. In the last case in_voltage01_raw is left
    // out, since index 1 composes to in_voltage1_raw, yet the constructor still counts its 01 as a
    // highest index of 1.
    const std::vector<Case> cases = {
        {"ltc2983: a thermistor and a thermocouple, name extensions",
         {"in_temp0_thermistor_raw", "in_temp1_thermocouple_raw", "in_temp0_thermistor_scale",
          "name"},
         "in_temp",
         {"in_temp0_thermistor_raw 0 [thermistor] [raw]",
          "in_temp1_thermocouple_raw 1 [thermocouple] [raw]",
          "in_temp0_thermistor_scale 0 [thermistor] [scale]"},
         {0, 1},
         1},
        {"ad7173-8: one single-ended input beside differential pairs",
         {"in_voltage0-voltage1_raw", "in_voltage2_raw", "in_voltage14-voltage15_raw",
          "in_voltage2_scale", "in_voltage-voltage_scale", "sampling_frequency"},
         "in_voltage",
         {"in_voltage2_raw 2 [raw]", "in_voltage2_scale 2 [scale]"},
         {2},
         15},
        {"ad5592r: inputs 1 and 3, outputs 0 and 2",
         {"out_voltage0_raw", "in_voltage1_raw", "out_voltage2_raw", "in_voltage3_raw",
          "in_voltage_scale", "out_voltage_scale", "in_voltage_scale_available"},
         "in_voltage",
         {"in_voltage1_raw 1 [raw]", "in_voltage3_raw 3 [raw]", "in_voltage_scale -1 [scale]",
          "in_voltage_scale_available -1 [scale] [available]"},
         {1, 3},
         3},
        {"a differential channel takes the second number as its index",
         {"in_voltage0-voltage1_raw", "in_voltage0-voltage1_scale", "in_voltage2-voltage3_raw",
          "in_voltage0_raw"},
         "in_voltage0-voltage",
         {"in_voltage0-voltage1_raw 1 [raw]", "in_voltage0-voltage1_scale 1 [scale]"},
         {1},
         1},
        {"adxl345: modifiers, no index",
         {"in_accel_x_raw", "in_accel_scale", "in_accel_y_calibbias", "in_anglvel_x_raw"},
         "in_accel",
         {"in_accel_x_raw -1 [x] [raw]", "in_accel_scale -1 [scale]",
          "in_accel_y_calibbias -1 [y] [calibbias]"},
         {},
         -1},
        {"channel labels are attributes",
         {"in_voltage0_raw", "in_voltage0_label", "in_voltage1_label"},
         "in_voltage",
         {"in_voltage0_raw 0 [raw]", "in_voltage0_label 0 [label]",
          "in_voltage1_label 1 [label]"},
         {0, 1},
         1},
        {"names that do not compose back are left out, doubled '_' kept",
         {"in_voltage01_raw", "in_voltage0_", "in_voltage99999999999_raw", "in_voltage0__raw",
          "in_voltagex_raw", "in_voltage"},
         "in_voltage",
         {"in_voltage0__raw 0 [] [raw]"},
         {0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Declared before the channel because the channel refers to this object for its later
        // queries and must not outlive it.
        FakeDir dir(c.entries);
        const Channel channel(dir, c.channel);
        EXPECT_EQ(channel.getName(), c.channel);
        EXPECT_EQ(describeAll(channel), c.attributes);
        // An index appears once however many files carry it: in the ltc2983 case index 0 has a raw
        // and a scale file, and the result is {0, 1}.
        EXPECT_EQ(channel.getIndices(), c.indices);
        EXPECT_EQ(channel.getMaxIndex(), c.maxIndex);
        // Checks that the parts lead back to the file: channel, index and words are joined again
        // and must give the listed name. For in_voltage_scale_available that is "in_voltage", no
        // index, "_scale" and "_available".
        for (const Channel::Attribute& attribute : channel.getAttributes()) {
            std::string composed = c.channel;
            // -1 stands for "no index" and must not be printed, or in_voltage_scale would come
            // back as in_voltage-1_scale.
            if (attribute.index != -1)
                composed += std::to_string(attribute.index);
            for (const std::string& word : attribute.words)
                composed += "_" + word;
            EXPECT_EQ(composed, attribute.file);
        }
    }
}

// getIndices() follows files that appear after construction, unlike getMaxIndex(), which keeps the
// value the constructor found.
TEST(ChannelAttributes, ListsAfreshAtEachCall)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "1\n");
    SysfsDir dir(tree.root());
    const Channel channel(dir, "in_voltage");
    EXPECT_EQ(channel.getIndices(), std::vector<int>({0}));
    tree.file("in_voltage5_raw", "2\n");
    EXPECT_EQ(channel.getIndices(), std::vector<int>({0, 5}));
}

// The thermocouple front end: "raw" alone names no file; the listing tells
// which words do, and the two-word forms reach them.
TEST(ChannelAttributes, TheListedWordsReachTheFiles)
{
    TempTree tree;
    tree.file("in_temp0_thermistor_raw", "1234\n").file("in_temp0_thermistor_scale", "0.5\n");
    SysfsDir dir(tree.root());
    // The constructor accepts "in_temp" because the listing has names that start with it, even
    // though no in_temp0_raw exists; the failure comes with the first read.
    Channel channel(dir, "in_temp");
    expectSystemError([&] { channel.get<int>(0, "raw"); },
                      "Unable to open file: " + tree.root() + "/in_temp0_raw", ENOENT);
    for (const Channel::Attribute& attribute : channel.getAttributes()) {
        // Has to be an ASSERT: it leaves the test before words[0] and words[1] are used on a
        // shorter list.
        ASSERT_EQ(attribute.words.size(), 2U);
        EXPECT_TRUE(channel.exists(attribute.index, attribute.words[0], attribute.words[1]));
    }
    EXPECT_EQ(channel.get<int>(0, "thermistor", "raw"), 1234);
    // The word goes into the names of both files: 1234 from in_temp0_thermistor_raw times 0.5 from
    // in_temp0_thermistor_scale is 617, with no offset file to add anything.
    EXPECT_DOUBLE_EQ(channel.getConverted(0, "thermistor"), 617.0);
}

// --- Converted values ---------------------------------------------------------

TEST(ChannelConverted, FollowsInputThenRawOffsetAndScale)
{
    struct Case {
        const char* rule;
        std::vector<std::pair<std::string, std::string>> files;
        std::string channel;
        // -1 for a channel without an index, as in in_temp_input.
        int index;
        // Empty when the case uses the overload without a word.
        std::string word;
        double expected;
    };
    // The offset is added before the scale is applied, and each of the two is looked up
    // separately, own file first. In the second case (100 + 1) * 2 is 202, where the shared files
    // would give (100 + 7) * 3 = 321. An _input file is taken as it stands: 24500 is not
    // multiplied by the scale of 10.
    const std::vector<Case> cases = {
        {"shared offset and scale",
         {{"in_voltage2_raw", "9437184"}, {"in_voltage_offset", "-8388608"},
          {"in_voltage_scale", "0.000298023"}},
         "in_voltage", 2, "", (9437184.0 - 8388608.0) * 0.000298023},
        {"the index's own over the shared ones",
         {{"in_voltage1_raw", "100"}, {"in_voltage1_scale", "2"}, {"in_voltage_scale", "3"},
          {"in_voltage1_offset", "1"}, {"in_voltage_offset", "7"}},
         "in_voltage", 1, "", 202.0},
        {"no offset: 0; no scale: 1", {{"in_voltage0_raw", "42"}}, "in_voltage", 0, "", 42.0},
        {"_input wins over raw",
         {{"in_temp_input", "24500"}, {"in_temp_raw", "1"}, {"in_temp_scale", "10"}},
         "in_temp", -1, "", 24500.0},
        {"a modifier: own scale with the word, shared without",
         {{"in_accel_x_raw", "-3"}, {"in_accel_scale", "0.0383"}}, "in_accel", -1, "x",
         -3 * 0.0383},
        {"a modifier's own scale",
         {{"in_accel_y_raw", "10"}, {"in_accel_y_scale", "0.5"}, {"in_accel_scale", "9"}},
         "in_accel", -1, "y", 5.0},
        {"a differential pair (ads1015)",
         {{"in_voltage0-voltage1_raw", "-1000"}, {"in_voltage0-voltage1_scale", "3.0"}},
         "in_voltage0-voltage", 1, "", -3000.0},
        {"ad5592r temperature: per-index offset and scale",
         {{"in_temp8_raw", "819"}, {"in_temp8_offset", "-753"}, {"in_temp8_scale", "376.78975"}},
         "in_temp", 8, "", 66 * 376.78975},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TempTree tree;
        for (const auto& file : c.files)
            tree.file(file.first, file.second + "\n");
        // The library's own directory takes a shorter road than a subclass
        // through getFilePath(); both give the same.
        SysfsDir own(tree.root());
        // Exercises the road through the virtual members; a change made to one road alone shows up
        // here as a difference between two runs of the same case.
        ForwardingDir forwarding(tree.root());
        // The cast gives both list elements the type SysfsDir*; without it the braced list has two
        // pointer types and the loop does not compile.
        for (SysfsDir* dir : {&own, static_cast<SysfsDir*>(&forwarding)}) {
            Channel channel(*dir, c.channel);
            // An empty word selects the other overload instead of being passed on, since an empty
            // word still adds its own "_" to a composed name.
            const double value = c.word.empty() ? channel.getConverted(c.index)
                                                : channel.getConverted(c.index, c.word);
            EXPECT_DOUBLE_EQ(value, c.expected);
        }
    }
}

// Each index has its own kind of fault. Index 0 meets a shared scale that is not a number, 1 has
// no files, 2 has a scale that links to itself, and 3 has an offset that is a directory.
TEST(ChannelConverted, FailuresNameTheFile)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "12\n").file("in_voltage_scale", "fast\n");
    tree.file("in_voltage2_raw", "1\n").symlink("in_voltage2_scale", "in_voltage2_scale");
    // Creating a file below in_voltage3_offset makes that name a directory, which can be found but
    // not read as a file, hence EISDIR.
    tree.file("in_voltage3_raw", "1\n").file("in_voltage3_offset/x", "");
    SysfsDir own(tree.root());
    ForwardingDir forwarding(tree.root());
    for (SysfsDir* dir : {&own, static_cast<SysfsDir*>(&forwarding)}) {
        Channel channel(*dir, "in_voltage");
        // Neither in_voltage1_input nor in_voltage1_raw: the raw file is named.
        expectSystemError([&] { channel.getConverted(1); },
                          "Unable to open file: " + tree.root() + "/in_voltage1_raw", ENOENT);
        // The raw value 12 is fine; the shared scale "fast" is what cannot be parsed. Indices 2
        // and 3 could fall back on the same file, but their own errors come first.
        EXPECT_THROW(channel.getConverted(0), std::invalid_argument);
        // A scale that cannot be examined (a link to itself) is an error, not 1.
        expectSystemError([&] { channel.getConverted(2); },
                          "File does not exist: " + tree.root() + "/in_voltage2_scale", ELOOP);
        // An offset that exists but cannot be read is an error too.
        expectSystemError([&] { channel.getConverted(3); },
                          "Unable to read from: " + tree.root() + "/in_voltage3_offset", EISDIR);
    }
}

// A scale that cannot be examined is an error, never a silent 1.
TEST(ChannelConverted, AnExistenceTestThatFailsOtherwiseThanMissingPasses)
{
    // Refuses the path of one file and leaves the rest to FakeDir. The error is EACCES, not
    // ENOENT, so it must not be taken for a missing file.
    class GuardedDir : public FakeDir {
    public:
        using FakeDir::FakeDir;
        std::string getFilePath(const std::string& name) override
        {
            if (name == "in_voltage0_scale")
                throw std::system_error(EACCES, std::generic_category(),
                                        "File does not exist: /fake/" + name);
            return FakeDir::getFilePath(name);
        }
    };
    // No _input, no offset and an unreachable scale: a lookup that treated each failure as absence
    // would return 5 here instead of throwing.
    GuardedDir dir({"in_voltage0_raw"});
    dir.with("in_voltage0_raw", "5");
    Channel channel(dir, "in_voltage");
    expectSystemError([&] { channel.getConverted(0); },
                      "File does not exist: /fake/in_voltage0_scale", EACCES);
}
