// SPDX-License-Identifier: MIT
#include <iio/merrow.hpp>

#include "support/TempTree.hpp"

#include <gtest/gtest.h>

TEST(Smoke, ReadsAValueThroughDiscovery)
{
    iio::test::TempTree tree;
    tree.entry("iio:device0", "my-adc").attr("iio:device0", "in_voltage0_raw", "42\n");
    // The device is found by the content of its "name" file, and the value's trailing newline must
    // not disturb the integer.
    iio::Device device = iio::Discovery::findByName("my-adc", iio::Device::DEVICE, tree.root());
    EXPECT_EQ(device.getChannel("voltage").get<int>(0, "raw"), 42);
}
