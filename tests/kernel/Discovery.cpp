// SPDX-License-Identifier: MIT
// Discovery and channel grouping on the kernel's own sysfs tree.

#include "KernelTest.hpp"

#include <iio/merrow.hpp>

#include "support/ReaddirOrder.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kernel::KernelTest;

TEST_F(KernelTest, FindsTheSevenDevicesInTheKernelsDirectoryOrder)
{
    // kernfs lists a directory in the order of its name hashes, not in the
    // order the devices were made.
    std::vector<std::string> kernelOrder;
    for (const std::string& entry : iio::test::readdirOrder(kernel::iioDevices)) {
        if (entry.rfind("iio:device", 0) == 0)
            kernelOrder.push_back(entry);
    }
    ASSERT_EQ(kernelOrder.size(), 7U);

    std::vector<iio::Device> devices = iio::Discovery::getList(iio::Device::DEVICE, kernel::sysRoot);
    ASSERT_EQ(devices.size(), kernelOrder.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(kernelOrder[i]);
        EXPECT_EQ("iio:device" + std::to_string(devices[i].getIdx()), kernelOrder[i]);
        // merrow-vm binds the devices in the order of its table, so the kernel
        // numbers them that way; tmp006 names itself after its I2C client.
        EXPECT_EQ(devices[i].getName(), kernel::deviceNames.at(devices[i].getIdx()));
    }
}

// The channels the library groups from each driver's own files: direction,
// type and highest index. The library keeps them in the order their files
// come from the directory, which on kernfs follows name hashes: compared
// sorted.
struct ExpectedChannel {
    iio::Channel::Direction direction;
    std::string type;
    int maxIndex;
};

std::string describe(iio::Channel::Direction direction, const std::string& type, int maxIndex)
{
    return std::string(direction == iio::Channel::IN ? "in_" : "out_") + type + " max " +
           std::to_string(maxIndex);
}

TEST_F(KernelTest, GroupsTheDriversFilesIntoChannels)
{
    using iio::Channel;
    const std::vector<std::vector<ExpectedChannel>> expected = {
        // ads1015: single-ended inputs and the differential pairs
        // in_voltageA-voltageB_raw, grouped by their first two words.
        {{Channel::IN, "voltage", 3},
         {Channel::IN, "voltage0-voltage", 3},
         {Channel::IN, "voltage1-voltage", 3},
         {Channel::IN, "voltage2-voltage", 3}},
        // tmp006: no index; its sampling_frequency is the device's.
        {{Channel::IN, "temp", -1}, {Channel::IN, "voltage", -1}},
        // opt3001
        {{Channel::IN, "illuminance", -1}},
        // ds4424: the outputs.
        {{Channel::OUT, "current", 3}},
        // bmp280
        {{Channel::IN, "pressure", -1}, {Channel::IN, "temp", -1}},
        // ad7291: in_temp0_mean_raw joins in_temp; events/ is a directory.
        {{Channel::IN, "temp", 0}, {Channel::IN, "voltage", 7}},
        // ina226: the driver's device-wide in_allow_async_readout,
        // in_oversampling_ratio, in_sampling_frequency and in_shunt_resistor
        // look like channels too.
        {{Channel::IN, "allow", -1},
         {Channel::IN, "current", 3},
         {Channel::IN, "oversampling", -1},
         {Channel::IN, "power", 2},
         {Channel::IN, "sampling", -1},
         {Channel::IN, "shunt", -1},
         {Channel::IN, "voltage", 1}},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(kernel::deviceNames[index]);
        iio::Device device(kernel::devicePath(static_cast<int>(index)), iio::Device::DEVICE);
        std::vector<std::string> got;
        for (const Channel& channel : device.getChannels())
            got.push_back(describe(channel.getDirection(), channel.getType(), channel.getMaxIndex()));
        std::vector<std::string> want;
        for (const ExpectedChannel& channel : expected[index])
            want.push_back(describe(channel.direction, channel.type, channel.maxIndex));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(KernelTest, FindsNoTriggersWithoutATriggerDriver)
{
    EXPECT_TRUE(iio::Discovery::getList(iio::Device::TRIGGER, kernel::sysRoot).empty());
}

} // namespace
