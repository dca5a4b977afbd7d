// SPDX-License-Identifier: MIT
// A device's own files: attributes outside the channels, the label, the
// current trigger; the lookup by type and direction; Discovery by label.
#include <iio/Device.hpp>
#include <iio/Discovery.hpp>

#include "support/FakeDir.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using iio::Channel;
using iio::Device;
using iio::Discovery;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::FakeDir;
using iio::test::TempTree;

// Checks what Device and Discovery give back over two kinds of directory: a TempTree of real
// files, where file types, contents or errno decide the outcome, and a FakeDir, which lists given
// names and logs its calls, where listing order or the calls themselves matter. Files and fakes
// are prepared first, because constructing a Device already reads its name. Failures are compared
// by exception type and full message, system errors by errno as well. Lists from a real directory
// are sorted on both sides before comparing, since its listing order is not fixed.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// --- Lookup by type and direction --------------------------------------------

// ad5592r: the same type in both directions. Whatever comes first in the
// directory, the direction picks the channel.
TEST(DeviceChannelByDirection, FindsTheChannelOfTheDirectionInEitherOrder)
{
    // Both listings hold the same four files with the directions swapped. A lookup that ignored
    // the direction and took the first voltage channel would pass with one order and fail with the
    // other.
    const std::vector<std::vector<std::string>> orders = {
        {"in_voltage1_raw", "out_voltage0_raw", "in_voltage_scale", "out_voltage_scale"},
        {"out_voltage0_raw", "in_voltage1_raw", "out_voltage_scale", "in_voltage_scale"},
    };
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.front());
        auto dir = std::make_unique<FakeDir>(order);
        // The name has to be in place before the Device is built: its constructor reads it and
        // throws when it cannot.
        dir->with("name", "ad5592r");
        Device device(std::move(dir), Device::DEVICE, 0);
        // The index is not part of the channel's name: in_voltage1_raw and in_voltage_scale both
        // belong to in_voltage.
        EXPECT_EQ(device.getChannel("voltage", Channel::IN).getName(), "in_voltage");
        EXPECT_EQ(device.getChannel("voltage", Channel::OUT).getName(), "out_voltage");
        EXPECT_TRUE(device.hasChannel("voltage", Channel::OUT));
        EXPECT_FALSE(device.hasChannel("current", Channel::OUT));
        EXPECT_FALSE(device.hasChannel("current", Channel::IN));
        // With a direction given, the message carries the prefixed name, here out_current. The
        // lookup by type alone reports the bare type instead.
        expectError<std::logic_error>([&] { device.getChannel("current", Channel::OUT); },
                                      "No channel named out_current");
        expectError<std::logic_error>([&] { device.getChannel("temp", Channel::IN); },
                                      "No channel named in_temp");
    }
}

// --- Device attributes -----------------------------------------------------------

TEST(DeviceAttributes, ListsTheRegularFilesOfNoChannel)
{
    TempTree tree;
    const std::string dev = "bus/iio/devices/iio:device0/";
    // Names that begin with in_ or out_ and have a further underscore go to channels, so
    // current_timestamp_clock stays with the device despite its two underscores. Directories are
    // left out, which drops scan_elements and trigger. A link counts by what it leads to:
    // linked_value ends at a regular file and is listed, of_node has no target and is not.
    tree.entry("iio:device0", "ad7124-4")
        .file(dev + "in_voltage0-voltage1_raw", "1\n")
        .file(dev + "in_voltage_scale", "0.5\n")
        .file(dev + "sampling_frequency", "19200\n")
        .file(dev + "sampling_frequency_available", "100 19200\n")
        .file(dev + "current_timestamp_clock", "realtime\n")
        // Shared by a direction, but the grouping gives it the channel in_sampling.
        .file(dev + "in_sampling_frequency", "10\n")
        .file(dev + "dev", "250:0\n")
        .file(dev + "uevent", "MAJOR=250\n")
        .file(dev + "trigger/current_trigger", "")
        .dir(dev + "scan_elements")
        .file(dev + "of_node_target", "x\n")
        .symlink(dev + "linked_value", "of_node_target")
        .symlink(dev + "subsystem", "../../../bus/iio")
        .symlink(dev + "of_node", "/nonexistent/of_node");
    Device device(tree.entryPath("iio:device0"), Device::DEVICE);
    // "name" is expected although no line above adds it by hand: tree.entry writes that file from
    // its second argument.
    EXPECT_EQ(sorted(device.getAttributes()),
              sorted({"name", "sampling_frequency", "sampling_frequency_available",
                      "current_timestamp_clock", "dev", "uevent",
                      "of_node_target", "linked_value"}));
}

// Over a subclass the answer comes from a single listFiles call, with no look at file types, so
// the two dot entries have to be dropped by name. The order of the listing is kept, and "name"
// comes last because with() adds it after the names given to the constructor.
TEST(DeviceAttributes, OverASubclassListsItsNamesWithoutDots)
{
    auto dir = std::make_unique<FakeDir>(std::vector<std::string>{
        ".", "..", "in_voltage0_raw", "sampling_frequency", "out_voltage_scale", "label"});
    // Taken before the move, because dir is null afterwards. The reference stays valid as long as
    // device owns the object.
    FakeDir& fake = *dir;
    dir->with("name", "my-adc");
    Device device(std::move(dir), Device::DEVICE, 0);
    // Drops the calls made during construction, so that the log compared below holds those of
    // getAttributes alone.
    fake.calls.clear();
    EXPECT_EQ(device.getAttributes(),
              std::vector<std::string>({"sampling_frequency", "label", "name"}));
    EXPECT_EQ(fake.calls, std::vector<std::string>({"listFiles *"}));
}

// Reads drop the newline that ends the file, and writes add none: 250 is stored as "250". A double
// is written with six decimals, so 0.5 becomes "0.500000".
TEST(DeviceAttributes, ReadsAndWritesLikeChannelAttributes)
{
    TempTree tree;
    const std::string dev = "bus/iio/devices/iio:device0/";
    tree.entry("iio:device0", "ads1015")
        .file(dev + "sampling_frequency", "1600\n")
        .file(dev + "sampling_frequency_available", "128 250 490 920 1600 2400 3300\n")
        .file(dev + "scale", "3.000000\n")
        .file(dev + "current_timestamp_clock", "realtime\n");
    Device device(tree.entryPath("iio:device0"), Device::DEVICE);
    EXPECT_EQ(device.getAttribute<int>("sampling_frequency"), 1600);
    EXPECT_DOUBLE_EQ(device.getAttribute<double>("scale"), 3.0);
    EXPECT_EQ(device.getAttribute<std::string>("current_timestamp_clock"), "realtime");
    // The name passed is that of the attribute itself; getAvailableValues appends _available to
    // find the file.
    EXPECT_EQ(device.getAvailableValues("sampling_frequency"), "128 250 490 920 1600 2400 3300");
    EXPECT_TRUE(device.hasAttribute("scale"));
    EXPECT_FALSE(device.hasAttribute("integration_time"));

    device.setAttribute("sampling_frequency", 250);
    EXPECT_EQ(tree.read(dev + "sampling_frequency"), "250");
    device.setAttribute("scale", 0.5);
    EXPECT_EQ(tree.read(dev + "scale"), "0.500000");
    device.setAttribute("current_timestamp_clock", std::string("monotonic"));
    EXPECT_EQ(tree.read(dev + "current_timestamp_clock"), "monotonic");

    const std::string path = tree.entryPath("iio:device0");
    // An attribute without a file is a system error that carries the path and ENOENT. The next
    // check shows the same for the list of values: scale exists, scale_available does not.
    expectSystemError([&] { device.getAttribute<int>("integration_time"); },
                      "Unable to open file: " + path + "/integration_time", ENOENT);
    expectSystemError([&] { device.getAvailableValues("scale"); },
                      "Unable to open file: " + path + "/scale_available", ENOENT);
    // The file can be read but holds "monotonic" from the write above, so it is the conversion to
    // int that fails, and the exception is not a system error.
    EXPECT_THROW(device.getAttribute<int>("current_timestamp_clock"), std::invalid_argument);
}

// Moving hands the directory over and leaves the source with none. Each accessor has to notice
// this before it uses the directory; hasAttribute alone answers false where the others throw.
TEST(DeviceAttributes, AMovedFromDeviceThrows)
{
    auto dir = std::make_unique<FakeDir>();
    dir->with("name", "x");
    Device device(std::move(dir), Device::DEVICE, 0);
    Device other(std::move(device));
    const std::string what = "Device has no directory";
    expectError<std::logic_error>([&] { device.getAttributes(); }, what);
    expectError<std::logic_error>([&] { device.getAttribute<int>("a"); }, what);
    expectError<std::logic_error>([&] { device.setAttribute("a", 1); }, what);
    expectError<std::logic_error>([&] { device.getAvailableValues("a"); }, what);
    expectError<std::logic_error>([&] { device.getLabel(); }, what);
    expectError<std::logic_error>([&] { device.getCurrentTrigger(); }, what);
    expectError<std::logic_error>([&] { device.setCurrentTrigger("t"); }, what);
    EXPECT_FALSE(device.hasAttribute("name"));
}

// --- Labels --------------------------------------------------------------------

TEST(DeviceLabel, ReadsTheLabelOrNothing)
{
    TempTree tree;
    tree.entry("iio:device0", "ina226").attr("iio:device0", "label", "battery\n");
    tree.entry("iio:device1", "ina226");
    // A directory in place of the label file can be opened, but reading it fails with EISDIR. This
    // gives a failure other than a missing file without relying on permissions, which would not
    // stop root.
    tree.entry("iio:device2", "ina226").dir("bus/iio/devices/iio:device2/label");
    Device labelled(tree.entryPath("iio:device0"), Device::DEVICE);
    Device plain(tree.entryPath("iio:device1"), Device::DEVICE);
    Device broken(tree.entryPath("iio:device2"), Device::DEVICE);
    EXPECT_EQ(labelled.getLabel(), "battery");
    // A missing label file is an ordinary case and gives an empty string, so a caller cannot tell
    // it from an empty label.
    EXPECT_EQ(plain.getLabel(), "");
    // Any failure but a missing file passes.
    expectSystemError([&] { broken.getLabel(); },
                      "Unable to read from: " + tree.entryPath("iio:device2") + "/label", EISDIR);
}

// Three devices share the name ina226, so only the label can tell the first two apart. The index
// from the directory name, 0 or 1, shows which one was found.
TEST(DiscoveryByLabel, TellsIdenticalPartsApart)
{
    TempTree tree;
    tree.entry("iio:device0", "ina226").attr("iio:device0", "label", "battery\n");
    tree.entry("iio:device1", "ina226").attr("iio:device1", "label", "solar\n");
    tree.entry("iio:device2", "ina226");
    tree.entry("trigger0", "sysfstrig0");
    EXPECT_EQ(Discovery::findByLabel("solar", Device::DEVICE, tree.root()).getIdx(), 1U);
    EXPECT_EQ(Discovery::findByLabel("battery", Device::DEVICE, tree.root()).getIdx(), 0U);
    expectError<std::runtime_error>(
        [&] { Discovery::findByLabel("wind", Device::DEVICE, tree.root()); },
        "No such device: wind");
    // A device without a label does not match the empty label.
    expectError<std::runtime_error>(
        [&] { Discovery::findByLabel("", Device::DEVICE, tree.root()); }, "No such device: ");
    // The label solar exists, but on a device. The search covers only entries of the requested
    // type, so asking for a trigger finds nothing.
    expectError<std::runtime_error>(
        [&] { Discovery::findByLabel("solar", Device::TRIGGER, tree.root()); },
        "No such device: solar");
    // When the devices directory itself is missing, the error is the failed listing with its path
    // and ENOENT, not the message for an unknown label.
    expectSystemError([&] { Discovery::findByLabel("x", Device::DEVICE, tree.root() + "/none"); },
                      "Unable to parse directory: " + tree.root() + "/none/bus/iio/devices/",
                      ENOENT);
}

// --- The current trigger -------------------------------------------------------

TEST(DeviceCurrentTrigger, ReadsTheNameOrNothing)
{
    TempTree tree;
    // The file exists but is empty, which means that no trigger is attached. This differs from
    // iio:device2 below, which has no such file.
    tree.entry("iio:device0", "ad7124-4").attr("iio:device0", "trigger/current_trigger", "");
    tree.entry("iio:device1", "adxl345")
        .attr("iio:device1", "trigger/current_trigger", "adxl345-dev1\n");
    tree.entry("iio:device2", "ds4424");
    Device none(tree.entryPath("iio:device0"), Device::DEVICE);
    Device attached(tree.entryPath("iio:device1"), Device::DEVICE);
    Device unsupported(tree.entryPath("iio:device2"), Device::DEVICE);
    EXPECT_EQ(none.getCurrentTrigger(), "");
    EXPECT_EQ(attached.getCurrentTrigger(), "adxl345-dev1");
    // Unlike a missing label, a missing current_trigger file is an error: the empty string already
    // stands for "nothing attached", so it cannot also mean that the device takes no trigger.
    expectSystemError([&] { unsupported.getCurrentTrigger(); },
                      "Unable to open file: " + tree.entryPath("iio:device2") +
                          "/trigger/current_trigger",
                      ENOENT);
}

// After each write the name is read back from a real file, so the text written and the text
// reported are checked separately.
TEST(DeviceCurrentTrigger, AttachesAndDetaches)
{
    TempTree tree;
    tree.entry("iio:device0", "ad7124-4").attr("iio:device0", "trigger/current_trigger", "");
    tree.entry("iio:device1", "ds4424");
    Device device(tree.entryPath("iio:device0"), Device::DEVICE);
    device.setCurrentTrigger("sysfstrig0");
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/trigger/current_trigger"), "sysfstrig0");
    EXPECT_EQ(device.getCurrentTrigger(), "sysfstrig0");
    // The kernel never sees an empty write: detaching writes a newline.
    device.setCurrentTrigger("");
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/trigger/current_trigger"), "\n");
    EXPECT_EQ(device.getCurrentTrigger(), "");
    // A name ended with a newline, as echo writes it, is the same name.
    device.setCurrentTrigger("sysfstrig0\n");
    EXPECT_EQ(device.getCurrentTrigger(), "sysfstrig0");
    // Without its newline the name is empty, so this detaches just as the empty string does.
    device.setCurrentTrigger("\n");
    EXPECT_EQ(device.getCurrentTrigger(), "");

    Device unsupported(tree.entryPath("iio:device1"), Device::DEVICE);
    expectSystemError([&] { unsupported.setCurrentTrigger("sysfstrig0"); },
                      "Unable to open file: " + tree.entryPath("iio:device1") +
                          "/trigger/current_trigger",
                      ENOENT);
}

// Like the kernel with a name it does not know: the write succeeds and
// attaches nothing. The library reports it.
TEST(DeviceCurrentTrigger, ANameThatDidNotTakeIsReported)
{
    class KernelLikeDir : public FakeDir {
    public:
        using FakeDir::FakeDir;
        // The base call records the write in the log; with() then replaces the content that the
        // next read returns. Any value but "known" therefore reads back as empty.
        void writeValue(const std::string& name, const std::string& value) override
        {
            FakeDir::writeValue(name, value);
            with(name, value == "known" ? value : "");
        }
    };
    auto dir = std::make_unique<KernelLikeDir>();
    KernelLikeDir& fake = *dir;
    dir->with("name", "ads1015").with("trigger/current_trigger", "");
    Device device(std::move(dir), Device::DEVICE, 0);
    fake.calls.clear();
    device.setCurrentTrigger("known");
    // One write, then one read of the same file. The read is how setCurrentTrigger learns whether
    // the name took effect, since the write reports no failure.
    EXPECT_EQ(fake.calls, std::vector<std::string>({"writeValue trigger/current_trigger=known",
                                                    "readValue trigger/current_trigger"}));
    // Here "unknown" is written and "" is read back. The mismatch is turned into EINVAL, although
    // neither call on the directory failed.
    expectSystemError([&] { device.setCurrentTrigger("unknown"); },
                      "Unable to write to: /fake/trigger/current_trigger", EINVAL);
}

} // namespace
