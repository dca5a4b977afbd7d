// SPDX-License-Identifier: MIT
// A device's own attributes, its current trigger, the lookup by direction and
// converted values, on the files real drivers create.

#include "KernelTest.hpp"

#include <iio/merrow.hpp>

#include "support/SystemErrors.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kernel::KernelTest;

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

iio::Device device(const std::string& name)
{
    return iio::Discovery::findByName(name, iio::Device::DEVICE, kernel::sysRoot);
}

std::string pathOf(const iio::Device& dev, const std::string& file)
{
    return kernel::iioDevices + "/iio:device" + std::to_string(dev.getIdx()) + "/" + file;
}

TEST_F(KernelTest, DeviceAttributesAreTheFilesOfNoChannel)
{
    struct Case {
        std::string device;
        std::vector<std::string> attributes;
    };
    const std::vector<Case> cases = {
        {"ads1015",
         {"current_timestamp_clock", "dev", "name", "sampling_frequency_available",
          "scale_available", "uevent"}},
        // in_sampling_frequency, in_oversampling_ratio, in_shunt_resistor and
        // in_allow_async_readout have two '_': the grouping files them under
        // the channels in_sampling, in_oversampling, in_shunt and in_allow.
        {"ina226",
         {"current_timestamp_clock", "dev", "integration_time_available", "name", "uevent"}},
        // Without a buffer, no character device and no "dev" file.
        {"ds4424", {"name", "uevent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        iio::Device dev = device(c.device);
        EXPECT_EQ(sorted(dev.getAttributes()), c.attributes);
        EXPECT_EQ(dev.getLabel(), "");
    }
}

TEST_F(KernelTest, DeviceAttributesReadAndWriteThroughTheDriver)
{
    iio::Device ads = device("ads1015");
    EXPECT_EQ(ads.getAvailableValues("sampling_frequency"), "128 250 490 920 1600 2400 3300 3300");
    EXPECT_EQ(ads.getAvailableValues("scale"),
              "0.125000000 0.250000000 0.500000000 1.000000000 2.000000000 3.000000000");
    EXPECT_EQ(ads.getAttribute<std::string>("current_timestamp_clock"), "realtime");
    ads.setAttribute("current_timestamp_clock", std::string("monotonic"));
    EXPECT_EQ(ads.getAttribute<std::string>("current_timestamp_clock"), "monotonic");
    ads.setAttribute("current_timestamp_clock", std::string("realtime"));
    // The clock names are the kernel's to check.
    iio::test::expectSystemError(
        [&] { ads.setAttribute("current_timestamp_clock", std::string("sundial")); },
        "Unable to write to: " + pathOf(ads, "current_timestamp_clock"), EINVAL);
    EXPECT_EQ(ads.getAttribute<std::string>("current_timestamp_clock"), "realtime");

    iio::Device ina = device("ina226");
    EXPECT_EQ(ina.getAvailableValues("integration_time"),
              "0.000140 0.000204 0.000332 0.000588 0.001100 0.002116 0.004156 0.008244");
}

TEST_F(KernelTest, CurrentTriggerIsReadSetAndRefused)
{
    iio::Device ads = device("ads1015");
    const std::string file = pathOf(ads, "trigger/current_trigger");
    EXPECT_EQ(ads.getCurrentTrigger(), ""); // the file reads zero bytes
    // The kernel takes an unknown name without an error and attaches nothing;
    // the library reports it.
    iio::test::expectSystemError([&] { ads.setCurrentTrigger("no-such-trigger"); },
                                 "Unable to write to: " + file, EINVAL);
    ads.setCurrentTrigger("");
    EXPECT_EQ(ads.getCurrentTrigger(), "");

    // ds4424 has no trigger support: no trigger directory.
    iio::Device dac = device("ds4424");
    const std::string missing = pathOf(dac, "trigger/current_trigger");
    iio::test::expectSystemError([&] { dac.getCurrentTrigger(); },
                                 "Unable to open file: " + missing, ENOENT);
    iio::test::expectSystemError([&] { dac.setCurrentTrigger("x"); },
                                 "Unable to open file: " + missing, ENOENT);
}

TEST_F(KernelTest, ChannelsByDirectionIndicesAndConvertedValues)
{
    iio::Device dac = device("ds4424");
    EXPECT_FALSE(dac.hasChannel("current", iio::Channel::IN));
    iio::Channel& out = dac.getChannel("current", iio::Channel::OUT);
    EXPECT_EQ(out.getName(), "out_current");
    EXPECT_EQ(out.getIndices(), std::vector<int>({0, 1, 2, 3}));
    const int before = out.get<int>(2, "raw");
    out.set(2, "raw", -17);
    EXPECT_DOUBLE_EQ(out.getConverted(2), -17.0); // no scale file: scale 1
    out.set(2, "raw", before);
    iio::test::expectError<std::logic_error>(
        [&] { dac.getChannel("current", iio::Channel::IN); }, "No channel named in_current");

    // ads1015: single-ended inputs and differential pairs, each with its own
    // scale.
    iio::Device ads = device("ads1015");
    iio::Channel& single = ads.getChannel("voltage", iio::Channel::IN);
    EXPECT_EQ(single.getIndices(), std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(single.getMaxIndex(), 3);
    iio::Channel& pairs = ads.getChannel("voltage0-voltage", iio::Channel::IN);
    EXPECT_EQ(pairs.getIndices(), std::vector<int>({1, 3}));
    EXPECT_DOUBLE_EQ(pairs.getConverted(1),
                     pairs.get<double>(1, "raw") * pairs.get<double>(1, "scale"));

    iio::Device ina = device("ina226");
    iio::Channel& voltage = ina.getChannel("voltage", iio::Channel::IN);
    EXPECT_EQ(voltage.getIndices(), std::vector<int>({0, 1}));
    for (int index : voltage.getIndices()) {
        EXPECT_DOUBLE_EQ(voltage.getConverted(index),
                         voltage.get<double>(index, "raw") * voltage.get<double>(index, "scale"));
    }
    std::vector<std::string> files;
    for (const iio::Channel::Attribute& attribute : voltage.getAttributes())
        files.push_back(attribute.file);
    EXPECT_EQ(sorted(files),
              sorted({"in_voltage0_integration_time", "in_voltage0_raw", "in_voltage0_scale",
                      "in_voltage1_integration_time", "in_voltage1_raw", "in_voltage1_scale"}));
}

// Output of a shell command, without the newlines that end it.
std::string shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
            output += chunk;
        ::pclose(pipe);
    }
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Known register contents through the driver's own scale, and a driver's
// _input, which is already converted.
TEST_F(KernelTest, ConvertedValuesOfKnownRegisters)
{
    // ina226 register 0x02 is the bus voltage, in_voltage1 (1.25 mV per LSB);
    // SMBus words go little-endian, so 0x3412 reads 4660.
    const std::string before = shell("i2cget -f -y 0 0x41 0x02 w");
    shell("i2cset -f -y 0 0x41 0x02 0x3412 w");
    iio::Device ina = device("ina226");
    iio::Channel& voltage = ina.getChannel("voltage", iio::Channel::IN);
    EXPECT_EQ(voltage.get<int>(1, "raw"), 4660);
    EXPECT_DOUBLE_EQ(voltage.getConverted(1), 4660 * 1.25);
    shell("i2cset -f -y 0 0x41 0x02 " + before + " w");

    iio::Device bmp = device("bmp280");
    iio::Channel& temp = bmp.getChannel("temp", iio::Channel::IN);
    ASSERT_FALSE(temp.exists(-1, "raw"));
    EXPECT_DOUBLE_EQ(temp.getConverted(-1), temp.get<double>(-1, "input"));
}

// What merrow-ls makes of the same devices: labels, triggers, device files,
// index and words of each channel file, converted values.
TEST_F(KernelTest, MerrowLsShowsTheDeviceModel)
{
    // A root of links to three of the kernel's device directories, as
    // /sys/bus/iio/devices itself holds: tmp006 alone takes 10 s to fail a
    // read, and --values --converted would read it twice.
    char rootTemplate[] = "/tmp/merrow-ls-model-XXXXXX";
    ASSERT_NE(::mkdtemp(rootTemplate), nullptr);
    const std::string root = rootTemplate;
    const std::string devices = root + "/bus/iio/devices";
    ASSERT_EQ(::mkdir((root + "/bus").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/bus/iio").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(devices.c_str(), 0755), 0);
    std::vector<std::string> links;
    for (const char* name : {"ads1015", "ds4424", "ina226"}) {
        const iio::Device dev = device(name);
        const std::string entry = "iio:device" + std::to_string(dev.getIdx());
        links.push_back(devices + "/" + entry);
        ASSERT_EQ(::symlink((kernel::iioDevices + "/" + entry).c_str(), links.back().c_str()), 0);
    }
    const std::string command = std::string(MERROW_LS) + " --root " + root + " --values --converted --json";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    for (const std::string& link : links)
        ::unlink(link.c_str());
    for (const std::string& dir : {devices, root + "/bus/iio", root + "/bus", root})
        ::rmdir(dir.c_str());
    const nlohmann::json doc = nlohmann::json::parse(out);
    auto deviceNamed = [&doc](const std::string& name) {
        for (const nlohmann::json& device : doc.at("devices"))
            if (device.at("name") == name)
                return device;
        ADD_FAILURE() << "no device " << name;
        return nlohmann::json::object();
    };

    const nlohmann::json ads = deviceNamed("ads1015");
    EXPECT_EQ(ads.at("label"), "");
    EXPECT_EQ(ads.at("currentTrigger"), "");
    std::vector<std::string> files;
    for (const nlohmann::json& attribute : ads.at("attributes"))
        files.push_back(attribute.at("file"));
    // name is shown as the device's name, not again as an attribute.
    EXPECT_EQ(files, std::vector<std::string>({"current_timestamp_clock", "dev",
                                               "sampling_frequency_available", "scale_available",
                                               "uevent"}));
    for (const nlohmann::json& channel : ads.at("channels")) {
        for (const nlohmann::json& attribute : channel.at("attributes")) {
            EXPECT_TRUE(attribute.contains("index")) << attribute;
            EXPECT_EQ(attribute.at("words").back(),
                      attribute.at("file").get<std::string>().substr(
                          attribute.at("file").get<std::string>().rfind('_') + 1));
        }
        for (const nlohmann::json& value : channel.at("converted"))
            EXPECT_TRUE(value.contains("value")) << value;
    }

    EXPECT_FALSE(deviceNamed("ds4424").contains("currentTrigger"));

    const nlohmann::json ina = deviceNamed("ina226");
    for (const nlohmann::json& channel : ina.at("channels")) {
        if (channel.at("name") != "in_voltage")
            continue;
        ASSERT_EQ(channel.at("converted").size(), 2U) << channel;
        EXPECT_EQ(channel.at("converted").at(1).at("name"), "in_voltage1");
        EXPECT_TRUE(channel.at("converted").at(1).at("value").is_number());
    }
}

TEST_F(KernelTest, NoDeviceHereHasALabel)
{
    iio::test::expectError<std::runtime_error>(
        [] { iio::Discovery::findByLabel("battery", iio::Device::DEVICE, kernel::sysRoot); },
        "No such device: battery");
}

} // namespace
