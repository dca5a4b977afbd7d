// SPDX-License-Identifier: MIT
// DeviceMonitor and DeviceSet against the kernel's own uevents: a device
// removed and bound again with delete_device and new_device in the guest.
// A program of its own, run by the suite monitor.sh after the main kernel
// suite, since it re-binds devices; it leaves them with the numbers they had.
#include <iio/merrow.hpp>

#include "kernel/KernelTest.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace std::chrono_literals;
using iio::Device;
using iio::DeviceEvent;
using iio::DeviceMonitor;
using iio::DeviceSet;

// The device the tests take away and bring back; the last of the table, so
// that the numbers of the others stay as they are.
const std::string kDevice = "ina226";

// The entry whose name file reads @p name, or "" when there is none.
std::string entryNamed(const std::string& name)
{
    for (Device& device : iio::Discovery::getList(Device::DEVICE, kernel::sysRoot))
        if (device.getName() == name)
            return "iio:device" + std::to_string(device.getIdx());
    return {};
}

// The next event of @p kind within 10 s, skipping others (a re-bound driver
// may announce more than its IIO device).
std::optional<DeviceEvent> nextEvent(DeviceMonitor& monitor, DeviceEvent::Kind kind)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<DeviceEvent> event = monitor.wait(1s);
        if (event && event->kind == kind)
            return event;
    }
    return std::nullopt;
}

using Summary = std::vector<std::tuple<Device::DevType, unsigned int, std::string>>;

Summary discovered()
{
    Summary summary;
    for (const Device::DevType type : {Device::DEVICE, Device::TRIGGER})
        for (const Device& device : iio::Discovery::getList(type, kernel::sysRoot))
            summary.emplace_back(type, device.getIdx(), device.getName());
    std::sort(summary.begin(), summary.end());
    return summary;
}

Summary held(DeviceSet& set)
{
    Summary summary;
    for (const auto& [entry, device] : set.getEntries())
        summary.emplace_back(device.getDevType(), device.getIdx(), device.getName());
    std::sort(summary.begin(), summary.end());
    return summary;
}

class MonitorTest : public kernel::KernelTest {};

TEST_F(MonitorTest, RemovedThenAddedAgainWithItsName)
{
    DeviceMonitor monitor;
    DeviceSet set(monitor.getRoot());
    EXPECT_EQ(held(set), discovered());
    const std::string before = entryNamed(kDevice);
    ASSERT_FALSE(before.empty()) << kDevice << " is not bound";

    ASSERT_EQ(std::system(("merrow-vm-device remove " + kDevice).c_str()), 0);
    const std::optional<DeviceEvent> removed = nextEvent(monitor, DeviceEvent::REMOVED);
    ASSERT_TRUE(removed) << "no departure reported";
    EXPECT_EQ(removed->entry, before);
    EXPECT_EQ(removed->type, Device::DEVICE);
    EXPECT_EQ(removed->path, "/sys/bus/iio/devices/" + before);
    set.apply(*removed);
    EXPECT_EQ(held(set), discovered()) << "after the departure";
    EXPECT_EQ(set.getEntries().count(before), 0U);

    const auto adding = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("merrow-vm-device add " + kDevice).c_str()), 0);
    const std::optional<DeviceEvent> added = nextEvent(monitor, DeviceEvent::ADDED);
    const auto arrivalMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - adding);
    ASSERT_TRUE(added) << "no arrival reported";
    EXPECT_EQ(::access((added->path + "/name").c_str(), F_OK), 0) << "reported before its name file";
    const std::string after = entryNamed(kDevice);
    EXPECT_EQ(added->entry, after) << "the arrival names the entry the device has now";
    EXPECT_EQ(added->idx, iio::parseIndex(after));
    EXPECT_EQ(Device(added->path, added->type).getName(), kDevice);
    set.apply(*added);
    EXPECT_EQ(held(set), discovered()) << "after the arrival";
    // For the log only: the time is that of an emulated machine.
    std::cout << kDevice << " was " << before << ", is now " << after << "; its arrival was reported "
              << arrivalMs.count() << " ms after merrow-vm-device add began\n";
}

// Two devices removed and bound again in the other order exchange their
// numbers (the kernel hands out the lowest free one): each arrival names the
// entry that the device has now. The original order is restored afterwards.
TEST_F(MonitorTest, ReaddedDeviceIsReportedWithItsNewNumber)
{
    const std::string other = "ds4424";
    DeviceMonitor monitor;
    DeviceSet set(monitor.getRoot());
    const std::string otherBefore = entryNamed(other);
    const std::string before = entryNamed(kDevice);
    ASSERT_FALSE(otherBefore.empty());
    ASSERT_FALSE(before.empty());

    const auto rebind = [&](const std::vector<std::string>& order) {
        std::vector<std::string> arrived;
        for (const std::string& device : {other, kDevice}) {
            EXPECT_EQ(std::system(("merrow-vm-device remove " + device).c_str()), 0);
            const std::optional<DeviceEvent> removed = nextEvent(monitor, DeviceEvent::REMOVED);
            EXPECT_TRUE(removed) << "no departure of " << device;
            if (removed)
                set.apply(*removed);
        }
        for (const std::string& device : order) {
            EXPECT_EQ(std::system(("merrow-vm-device add " + device).c_str()), 0);
            const std::optional<DeviceEvent> added = nextEvent(monitor, DeviceEvent::ADDED);
            EXPECT_TRUE(added) << "no arrival of " << device;
            if (!added)
                continue;
            EXPECT_EQ(added->entry, entryNamed(device)) << device;
            EXPECT_EQ(Device(added->path, added->type).getName(), device);
            set.apply(*added);
            arrived.push_back(added->entry);
        }
        EXPECT_EQ(held(set), discovered());
        return arrived;
    };

    const std::vector<std::string> swapped = rebind({kDevice, other});
    EXPECT_EQ(swapped, (std::vector<std::string>{otherBefore, before}))
        << kDevice << " should have taken the lowest free number";
    const std::vector<std::string> restored = rebind({other, kDevice});
    EXPECT_EQ(restored, (std::vector<std::string>{otherBefore, before}));
    EXPECT_EQ(entryNamed(other), otherBefore);
    EXPECT_EQ(entryNamed(kDevice), before);
}

// Every arrival and departure of a burst is reported, in order.
TEST_F(MonitorTest, ABurstOfChangesIsReportedInOrder)
{
    DeviceMonitor monitor;
    const std::string cycle = "merrow-vm-device remove " + kDevice + " && merrow-vm-device add " + kDevice;
    ASSERT_EQ(std::system((cycle + " && " + cycle + " && " + cycle).c_str()), 0);
    std::vector<DeviceEvent::Kind> kinds;
    while (kinds.size() < 6) {
        std::optional<DeviceEvent> event = monitor.wait(5s);
        if (!event)
            break;
        kinds.push_back(event->kind);
    }
    const std::vector<DeviceEvent::Kind> expected = {DeviceEvent::REMOVED, DeviceEvent::ADDED,
                                                     DeviceEvent::REMOVED, DeviceEvent::ADDED,
                                                     DeviceEvent::REMOVED, DeviceEvent::ADDED};
    EXPECT_EQ(kinds, expected);
    EXPECT_FALSE(entryNamed(kDevice).empty());
}

} // namespace
