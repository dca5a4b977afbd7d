// SPDX-License-Identifier: MIT
// The model on the sample tree's real layouts: an ADC with differential
// channels, a label and a trigger attached (ads1015), a part with inputs and
// outputs of one type (ad5592r).
#include <iio/Device.hpp>
#include <iio/Discovery.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using iio::Channel;
using iio::Device;
using iio::Discovery;

const std::string kRoot = MERROW_SAMPLE_ROOT;

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SampleTree, Ad5592rInputsAndOutputsOfOneType)
{
    Device device = Discovery::findByLabel("io-expander", Device::DEVICE, kRoot);
    EXPECT_EQ(device.getName(), "ad5592r");
    Channel& in = device.getChannel("voltage", Channel::IN);
    Channel& out = device.getChannel("voltage", Channel::OUT);
    EXPECT_EQ(in.getName(), "in_voltage");
    EXPECT_EQ(out.getName(), "out_voltage");
    // The highest index says 3 and 2; the files are at 1 and 3, 0 and 2.
    EXPECT_EQ(in.getMaxIndex(), 3);
    EXPECT_EQ(in.getIndices(), std::vector<int>({1, 3}));
    EXPECT_EQ(out.getIndices(), std::vector<int>({0, 2}));
    for (int index : in.getIndices())
        EXPECT_TRUE(in.exists(index, "raw"));
    EXPECT_FALSE(in.exists(0, "raw"));
    EXPECT_DOUBLE_EQ(in.getConverted(1), 2048 * 0.610351562);
    EXPECT_DOUBLE_EQ(out.getConverted(0), 4095 * 0.610351562);
    // Temperature in milli-degrees Celsius from its own offset and scale.
    EXPECT_DOUBLE_EQ(device.getChannel("temp", Channel::IN).getConverted(8), (819 - 753) * 376.78975);
    EXPECT_FALSE(device.hasChannel("temp", Channel::OUT));
    EXPECT_EQ(sorted(device.getAttributes()), sorted({"label", "name"}));
}

TEST(SampleTree, Ads1015LabelTriggerAndDeviceAttributes)
{
    Device device = Discovery::findByLabel("battery", Device::DEVICE, kRoot);
    EXPECT_EQ(device.getName(), "ads1015");
    EXPECT_EQ(device.getLabel(), "battery");
    EXPECT_EQ(device.getCurrentTrigger(), "sysfstrig0");
    EXPECT_EQ(sorted(device.getAttributes()),
              sorted({"current_timestamp_clock", "label", "name", "sampling_frequency_available",
                      "scale_available"}));
    EXPECT_EQ(device.getAvailableValues("scale"),
              "0.125000000 0.250000000 0.500000000 1.000000000 2.000000000 3.000000000");

    // Single-ended inputs with a scale of their own each, and the pairs.
    Channel& inputs = device.getChannel("voltage", Channel::IN);
    EXPECT_EQ(inputs.getIndices(), std::vector<int>({0, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(inputs.getConverted(3), 206 * 2.0);
    Channel& pairs = device.getChannel("voltage0-voltage", Channel::IN);
    EXPECT_EQ(pairs.getIndices(), std::vector<int>({1, 3}));
    EXPECT_DOUBLE_EQ(pairs.getConverted(1), 447.0);
    EXPECT_EQ(device.getChannel("voltage2-voltage", Channel::IN).getIndices(), std::vector<int>({3}));

    // The other devices have no label; ad7124-4 no trigger attached.
    Device adc = Discovery::findByName("ad7124-4", Device::DEVICE, kRoot);
    EXPECT_EQ(adc.getLabel(), "");
    EXPECT_EQ(adc.getCurrentTrigger(), "");
    EXPECT_EQ(adc.getAttribute<int>("sampling_frequency"), 19200);
}

} // namespace
