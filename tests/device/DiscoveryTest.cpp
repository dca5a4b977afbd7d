// SPDX-License-Identifier: MIT
#include <iio/Discovery.hpp>

#include "support/ReaddirOrder.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using iio::Device;
using iio::Discovery;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::readdirOrder;
using iio::test::TempTree;

// Filters what readdirOrder gives without reordering it, so the result serves as the expected
// order for Discovery::getList. The tests compare against this listing because the file system,
// not the order of creation, decides how entries come out.
std::vector<std::string> readdirOrderWithPrefix(const std::string& path, const std::string& prefix)
{
    std::vector<std::string> result;
    for (const std::string& name : readdirOrder(path)) {
        // compare() clamps the range to the name's length, so a name shorter than the prefix is
        // simply unequal. The match is anchored at the start: "iio_sysfs_trigger" fails
        // "iio:device" at its fourth character and "trigger" at its first.
        if (name.compare(0, prefix.size(), prefix) == 0)
            result.push_back(name);
    }
    return result;
}

// Keeps order and duplicates, so comparing the result with a listing checks sequence and count as
// well as membership.
std::vector<std::string> namesOf(const std::vector<Device>& devices)
{
    std::vector<std::string> names;
    for (const Device& device : devices)
        names.push_back(device.getName());
    return names;
}

// Every entry's "name" file holds the entry's own directory name, so that a
// list of devices can be compared with a directory listing.
void addEntries(TempTree& tree, const std::vector<std::string>& entries)
{
    for (const std::string& entry : entries)
        tree.entry(entry, entry);
}

TEST(DiscoveryList, MixedEntriesInDirectoryOrder)
{
    TempTree tree;
    // Two entries match "iio:device" and one matches "trigger". "iio_sysfs_trigger" shares text
    // with both prefixes but starts with neither, so it must appear in neither list.
    addEntries(tree, {"iio:device1", "trigger0", "iio:device0", "iio_sysfs_trigger"});
    tree.attr("iio:device1", "in_voltage0_raw", "1\n")
        .attr("iio:device0", "in_accel_x_raw", "2\n")
        .attr("trigger0", "in_voltage0_raw", "3\n");
    const std::string devicesDir = tree.path("bus/iio/devices");

    const std::vector<Device> devices = Discovery::getList(Device::DEVICE, tree.root());
    const std::vector<std::string> expected = readdirOrderWithPrefix(devicesDir, "iio:device");
    // Stops the test unless the helper itself found both entries; otherwise two empty lists would
    // compare equal below.
    ASSERT_EQ(expected.size(), 2U);
    EXPECT_EQ(namesOf(devices), expected);
    for (const Device& device : devices) {
        EXPECT_EQ(device.getDevType(), Device::DEVICE);
        EXPECT_EQ(device.getIdx(), device.getName() == "iio:device1" ? 1U : 0U);
    }

    std::vector<Device> triggers = Discovery::getList(Device::TRIGGER, tree.root());
    // Must be an ASSERT, since triggers[0] below would be out of range on an empty list.
    ASSERT_EQ(triggers.size(), 1U);
    EXPECT_EQ(triggers[0].getName(), "trigger0");
    EXPECT_EQ(triggers[0].getIdx(), 0U);
    EXPECT_EQ(triggers[0].getDevType(), Device::TRIGGER);
    // trigger0 does hold in_voltage0_raw, a file that gives a device a channel; for a trigger it
    // must give none.
    EXPECT_TRUE(triggers[0].getChannels().empty());
}

TEST(DiscoveryList, NotSortedNorFiltered)
{
    TempTree tree;
    // One- and two-digit indices tell the possible orders apart: sorted as text, iio:device10
    // comes before iio:device2, sorted by number after it. The expected order is neither, only
    // that of the directory.
    addEntries(tree, {"iio:device10", "iio:device2", "iio:device0", "iio:device33", "iio:device7",
                      "iio:device1", "trigger12", "trigger3", "iio_sysfs_trigger"});
    const std::string devicesDir = tree.path("bus/iio/devices");

    EXPECT_EQ(namesOf(Discovery::getList(Device::DEVICE, tree.root())),
              readdirOrderWithPrefix(devicesDir, "iio:device"));
    EXPECT_EQ(namesOf(Discovery::getList(Device::TRIGGER, tree.root())),
              readdirOrderWithPrefix(devicesDir, "trigger"));
    // Rebuilding the name from the index shows that the whole number was read: for iio:device33 an
    // index of 3 would give "iio:device3" and fail.
    for (const Device& device : Discovery::getList(Device::DEVICE, tree.root()))
        EXPECT_EQ("iio:device" + std::to_string(device.getIdx()), device.getName());
}

TEST(DiscoveryList, RootWithTrailingSlashListsTheSame)
{
    TempTree tree;
    addEntries(tree, {"iio:device3", "iio:device1", "trigger2", "iio:device2"});
    for (const Device::DevType type : {Device::DEVICE, Device::TRIGGER}) {
        const auto plain = Discovery::getList(type, tree.root());
        const auto slashed = Discovery::getList(type, tree.root() + "/");
        EXPECT_EQ(namesOf(slashed), namesOf(plain));
        // Guards the comparison above, which two empty lists would also satisfy.
        EXPECT_FALSE(plain.empty());
    }
    EXPECT_EQ(Discovery::findByName("iio:device2", Device::DEVICE, tree.root() + "/").getIdx(), 2U);
}

TEST(DiscoveryList, EntryWithoutIndexFailsTheWholeListing)
{
    TempTree tree;
    // "iio:device" matches the prefix in full but leaves no digits after it, so it is selected and
    // then has no index to give.
    addEntries(tree, {"iio:device0", "iio:device", "trigger0"});
    expectError<std::invalid_argument>([&] { Discovery::getList(Device::DEVICE, tree.root()); },
                                       "Argument does not contain an index");
    // The entry sought is well formed, yet the search fails too: a bad entry is not passed over on
    // the way to a good one.
    expectError<std::invalid_argument>(
        [&] { Discovery::findByName("iio:device0", Device::DEVICE, tree.root()); },
        "Argument does not contain an index");
    // The entry does not match the trigger prefix.
    EXPECT_EQ(Discovery::getList(Device::TRIGGER, tree.root()).size(), 1U);
}

TEST(DiscoveryList, EmptyDevicesDirectory)
{
    TempTree tree;
    // The directory has to exist here. An empty one gives empty lists, while a missing one is an
    // error, as MissingDevicesDirectory expects.
    tree.devicesDir();
    EXPECT_TRUE(Discovery::getList(Device::DEVICE, tree.root()).empty());
    EXPECT_TRUE(Discovery::getList(Device::TRIGGER, tree.root()).empty());
    expectError<std::runtime_error>(
        [&] { Discovery::findByName("my-adc", Device::DEVICE, tree.root()); },
        "No such device: my-adc");

    // Now the directory has entries but none with the device prefix, which must count as an empty
    // list and not as an error.
    addEntries(tree, {"trigger0", "iio_sysfs_trigger"});
    EXPECT_TRUE(Discovery::getList(Device::DEVICE, tree.root()).empty());
}

TEST(DiscoveryList, MissingDevicesDirectory)
{
    TempTree tree;
    // Creates the parent only, so the first root below fails at the last path component and the
    // second, "/nowhere", already at the root. Both must report the same full path and ENOENT.
    tree.dir("bus/iio");
    for (const std::string& root : {tree.root(), tree.root() + "/nowhere"}) {
        const std::string message = "Unable to parse directory: " + root + "/bus/iio/devices/";
        expectSystemError([&] { Discovery::getList(Device::DEVICE, root); }, message, ENOENT);
        expectSystemError([&] { Discovery::getList(Device::TRIGGER, root); }, message, ENOENT);
        expectSystemError([&] { Discovery::findByName("my-adc", Device::DEVICE, root); }, message,
                          ENOENT);
    }
    // The suffix is appended as it is, doubled slash and all.
    expectSystemError([&] { Discovery::getList(Device::DEVICE, tree.root() + "/"); },
                      "Unable to parse directory: " + tree.root() + "//bus/iio/devices/", ENOENT);
}

TEST(DiscoveryList, UnsupportedDeviceType)
{
    TempTree tree;
    addEntries(tree, {"iio:device0", "trigger0"});
    // The message must print the value as unsigned: the largest one reads 4294967295, not -1.
    for (const std::uint32_t value : {2U, 7U, 4294967295U}) {
        const auto type = static_cast<Device::DevType>(value);
        const std::string what = "Unsupported device type: " + std::to_string(value);
        expectError<std::invalid_argument>([&] { Discovery::getList(type, tree.root()); }, what);
        // iio:device0 exists under this root, so the exception can only come from the type, not
        // from a search without a match.
        expectError<std::invalid_argument>(
            [&] { Discovery::findByName("iio:device0", type, tree.root()); }, what);
    }
}

TEST(DiscoveryList, EntryThatCannotBeBuiltFailsTheCall)
{
    TempTree tree;
    addEntries(tree, {"iio:device0", "iio:device2"});
    tree.dir("bus/iio/devices/iio:device1"); // no name file
    const std::string missing = tree.entryPath("iio:device1") + "/name";
    expectSystemError([&] { Discovery::getList(Device::DEVICE, tree.root()); },
                      "Unable to open file: " + missing, ENOENT);
    // Whatever the order, also when the device sought is fine.
    for (const char* sought : {"iio:device0", "iio:device2", "absent"})
        expectSystemError([&] { Discovery::findByName(sought, Device::DEVICE, tree.root()); },
                          "Unable to open file: " + missing, ENOENT);
    // The incomplete entry does not match the trigger prefix, so it is never built and the list is
    // just empty.
    EXPECT_EQ(Discovery::getList(Device::TRIGGER, tree.root()).size(), 0U);
}

TEST(DiscoveryList, EntryGoneByTheTimeItsDeviceIsBuiltIsLeftOut)
{
    // A device removed after the listing: on sysfs its link disappears, or
    // leads nowhere while it goes. Such an entry fails with ENOENT and no
    // longer exists; the rest of the list stands.
    TempTree tree;
    addEntries(tree, {"iio:device0", "iio:device2"});
    // Three levels up from bus/iio/devices is the root of the tree, where devices/removed does not
    // exist yet. The link therefore dangles: readdir still lists it, but opening anything through
    // it gives ENOENT.
    tree.symlink("bus/iio/devices/iio:device1", "../../../devices/removed/iio:device1");
    const std::vector<Device> devices = Discovery::getList(Device::DEVICE, tree.root());
    std::vector<std::string> expected = readdirOrderWithPrefix(tree.path("bus/iio/devices"), "iio:device");
    // std::find has to hit, because erasing end() is undefined. It does, since a listing includes
    // a dangling link under its own name.
    expected.erase(std::find(expected.begin(), expected.end(), "iio:device1"));
    EXPECT_EQ(namesOf(devices), expected);
    EXPECT_EQ(Discovery::findByName("iio:device2", Device::DEVICE, tree.root()).getIdx(), 2U);

    // An entry that exists but lost its name file still fails the call.
    tree.dir("devices/removed/iio:device1");
    // Opening the name file gives ENOENT as before, but the link now leads to a directory. The
    // error code alone thus does not decide whether an entry is left out; whether the entry still
    // exists does.
    expectSystemError([&] { Discovery::getList(Device::DEVICE, tree.root()); },
                      "Unable to open file: " + tree.entryPath("iio:device1") + "/name", ENOENT);
}

TEST(DiscoveryList, EntriesAreNotFilteredByKind)
{
    TempTree tree;
    // Real sysfs entries are symbolic links to the device directories.
    tree.file("devices/platform/adc/iio:device3/name", "linked-adc\n")
        .file("devices/platform/adc/iio:device3/in_voltage0_raw", "8\n")
        .symlink("bus/iio/devices/iio:device3", "../../../devices/platform/adc/iio:device3");
    Device linked = Discovery::findByName("linked-adc", Device::DEVICE, tree.root());
    EXPECT_EQ(linked.getIdx(), 3U);
    EXPECT_EQ(linked.getChannel("voltage").get<int>(0, "raw"), 8);

    // A plain file that matches the pattern is not skipped either.
    tree.file("bus/iio/devices/iio:device4", "");
    // The path runs through a regular file, hence ENOTDIR rather than ENOENT, and the entry is
    // reported instead of being left out as removed.
    expectSystemError([&] { Discovery::getList(Device::DEVICE, tree.root()); },
                      "Unable to open file: " + tree.entryPath("iio:device4") + "/name", ENOTDIR);
}

TEST(DiscoveryList, ChannelThatCannotBeBuiltFailsTheCall)
{
    TempTree tree;
    addEntries(tree, {"iio:device0", "iio:device1"});
    tree.attr("iio:device1", "out__x", "1\n"); // names the channel out_x, which has no entry
    // The broken channel belongs to iio:device1, while the search is for iio:device0. The call
    // must fail whichever of the two the directory lists first.
    expectError<std::logic_error>(
        [&] { Discovery::findByName("iio:device0", Device::DEVICE, tree.root()); },
        "No entries found for the channel out_x");
}

// ---------------------------------------------------------------------------
// Finding by name

TEST(DiscoveryFind, DuplicateNamesGiveTheFirstInDirectoryOrder)
{
    TempTree tree;
    for (const char* entry : {"iio:device4", "iio:device9", "iio:device0", "iio:device6"})
        tree.entry(entry, "my-adc");
    const std::vector<std::string> order =
        readdirOrderWithPrefix(tree.path("bus/iio/devices"), "iio:device");
    // Makes order.front() below valid and confirms that all four candidates are present.
    ASSERT_EQ(order.size(), 4U);
    const Device found = Discovery::findByName("my-adc", Device::DEVICE, tree.root());
    // All four share one name, so only the index can show which of them was returned.
    EXPECT_EQ("iio:device" + std::to_string(found.getIdx()), order.front());
}

TEST(DiscoveryFind, ComparesExactly)
{
    TempTree tree;
    tree.entry("iio:device0", "my-adc")
        .entry("iio:device1", "my-adc ")
        .entry("trigger0", "my-trig");
    EXPECT_EQ(Discovery::findByName("my-adc", Device::DEVICE, tree.root()).getIdx(), 0U);
    EXPECT_EQ(Discovery::findByName("my-adc ", Device::DEVICE, tree.root()).getIdx(), 1U);
    // Differences in case, surrounding spaces, a missing last letter or a trailing newline each
    // prevent a match. "my-trig" does exist, but only as a trigger, so a search among devices must
    // miss it.
    for (const char* name : {"MY-ADC", "my-adc  ", " my-adc", "my-ad", "my-adc\n", "my-trig", ""})
        expectError<std::runtime_error>(
            [&] { Discovery::findByName(name, Device::DEVICE, tree.root()); },
            std::string("No such device: ") + name);
    EXPECT_EQ(Discovery::findByName("my-trig", Device::TRIGGER, tree.root()).getDevType(),
              Device::TRIGGER);
    expectError<std::runtime_error>(
        [&] { Discovery::findByName("my-adc", Device::TRIGGER, tree.root()); },
        "No such device: my-adc");
}

TEST(DiscoveryFind, WholeRoadFromNameToValue)
{
    TempTree tree;
    // other-adc has the same voltage file with another value, and trigger0 carries the name
    // sought. Picking the wrong entry would therefore show in the index or in the values below.
    tree.entry("iio:device0", "other-adc")
        .attr("iio:device0", "in_voltage0_raw", "1\n")
        .entry("iio:device1", "my-adc")
        .attr("iio:device1", "in_voltage0_raw", "1234.5\n")
        .attr("iio:device1", "in_voltage1_raw", "17\n")
        .attr("iio:device1", "in_voltage_scale", "0.805664062\n")
        .attr("iio:device1", "in_accel_x_raw", "-3\n")
        .attr("iio:device1", "sampling_frequency", "100\n")
        .entry("trigger0", "my-adc");

    Device device = Discovery::findByName("my-adc", Device::DEVICE, tree.root());
    EXPECT_EQ(device.getIdx(), 1U);
    EXPECT_DOUBLE_EQ(device.getChannel("voltage").get<double>(0, "raw"), 1234.5);
    // An index of -1 selects the file without a number, here in_voltage_scale, whereas 0 with
    // "raw" selects in_voltage0_raw.
    EXPECT_DOUBLE_EQ(device.getChannel("voltage").get<double>(-1, "scale"), 0.805664062);
    EXPECT_EQ(device.getChannel("voltage").get<int>(1, "raw"), 17);
    // The highest index in the file names, not the number of channels: in_voltage0_raw and
    // in_voltage1_raw give 1.
    EXPECT_EQ(device.getChannel("voltage").getMaxIndex(), 1);
    // The trailing arguments are joined by underscores after the channel, so "accel", -1, "x",
    // "raw" reads in_accel_x_raw.
    EXPECT_DOUBLE_EQ(device.getChannel("accel").get<double>(-1, "x", "raw"), -3.0);

    // The channels read the file system afresh and reach this entry's files.
    tree.attr("iio:device1", "in_voltage0_raw", "99\n");
    EXPECT_DOUBLE_EQ(device.getChannel("voltage").get<double>(0, "raw"), 99.0);

    // Moved once more, the device still works.
    std::vector<Device> kept;
    // From here on device is moved from and only kept[0] may be used. The next push_back may
    // reallocate the vector and relocate that element again, so its channels must still reach
    // their files afterwards.
    kept.push_back(std::move(device));
    kept.push_back(Discovery::findByName("other-adc", Device::DEVICE, tree.root()));
    EXPECT_DOUBLE_EQ(kept[0].getChannel("voltage").get<double>(0, "raw"), 99.0);
    EXPECT_DOUBLE_EQ(kept[1].getChannel("voltage").get<double>(0, "raw"), 1.0);
}

} // namespace
