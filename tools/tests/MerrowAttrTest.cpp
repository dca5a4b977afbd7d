// SPDX-License-Identifier: MIT
// merrow-attr run as a separate process: reads on the sample tree, writes,
// device selection by name, label and entry, and its errors and exit status.
#include "RunTool.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using iio::test::TempTree;
using merrow::tooltest::Result;

// Puts --root in front of the words, so the device, channel and attribute keep their positions
// after it. The list is taken by value, and the insertion leaves the caller's words alone.
Result attr(const std::string& root, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--root", root});
    return merrow::tooltest::runTool(MERROW_ATTR, args);
}

// The value is given without the newline that the tool prints after it; the test adds it.
struct ReadCase {
    std::vector<std::string> words;
    std::string value;
};

TEST(MerrowAttr, ReadsEachFormOfAddressOnTheSampleTree)
{
    // A channel word without a direction is completed from the files that exist: voltage0 of
    // ad7124-4 reads in_voltage0_raw, while voltage3 of ad5686, which has outputs only, reads
    // out_voltage3_raw. With two words there is no channel and the second is the file name itself.
    const std::vector<ReadCase> cases = {
        {{"ad7124-4", "voltage0", "raw"}, "8388608"},               // type and index
        {{"ad7124-4", "in_voltage2", "raw"}, "9437184"},            // with the direction
        {{"ad7124-4", "voltage", "scale"}, "0.000298023"},          // a shared file
        {{"ad7124-4", "voltage", "scale_available"}, "0.000298023 0.000149011 0.000074505 0.000037252 "
                                                     "0.000018626 0.000009313 0.000004656 0.000002328"},
        {{"ad7124-4", "voltage0-voltage1", "raw"}, "8388096"},      // a differential pair
        {{"adxl345", "accel_x", "raw"}, "-3"},                      // a modifier
        {{"adxl345", "accel", "sampling_frequency"}, "100.000000"},
        {{"ad5686", "voltage3", "raw"}, "16384"},                   // an output channel
        {{"ad5686", "out_voltage1", "powerdown_mode"}, "1kohm_to_gnd"},
        {{"ad7124-4", "sampling_frequency"}, "19200"},              // a device file
        {{"ad7124-4", "in_voltage1_raw"}, "8389120"},               // any file by its name
        {{"iio:device1", "accel_z", "raw"}, "261"},                 // the entry
        {{"sysfstrig0", "name"}, "sysfstrig0"},                     // a trigger by name
        {{"trigger0", "name"}, "sysfstrig0"},                       // and by entry
    };
    // The messages use words[1], so a case needs at least a device and one more word.
    for (const ReadCase& c : cases) {
        const Result result = attr(MERROW_SAMPLE_ROOT, c.words);
        EXPECT_EQ(result.status, 0) << c.words[1] << ": " << result.err;
        EXPECT_EQ(result.out, c.value + "\n") << c.words[1];
        EXPECT_EQ(result.err, "") << c.words[1];
    }
}

// A small tree to write into: two identical ADCs told apart by their labels,
// and a DAC with output and input files of the same channel.
class MerrowAttrWrites : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a value written by one test is not
    // seen by the next.
    void SetUp() override
    {
        tree.entry("iio:device0", "adc").attr("iio:device0", "label", "left\n");
        tree.attr("iio:device0", "in_voltage0_raw", "100\n").attr("iio:device0", "sampling_frequency", "10\n");
        tree.entry("iio:device1", "adc").attr("iio:device1", "label", "right\n");
        // The two ADCs hold different values, 100 and 200, so the output of a read tells which of
        // them was chosen.
        tree.attr("iio:device1", "in_voltage0_raw", "200\n");
        tree.entry("iio:device2", "dac").attr("iio:device2", "out_voltage0_raw", "0\n");
        tree.attr("iio:device2", "in_voltage0_raw", "7\n").attr("iio:device2", "out_voltage0_calibbias", "0\n");
        tree.entry("trigger0", "tick").attr("trigger0", "trigger_now", "0\n");
    }
    Result run(const std::vector<std::string>& words) { return attr(tree.root(), words); }
    TempTree tree;
};

TEST_F(MerrowAttrWrites, ChannelWritePrintsWhatTheFileThenHolds)
{
    const Result result = run({"dac", "out_voltage0", "raw", "4095"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "4095\n");
    // The file holds exactly the word from the command line. The newline in the output comes from
    // the tool, not from the file.
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device2/out_voltage0_raw"), "4095");
}

TEST_F(MerrowAttrWrites, NegativeValueIsAValueNotAnOption)
{
    // In the place of the value, -3 is taken as a number although it begins with a dash. After --
    // the same holds for -x, which would otherwise look like an option.
    const Result result = run({"dac", "out_voltage0", "calibbias", "-3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "-3\n");
    const Result afterDashes = run({"dac", "out_voltage0", "calibbias", "--", "-x"});
    EXPECT_EQ(afterDashes.status, 0) << afterDashes.err;
    EXPECT_EQ(afterDashes.out, "-x\n");
}

TEST_F(MerrowAttrWrites, ThreeWordsWriteADeviceFileWhenNoChannelFileMatches)
{
    // Three words can mean a read of DEVICE CHANNEL ATTRIBUTE or a write of DEVICE ATTRIBUTE
    // VALUE. No channel file such as in_sampling_frequency_20 exists here, so the words are taken
    // as a write of 20 to sampling_frequency.
    const Result result = run({"left", "sampling_frequency", "20"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "20\n");
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/sampling_frequency"), "20");
    // The same rule holds for a trigger entry, found by its name.
    EXPECT_EQ(run({"tick", "trigger_now", "1"}).out, "1\n");
}

TEST_F(MerrowAttrWrites, WriteGoesOnlyToAFileThatExists)
{
    // One case names a missing channel file with four words, the other a missing device file with
    // three.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"dac", "out_voltage1", "raw", "5"}, {"left", "no_such_file", "5"}}) {
        const Result result = run(words);
        EXPECT_EQ(result.status, 1) << words[1];
        // The first word decides which entry the message must name: dac is iio:device2 and left is
        // iio:device0. Only the path up to the entry is compared here.
        EXPECT_NE(result.err.find("merrow-attr: File does not exist: " + tree.entryPath(words[0] == "dac" ? "iio:device2" : "iio:device0") + "/"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out, "");
    }
    // A failed write must not create the file it was meant for. The last name is what the three
    // words would give if no_such_file were read as a channel and 5 as its attribute.
    EXPECT_FALSE(tree.exists("bus/iio/devices/iio:device2/out_voltage1_raw"));
    EXPECT_FALSE(tree.exists("bus/iio/devices/iio:device0/no_such_file"));
    EXPECT_FALSE(tree.exists("bus/iio/devices/iio:device0/in_no_such_file_5"));
}

TEST_F(MerrowAttrWrites, DeviceByLabelEntryOrUniqueName)
{
    // Both ADCs are named adc, so one of them is reached by its label or its entry. The DAC's name
    // occurs once and is enough by itself.
    EXPECT_EQ(run({"left", "voltage0", "raw"}).out, "100\n");
    EXPECT_EQ(run({"right", "voltage0", "raw"}).out, "200\n");
    EXPECT_EQ(run({"iio:device1", "voltage0", "raw"}).out, "200\n");
    EXPECT_EQ(run({"dac", "out_voltage0", "raw"}).out, "0\n");
}

TEST_F(MerrowAttrWrites, SeveralDevicesOfOneNameAreAnErrorNamingThem)
{
    // The name adc fits two devices. The tool must refuse before it writes, so both files are read
    // back afterwards and still hold their first contents, newline included.
    const Result result = run({"adc", "voltage0", "raw", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(tree.entryPath("iio:device0")), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(tree.entryPath("iio:device1")), std::string::npos) << result.err;
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_raw"), "100\n");
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device1/in_voltage0_raw"), "200\n");
}

TEST_F(MerrowAttrWrites, InAndOutFilesOfOneChannelNeedTheDirection)
{
    // Without a direction, voltage0 fits both in_voltage0_raw and out_voltage0_raw of the DAC. The
    // message names both files, and adding in_ or out_ to the channel settles which one is read.
    const Result result = run({"dac", "voltage0", "raw"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("in_voltage0_raw"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("out_voltage0_raw"), std::string::npos) << result.err;
    EXPECT_EQ(run({"dac", "in_voltage0", "raw"}).out, "7\n");
    EXPECT_EQ(run({"dac", "out_voltage0", "raw"}).out, "0\n");
}

TEST_F(MerrowAttrWrites, AnEntryThatCannotBeBuiltIsPassedOverInTheSearch)
{
    // The search for the label right goes over the entries of the directory and meets this one
    // too. It must not end the search, but asking for the same entry directly reports its missing
    // name file.
    tree.dir("bus/iio/devices/iio:device3"); // no name file
    const Result result = run({"right", "voltage0", "raw"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "200\n");
    const Result direct = run({"iio:device3", "name"});
    EXPECT_EQ(direct.status, 1);
    EXPECT_NE(direct.err.find(tree.entryPath("iio:device3") + "/name"), std::string::npos) << direct.err;
}

TEST(MerrowAttr, ErrorsAreOneLineNamingTheFile)
{
    const std::string devices = std::string(MERROW_SAMPLE_ROOT) + "/bus/iio/devices";
    // The path in the message depends on how far the lookup came: a missing attribute or channel
    // gives the file that was sought, with in_ when no direction was given, and an unknown name
    // gives the directory that was searched.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"ad7124-4", "no_such_attribute"}, devices + "/iio:device0/no_such_attribute"},
        {{"ad7124-4", "voltage9", "raw"}, devices + "/iio:device0/in_voltage9_raw"},
        {{"no-such-device", "name"}, devices},
        {{"iio:device9", "name"}, devices + "/iio:device9/name"},
    };
    for (const auto& [words, file] : cases) {
        const Result result = attr(MERROW_SAMPLE_ROOT, words);
        EXPECT_EQ(result.status, 1) << file;
        EXPECT_EQ(result.out, "");
        // rfind with position 0 matches at the very start only, so this is a test for the prefix.
        EXPECT_EQ(result.err.rfind("merrow-attr: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(file), std::string::npos) << result.err;
        // The first newline is also the last character, so the message is one line. For an empty
        // text both sides would equal npos, which is why the prefix check before it matters.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
}

TEST(MerrowAttr, BadUsageExitsWithTwo)
{
    // The tool takes two to four words, so one word and five words are both refused. The last two
    // cases give --root without a directory and with an empty one.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"ad7124-4"}, {"a", "b", "c", "d", "e"}, {"--bogus", "ad7124-4", "name"}, {"--root"}, {"--root=", "a", "b"},
    };
    for (const std::vector<std::string>& args : cases) {
        // The tool is started directly because attr() would add a --root of its own, and the empty
        // command line could not be tested.
        const Result result = merrow::tooltest::runTool(MERROW_ATTR, args);
        EXPECT_EQ(result.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("Try 'merrow-attr --help'"), std::string::npos) << result.err;
    }
    const Result help = merrow::tooltest::runTool(MERROW_ATTR, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: merrow-attr [--root DIR] DEVICE [CHANNEL] ATTRIBUTE [VALUE]\n", 0), 0u);
}

} // namespace
