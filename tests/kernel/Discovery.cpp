// SPDX-License-Identifier: MIT
// Discovery and channel grouping on the kernel's own sysfs tree.

#include "KernelTest.hpp"

#include <iio/merrow.hpp>

#include "support/ReaddirOrder.hpp"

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

TEST_F(KernelTest, FindsNoTriggersWithoutATriggerDriver)
{
    EXPECT_TRUE(iio::Discovery::getList(iio::Device::TRIGGER, kernel::sysRoot).empty());
}

} // namespace
