// SPDX-License-Identifier: MIT
#include <iio/Buffer.hpp>

#include "buffer/BufferTree.hpp"
#include "support/SystemErrors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using iio::Buffer;
using iio::ScanElement;
using iio::test::BufferLayout;
using iio::test::BufferTree;
using iio::test::expectError;
using iio::test::expectSystemError;

// Checks Buffer against device directories built as temporary file trees. The parameterized tests
// run the same expectations over two layouts, the numbered directory and the older pair of buffer/
// and scan_elements/. The other tests cover how a directory is chosen, which scale or offset file
// applies, the exact error text and code of failures, the attached trigger and the device node.
// Each test builds its tree first, then constructs a Buffer on it and compares what the object
// returns or what its setters left in the files.
class BufferLayouts : public ::testing::TestWithParam<BufferLayout> {};

TEST_P(BufferLayouts, ListsTheElementsWithTypesScalesAndStates)
{
    BufferTree fixture(GetParam());
    // Switches on one element, so that the expected states are not all the same and a flag taken
    // from the wrong element shows up.
    fixture.element("current3", "_en", "1\n");
    const Buffer buffer(fixture.device);
    EXPECT_EQ(buffer.getPath(), fixture.device + "/" + fixture.controlDir);
    EXPECT_EQ(buffer.getElementsPath(), fixture.device + "/" + fixture.elementsDir);
    EXPECT_EQ(buffer.getDevicePath(), fixture.device);
    EXPECT_EQ(buffer.getIndex(), 0U);

    const std::vector<ScanElement> elements = buffer.getElements();
    struct Expected {
        const char* name;
        unsigned int index;
        bool enabled;
        const char* type;
        double scale;
    };
    // The rows stand in index order and their scales all differ, so a scale given to the wrong
    // element fails the comparison.
    const Expected expected[] = {{"voltage0", 0, false, "le:u16/16>>0", 0.0025},
                                 {"voltage1", 1, false, "le:u16/16>>0", 1.25},
                                 {"power2", 2, false, "le:u16/16>>0", 6.25},
                                 {"current3", 3, true, "le:u16/16>>0", 0.25},
                                 {"timestamp", 4, false, "le:s64/64>>0", 1.0}};
    // This must be an assertion that ends the test: the loop runs to elements.size() and would
    // index past the end of expected if more elements came back.
    ASSERT_EQ(elements.size(), std::size(expected));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(elements[i].name, expected[i].name); // in index order, whatever the directory order
        EXPECT_EQ(elements[i].fileStem, std::string("in_") + expected[i].name);
        EXPECT_EQ(elements[i].index, expected[i].index);
        EXPECT_EQ(elements[i].enabled, expected[i].enabled);
        EXPECT_EQ(elements[i].type.toString(), expected[i].type);
        EXPECT_EQ(elements[i].scale, expected[i].scale);
        EXPECT_EQ(elements[i].offset, 0.0);
    }
}

TEST_P(BufferLayouts, ReadsAndWritesTheControlFiles)
{
    BufferTree fixture(GetParam());
    fixture.control("data_available", "17\n");
    const Buffer buffer(fixture.device);
    EXPECT_EQ(buffer.getLength(), 128UL);
    EXPECT_EQ(buffer.getWatermark(), 1UL);
    EXPECT_EQ(buffer.getDataAvailable(), 17UL);
    EXPECT_FALSE(buffer.isEnabled());
    // The new values differ from the 128 and 1 read above, so finding them in the files proves
    // that the setters wrote.
    buffer.setLength(4096);
    buffer.setWatermark(64);
    buffer.setEnabled(true);
    EXPECT_EQ(fixture.controlValue("length"), "4096");
    EXPECT_EQ(fixture.controlValue("watermark"), "64");
    EXPECT_EQ(fixture.controlValue("enable"), "1");
    // The same object reported false before the write, so this fails if the state were remembered
    // from construction instead of read again.
    EXPECT_TRUE(buffer.isEnabled());
    // Elements come in index order, so position 1 is voltage1, whose enable file is read back
    // next.
    buffer.setElementEnabled(buffer.getElements()[1], true);
    EXPECT_EQ(fixture.enabled("voltage1"), "1");
}

INSTANTIATE_TEST_SUITE_P(Buffer, BufferLayouts, ::testing::Values(BufferLayout::numbered, BufferLayout::older),
                         [](const auto& info) {
                             // The returned text becomes part of the test name, which GoogleTest
                             // requires to be unique and made of letters, digits and underscores.
                             return info.param == BufferLayout::numbered ? std::string("BufferN")
                                                                         : std::string("ScanElements");
                         });

TEST(Buffer, PrefersTheNumberedDirectoryAndFindsOthersByIndex)
{
    // The older layout is the starting point, so that buffer1/ is found by its index beside it,
    // and buffer0/ can be added later to take precedence.
    BufferTree fixture(BufferLayout::older);
    fixture.file("buffer1/in_voltage0_index", "0\n");
    fixture.file("buffer1/in_voltage0_type", "be:s14/16>>2\n");
    fixture.file("buffer1/in_voltage0_en", "1\n");
    const Buffer second(fixture.device, 1);
    EXPECT_EQ(second.getPath(), fixture.device + "/buffer1");
    // Exactly one element shows that those of the older scan_elements/ are not mixed into
    // buffer1/.
    ASSERT_EQ(second.getElements().size(), 1U);
    EXPECT_EQ(second.getElements()[0].type.toString(), "be:s14/16>>2");
    // With buffer0/ present, buffer/ and scan_elements/ are not looked at.
    fixture.file("buffer0/enable", "0\n");
    EXPECT_EQ(Buffer(fixture.device).getPath(), fixture.device + "/buffer0");
    // The new buffer0/ holds only an enable file, so the list is empty; elements here would mean
    // that scan_elements/ was still being read.
    EXPECT_TRUE(Buffer(fixture.device).getElements().empty());
}

TEST(Buffer, ScaleAndOffsetComeFromTheMostSpecificFile)
{
    struct Case {
        const char* element;    // the element's name
        const char* file;       // the one scale or offset file present
        bool isOffset;
        double scale, offset;   // what the element gets
    };
    // The rows show which names are tried for voltage5: its own in_voltage5_scale, then
    // in_voltage_scale without the number, then in_scale. A differential pair drops both numbers
    // (in_voltage-voltage_scale), and voltage3_supply also drops its suffix. Whichever of the two
    // values has no file keeps its default, scale 1 or offset 0, as in the last row, where a file
    // for current must not affect a voltage.
    const Case cases[] = {
        {"voltage5", "in_voltage5_scale", false, 0.5, 0.0},
        {"voltage5", "in_voltage_scale", false, 0.5, 0.0},
        {"voltage5", "in_scale", false, 0.5, 0.0},
        {"voltage5", "in_voltage_offset", true, 1.0, 0.5},
        {"accel_x", "in_accel_scale", false, 0.5, 0.0},
        {"accel_x", "in_accel_x_scale", false, 0.5, 0.0},
        {"voltage0-voltage1", "in_voltage-voltage_scale", false, 0.5, 0.0},
        {"voltage0-voltage1", "in_voltage0-voltage1_offset", true, 1.0, 0.5},
        {"voltage3_supply", "in_voltage_scale", false, 0.5, 0.0},
        {"temp", "in_temp_offset", true, 1.0, 0.5},
        {"voltage5", "in_current_scale", false, 1.0, 0.0}, // another channel's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.file);
        // A new tree for each row keeps the files of earlier rows from matching, so the one file
        // under test decides the result.
        iio::test::TempTree tree;
        tree.entry("iio:device0", "adc");
        const std::string dir = "bus/iio/devices/iio:device0/";
        tree.file(dir + "buffer0/in_" + std::string(c.element) + "_index", "0\n");
        tree.file(dir + "buffer0/in_" + std::string(c.element) + "_type", "le:s16/16>>0\n");
        tree.file(dir + "buffer0/in_" + std::string(c.element) + "_en", "0\n");
        // The scale or offset file goes into the device directory, while the element's index, type
        // and enable files are in buffer0/.
        tree.file(dir + c.file, "0.500000\n");
        const std::vector<ScanElement> elements = Buffer(tree.entryPath("iio:device0")).getElements();
        ASSERT_EQ(elements.size(), 1U);
        EXPECT_EQ(elements[0].scale, c.scale);
        EXPECT_EQ(elements[0].offset, c.offset);
    }

    // The separate file wins over the shared one; a negative offset.
    BufferTree fixture;
    // The shared scale is 9, yet voltage1 must keep its own 1.25.
    fixture.file("in_voltage_scale", "9\n");
    // The offset names voltage1 alone, so voltage0 stays at 0. The value is a whole number that a
    // double holds exactly, which allows the exact comparison below.
    fixture.file("in_voltage1_offset", "-8388608\n");
    const std::vector<ScanElement> elements = Buffer(fixture.device).getElements();
    EXPECT_EQ(elements[1].scale, 1.25);
    EXPECT_EQ(elements[1].offset, -8388608.0);
    EXPECT_EQ(elements[0].offset, 0.0);
}

TEST(BufferErrors, NamesTheFileThatFails)
{
    {
        iio::test::TempTree tree;
        tree.entry("iio:device0", "no-buffer");
        const std::string device = tree.entryPath("iio:device0");
        // With no layout present, the message names the numbered directory, not the older ones
        // that would also have been accepted.
        expectSystemError([&] { Buffer{device}; }, "Device has no buffer: " + device + "/buffer0", ENOENT);
        tree.dir("bus/iio/devices/iio:device0/buffer");
        tree.dir("bus/iio/devices/iio:device0/scan_elements");
        // The two older directories are enough for construction even when empty.
        EXPECT_NO_THROW(Buffer{device});
        // The older layout serves index 0 only; asking for index 1 still fails and names buffer1.
        expectSystemError([&] { Buffer(device, 1); }, "Device has no buffer: " + device + "/buffer1", ENOENT);
    }
    {
        BufferTree fixture;
        // The type lacks its ">>" shift part, which the valid types in these tests all have.
        fixture.element("power2", "_type", "le:u16/16\n");
        expectError<std::invalid_argument>([&] { Buffer(fixture.device).getElements(); },
                                           "Unable to parse scan type: " + fixture.device + "/buffer0/in_power2_type");
    }
    {
        BufferTree fixture;
        fixture.element("power2", "_index", "two\n");
        expectError<std::invalid_argument>([&] { Buffer(fixture.device).getElements(); },
                                           "Unable to parse number in: " + fixture.device + "/buffer0/in_power2_index");
    }
    {
        BufferTree fixture;
        // An exponent is refused here although std::stod would accept it, so the scale reader is
        // stricter than the plain conversion.
        fixture.file("in_current3_scale", "1e-3\n");
        expectError<std::invalid_argument>([&] { Buffer(fixture.device).getElements(); },
                                           "Unable to parse number in: " + fixture.device + "/in_current3_scale");
    }
    {
        BufferTree fixture;
        // An index file alone is enough to announce an element, so its missing enable file is an
        // error and not a reason to skip it.
        fixture.tree.file("bus/iio/devices/iio:device3/buffer0/in_extra_index", "9\n");
        expectSystemError([&] { Buffer(fixture.device).getElements(); },
                          "Unable to open file: " + fixture.device + "/buffer0/in_extra_en", ENOENT);
    }
    {
        BufferTree fixture;
        // A directory stands in for a file whose read fails with an error.
        std::filesystem::remove(fixture.tree.path("bus/iio/devices/iio:device3/buffer0/length"));
        // Opening a directory read-only succeeds and read(2) then fails with EISDIR, which
        // exercises the read error apart from the open error.
        fixture.tree.dir("bus/iio/devices/iio:device3/buffer0/length");
        expectSystemError([&] { Buffer(fixture.device).getLength(); },
                          "Unable to read from: " + fixture.device + "/buffer0/length", EISDIR);
    }
}

TEST(BufferTrigger, ReadsEmptyAsNoneAndChecksWhatIsAttached)
{
    BufferTree fixture;
    const Buffer buffer(fixture.device);
    EXPECT_EQ(buffer.getTrigger(), ""); // sysfs gives zero bytes when none is attached
    buffer.setTrigger("ads1015-dev0");
    EXPECT_EQ(fixture.read("trigger/current_trigger"), "ads1015-dev0");
    EXPECT_EQ(buffer.getTrigger(), "ads1015-dev0");
    // An empty name is sent as a lone newline, because a write of zero bytes would carry nothing
    // to the driver. Reading that newline back gives an empty line, so both forms of "none" look
    // the same to the caller.
    buffer.setTrigger("");
    EXPECT_EQ(fixture.read("trigger/current_trigger"), "\n"); // what reaches the driver
    EXPECT_EQ(buffer.getTrigger(), "");

    iio::test::TempTree tree;
    tree.entry("iio:device0", "no-trigger");
    tree.dir("bus/iio/devices/iio:device0/buffer0");
    // Construction succeeds without a trigger directory; only the trigger calls report that it is
    // missing.
    const Buffer untriggered(tree.entryPath("iio:device0"));
    const std::string file = tree.entryPath("iio:device0") + "/trigger/current_trigger";
    expectSystemError([&] { untriggered.getTrigger(); }, "Unable to open file: " + file, ENOENT);
    // Writing fails with ENOENT as well, since the directory that would hold the file does not
    // exist.
    expectSystemError([&] { untriggered.setTrigger("t"); }, "Unable to open file: " + file, ENOENT);
}

TEST(BufferNode, IsTheDevicesCharacterDevice)
{
    BufferTree fixture;
    // No such node on this machine: the conventional name, whose opening
    // then reports it missing.
    EXPECT_EQ(Buffer(fixture.device).findNode(), "/dev/iio:device3");
    // A trailing slash must not leave an empty device name.
    EXPECT_EQ(Buffer(fixture.device + "/").findNode(), "/dev/iio:device3");
    // The dev attribute normally holds "major:minor"; text that does not parse leads to the
    // conventional name, not to an exception.
    fixture.file("dev", "garbage\n");
    EXPECT_EQ(Buffer(fixture.device).findNode(), "/dev/iio:device3");
}

} // namespace
