// SPDX-License-Identifier: MIT
// Buffered capture on real drivers: ina226's buffer, filled by a kernel
// thread without a trigger, and ads1015's, which needs a trigger.
//
// ina226 reads the register 0x01 + index for each enabled element (voltage0
// from 0x01, current3 from 0x04); the stub's words go little-endian on the
// wire, so i2cset 0x6400 gives the raw value 100. The registers and
// in_allow_async_readout are set back as they were found.

#include "KernelTest.hpp"

#include <iio/merrow.hpp>

#include "support/SystemErrors.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using iio::Buffer;
using kernel::KernelTest;
using iio::Capture;
using iio::test::expectSystemError;

std::string devicePathOf(const std::string& name)
{
    const iio::Device device = iio::Discovery::findByName(name, iio::Device::DEVICE, kernel::sysRoot);
    return kernel::iioDevices + "/iio:device" + std::to_string(device.getIdx());
}

std::string run(const std::string& command)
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

// Sets ina226's registers and lets its thread run without the ready flag;
// puts everything back when destroyed.
class InaSetUp {
public:
    InaSetUp(const std::string& device, std::vector<std::pair<std::string, std::string>> registers)
        : async_(device + "/in_allow_async_readout"), registers_(std::move(registers))
    {
        asyncBefore_ = run("cat " + async_);
        run("echo 1 > " + async_);
        for (auto& [reg, value] : registers_) {
            const std::string before = run("i2cget -f -y 0 0x41 " + reg + " w");
            run("i2cset -f -y 0 0x41 " + reg + " " + value + " w");
            value = before;
        }
    }
    ~InaSetUp()
    {
        for (const auto& [reg, before] : registers_)
            run("i2cset -f -y 0 0x41 " + reg + " " + before + " w");
        run("echo " + asyncBefore_ + " > " + async_);
    }
    InaSetUp(const InaSetUp&) = delete;
    InaSetUp& operator=(const InaSetUp&) = delete;

private:
    std::string async_;
    std::string asyncBefore_;
    std::vector<std::pair<std::string, std::string>> registers_;
};

std::string enabledFlags(const Buffer& buffer)
{
    std::string flags;
    for (const iio::ScanElement& element : buffer.getElements())
        flags += element.enabled ? '1' : '0';
    return flags;
}

TEST_F(KernelTest, BufferListsTheElementsTheDriversCreate)
{
    const Buffer ina(devicePathOf("ina226"));
    EXPECT_EQ(ina.getPath(), devicePathOf("ina226") + "/buffer0");
    std::vector<std::string> seen;
    for (const iio::ScanElement& element : ina.getElements())
        seen.push_back(element.name + " " + std::to_string(element.index) + " " + element.type.toString() + " " +
                       std::to_string(element.scale));
    EXPECT_EQ(seen, (std::vector<std::string>{"voltage0 0 le:u16/16>>0 0.002500", "voltage1 1 le:u16/16>>0 1.250000",
                                              "power2 2 le:u16/16>>0 6.250000", "current3 3 le:u16/16>>0 0.250000",
                                              "timestamp 4 le:s64/64>>0 1.000000"}));
    EXPECT_EQ(ina.findNode(), "/dev/iio:device" + devicePathOf("ina226").substr(kernel::iioDevices.size() + 11));

    const std::vector<iio::ScanElement> ads = Buffer(devicePathOf("ads1015")).getElements();
    ASSERT_FALSE(ads.empty());
    EXPECT_EQ(ads.front().type.toString(), "le:s12/16>>4");
    EXPECT_EQ(ads.back().name, "timestamp");
}

TEST_F(KernelTest, CaptureReturnsTheStubsValuesWithIncreasingTimestamps)
{
    const std::string path = devicePathOf("ina226");
    const InaSetUp setUp(path, {{"0x01", "0x6400"}, {"0x04", "0xe803"}});
    const Buffer buffer(path);
    const std::string before = enabledFlags(buffer);
    ASSERT_FALSE(buffer.isEnabled());

    constexpr std::size_t wanted = 20;
    std::vector<std::uint8_t> scans;
    {
        Capture::Options options;
        options.length = 64;
        Capture capture(buffer, {"voltage0", "current3", "timestamp"}, options);
        EXPECT_TRUE(buffer.isEnabled());
        EXPECT_EQ(enabledFlags(buffer), "10011");
        ASSERT_EQ(capture.getScanSize(), 16U); // 2 + 2, 4 of padding, 8

        // Held: a second capture of the same buffer is refused at the node.
        expectSystemError([&] { Capture(buffer, {"voltage0"}, options); },
                          "Unable to open file: " + capture.getNodePath(), EBUSY);

        std::vector<std::uint8_t> block(8 * 16);
        while (scans.size() < wanted * 16) {
            const std::size_t n = capture.read(block.data(), 8, 10000);
            ASSERT_GT(n, 0U);
            scans.insert(scans.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * 16));
        }
        scans.resize(wanted * 16);
    }
    EXPECT_FALSE(buffer.isEnabled());
    EXPECT_EQ(enabledFlags(buffer), before);

    std::vector<iio::ScanElement> chosen;
    for (const iio::ScanElement& element : buffer.getElements())
        if (element.name == "voltage0" || element.name == "current3" || element.name == "timestamp")
            chosen.push_back(element);
    const iio::ScanLayout layout(chosen);
    EXPECT_EQ(layout.extract(0, scans), std::vector<std::int64_t>(wanted, 100));
    EXPECT_EQ(layout.extract(1, scans), std::vector<std::int64_t>(wanted, 1000));
    EXPECT_EQ(layout.extractScaled(1, scans), std::vector<double>(wanted, 250.0));
    const std::vector<std::int64_t> timestamps = layout.extract(2, scans);
    EXPECT_GT(timestamps.front(), 0);
    for (std::size_t i = 1; i < timestamps.size(); ++i)
        EXPECT_GT(timestamps[i], timestamps[i - 1]) << "scan " << i;
}

TEST_F(KernelTest, EnablingWithoutTheTriggerADriverNeedsFailsAndRestores)
{
    const std::string path = devicePathOf("ads1015");
    const Buffer buffer(path);
    const std::string before = enabledFlags(buffer);
    // ads1015 runs its buffer from a trigger only, and none is attached.
    ASSERT_EQ(buffer.getTrigger(), "");
    expectSystemError([&] { Capture(buffer, {"voltage0", "timestamp"}); },
                      "Unable to write to: " + path + "/buffer0/enable", EINVAL);
    EXPECT_FALSE(buffer.isEnabled());
    EXPECT_EQ(enabledFlags(buffer), before);

    // A trigger name the kernel does not know is taken without error and
    // attaches nothing: reported as a failed write.
    Capture::Options options;
    options.trigger = "no-such-trigger";
    expectSystemError([&] { Capture(buffer, {"voltage0"}, options); },
                      "Unable to write to: " + path + "/trigger/current_trigger", EINVAL);
    EXPECT_EQ(enabledFlags(buffer), before);
    EXPECT_EQ(buffer.getTrigger(), "");
}

} // namespace
