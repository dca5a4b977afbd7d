// SPDX-License-Identifier: MIT
// DeviceSet kept current by a sequence of events on a temporary sysfs tree,
// compared after each step with a fresh discovery.
#include <iio/DeviceSet.hpp>
#include <iio/Discovery.hpp>

#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

using iio::Device;
using iio::DeviceEvent;
using iio::DeviceSet;
using iio::Discovery;
using iio::test::TempTree;

using Summary = std::vector<std::tuple<Device::DevType, unsigned int, std::string>>;

Summary discovered(const std::string& root)
{
    Summary summary;
    for (const Device::DevType type : {Device::DEVICE, Device::TRIGGER})
        for (const Device& device : Discovery::getList(type, root))
            summary.emplace_back(type, device.getIdx(), device.getName());
    std::sort(summary.begin(), summary.end());
    return summary;
}

Summary held(DeviceSet& set)
{
    Summary summary;
    for (const auto& [entry, device] : set.getEntries()) {
        EXPECT_EQ(entry, (device.getDevType() == Device::DEVICE ? "iio:device" : "trigger") +
                             std::to_string(device.getIdx()));
        summary.emplace_back(device.getDevType(), device.getIdx(), device.getName());
    }
    std::sort(summary.begin(), summary.end());
    return summary;
}

DeviceEvent event(DeviceEvent::Kind kind, const std::string& entry)
{
    DeviceEvent result;
    result.kind = kind;
    result.entry = entry;
    result.type = entry.rfind("trigger", 0) == 0 ? Device::TRIGGER : Device::DEVICE;
    return result;
}

class DeviceSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree_.entry("iio:device0", "ads1015").attr("iio:device0", "in_voltage0_raw", "12\n");
        tree_.entry("iio:device1", "bmp280");
        tree_.entry("trigger0", "ads1015-dev0");
    }
    void removeEntry(const std::string& entry)
    {
        std::filesystem::remove_all(tree_.entryPath(entry));
    }

    TempTree tree_;
};

TEST_F(DeviceSetTest, StartsAsAFreshDiscovery)
{
    DeviceSet set(tree_.root());
    EXPECT_EQ(set.getRoot(), tree_.root());
    EXPECT_EQ(held(set), discovered(tree_.root()));
    ASSERT_EQ(set.getEntries().size(), 3U);
    EXPECT_TRUE(set.getEntries().at("iio:device0").hasChannel("voltage"));
}

// Departures, arrivals, a number handed out again, a trigger, and a lost
// stretch of events: after each step the set is what a discovery finds.
TEST_F(DeviceSetTest, FollowsASequenceOfEvents)
{
    DeviceSet set(tree_.root());

    removeEntry("iio:device0");
    set.apply(event(DeviceEvent::REMOVED, "iio:device0"));
    EXPECT_EQ(held(set), discovered(tree_.root())) << "after a departure";

    tree_.entry("iio:device2", "ads1015");
    set.apply(event(DeviceEvent::ADDED, "iio:device2"));
    EXPECT_EQ(held(set), discovered(tree_.root())) << "after an arrival";

    tree_.entry("iio:device0", "opt3001");
    set.apply(event(DeviceEvent::ADDED, "iio:device0"));
    EXPECT_EQ(held(set), discovered(tree_.root())) << "after a number was handed out again";
    EXPECT_EQ(set.getEntries().at("iio:device0").getName(), "opt3001");

    removeEntry("trigger0");
    set.apply(event(DeviceEvent::REMOVED, "trigger0"));
    tree_.entry("trigger3", "sysfstrig3");
    set.apply(event(DeviceEvent::ADDED, "trigger3"));
    EXPECT_EQ(held(set), discovered(tree_.root())) << "after trigger events";
    EXPECT_EQ(set.getEntries().at("trigger3").getDevType(), Device::TRIGGER);

    // Events that were dropped: the set catches up by listing afresh.
    // An entry whose link leads nowhere, as a removed device's does, is
    // left out as by a discovery.
    removeEntry("iio:device1");
    tree_.entry("iio:device4", "ina226");
    tree_.symlink("bus/iio/devices/iio:device5", "../../../devices/gone/iio:device5");
    set.apply(event(DeviceEvent::LOST, ""));
    EXPECT_EQ(set.getEntries().count("iio:device5"), 0U);
    EXPECT_EQ(held(set), discovered(tree_.root())) << "after LOST";

    // A departure of an entry the set never held changes nothing.
    set.apply(event(DeviceEvent::REMOVED, "iio:device9"));
    EXPECT_EQ(held(set), discovered(tree_.root()));
}

// An arrival whose entry has already gone again by the time it is read is
// dropped (its departure follows); an arrival seen twice is held once.
TEST_F(DeviceSetTest, ArrivalOfAnEntryThatIsGoneAgain)
{
    DeviceSet set(tree_.root());
    set.apply(event(DeviceEvent::ADDED, "iio:device7"));
    EXPECT_EQ(set.getEntries().count("iio:device7"), 0U);

    // A held entry announced again after it went: dropped as well.
    removeEntry("iio:device1");
    set.apply(event(DeviceEvent::ADDED, "iio:device1"));
    EXPECT_EQ(set.getEntries().count("iio:device1"), 0U);
    tree_.entry("iio:device1", "bmp280");

    set.apply(event(DeviceEvent::ADDED, "iio:device1"));
    set.apply(event(DeviceEvent::ADDED, "iio:device1"));
    EXPECT_EQ(held(set), discovered(tree_.root()));
}

// Any other failure to read an arriving entry is the caller's to see, and
// leaves the set as it was.
TEST_F(DeviceSetTest, FailedArrivalLeavesTheSetUnchanged)
{
    DeviceSet set(tree_.root());
    const Summary before = held(set);
    tree_.dir("bus/iio/devices/iio:device5/name"); // a directory where the name file belongs
    EXPECT_THROW(set.apply(event(DeviceEvent::ADDED, "iio:device5")), std::system_error);
    EXPECT_EQ(held(set), before);

    // An entry that is there without its name file is no entry gone: a set
    // that dropped it would miss it for good once the file appears.
    tree_.dir("bus/iio/devices/iio:device8");
    EXPECT_THROW(set.apply(event(DeviceEvent::ADDED, "iio:device8")), std::system_error);
    EXPECT_EQ(held(set), before);
    removeEntry("iio:device8");

    // Renewing a held entry that fails keeps the old one.
    removeEntry("iio:device1");
    tree_.dir("bus/iio/devices/iio:device1/name");
    EXPECT_THROW(set.apply(event(DeviceEvent::ADDED, "iio:device1")), std::system_error);
    EXPECT_EQ(held(set), before);

    // So does a refresh that fails.
    EXPECT_THROW(set.apply(event(DeviceEvent::LOST, "")), std::system_error);
    EXPECT_EQ(held(set), before);
}

TEST(DeviceSet, RootWithANulByteIsRefused)
{
    TempTree tree;
    tree.entry("iio:device0", "ads1015");
    try {
        DeviceSet set(tree.root() + std::string("\0x", 2));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "DeviceSet: NUL byte in the name: " + tree.root() + "\\x00x");
    }
}

TEST(DeviceSet, MissingDevicesDirectoryFailsWithItsPath)
{
    TempTree tree;
    try {
        DeviceSet set(tree.root());
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Unable to parse directory: " + tree.root() + "/bus/iio/devices/", 0), 0U)
            << error.what();
    }
}

} // namespace
