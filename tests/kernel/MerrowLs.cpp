// SPDX-License-Identifier: MIT
// merrow-ls --root /sys --values --json on the real drivers: what it prints
// is what the library finds and what the kernel hands out.

#include "KernelTest.hpp"

#include <iio/merrow.hpp>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using kernel::KernelTest;

// Runs merrow-ls and compares its output with two other views of the same devices: what the
// library finds, and what a plain read of an attribute file gives. The helper returns the
// command's output with its exit status, and both tests demand status 0 before they look at the
// text. The JSON test then walks devices, channels and attributes side by side with the library's
// own lists, which it first sorts into the order merrow-ls prints.
struct Output {
    std::string out;
    int status = -1;
};

// Collects standard output up to its end and only then waits for the command in pclose. The status
// stays -1 when popen fails or a signal ends the command, so a caller that asks for 0 rejects
// both.
Output run(const std::string& command)
{
    Output result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST_F(KernelTest, MerrowLsJsonListsWhatTheKernelHandsOut)
{
    const Output ls = run(std::string(MERROW_LS) + " --root /sys --values --json");
    // A read that a driver fails must not fail the whole command: 0 is expected although three of
    // the files below give errors.
    ASSERT_EQ(ls.status, 0) << ls.out;
    const nlohmann::json doc = nlohmann::json::parse(ls.out);
    EXPECT_EQ(doc.at("root"), "/sys");
    EXPECT_TRUE(doc.at("triggers").empty());

    // The attribute files whose reads the drivers fail, with the error text.
    const std::map<std::string, int> failing = {
        {kernel::devicePath(kernel::TMP006) + "/in_temp_raw", EIO},
        {kernel::devicePath(kernel::TMP006) + "/in_voltage_raw", EIO},
        {kernel::devicePath(kernel::OPT3001) + "/in_illuminance_input", ETIMEDOUT},
    };
    std::size_t failed = 0;

    // merrow-ls lists the devices by index and each device's channels by name.
    std::vector<iio::Device> devices = iio::Discovery::getList(iio::Device::DEVICE, kernel::sysRoot);
    // getList follows the directory, which kernfs orders by name hash, so without the sort
    // listed[i] and devices[i] could be different devices.
    std::sort(devices.begin(), devices.end(),
              [](const iio::Device& a, const iio::Device& b) { return a.getIdx() < b.getIdx(); });
    const nlohmann::json& listed = doc.at("devices");
    ASSERT_EQ(listed.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        iio::Device& device = devices[i];
        const nlohmann::json& entry = listed[i];
        SCOPED_TRACE(device.getName());
        EXPECT_EQ(entry.at("index"), device.getIdx());
        EXPECT_EQ(entry.at("name"), device.getName());
        std::vector<const iio::Channel*> byName;
        for (const iio::Channel& channel : device.getChannels())
            byName.push_back(&channel);
        // Only pointers are sorted; the channels stay in the device, which must outlive byName.
        std::sort(byName.begin(), byName.end(), [](const iio::Channel* a, const iio::Channel* b) {
            return a->getDirection() != b->getDirection() ? a->getDirection() < b->getDirection()
                                                          : a->getType() < b->getType();
        });
        const nlohmann::json& channels = entry.at("channels");
        ASSERT_EQ(channels.size(), byName.size());
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const iio::Channel& channel = *byName[c];
            const std::string direction = channel.getDirection() == iio::Channel::IN ? "in" : "out";
            EXPECT_EQ(channels[c].at("name"), direction + "_" + channel.getType());
            EXPECT_EQ(channels[c].at("type"), channel.getType());
            EXPECT_EQ(channels[c].at("maxIndex"), channel.getMaxIndex());
            EXPECT_EQ(channels[c].at("direction"), direction);
            // With an empty list the loop below would pass without checking anything.
            ASSERT_FALSE(channels[c].at("attributes").empty());
            for (const nlohmann::json& attribute : channels[c].at("attributes")) {
                const std::string path = kernel::devicePath(static_cast<int>(device.getIdx())) + "/" +
                                         attribute.at("file").get<std::string>();
                SCOPED_TRACE(path);
                // Files known to fail are not read a second time here, since tmp006 polls for
                // seconds on each read.
                const auto fails = failing.find(path);
                if (fails != failing.end()) {
                    ++failed;
                    EXPECT_EQ(attribute.at("error"),
                              "Unable to read from: " + path + ": " + std::strerror(fails->second));
                } else {
                    // Re-read only the files that read quickly.
                    EXPECT_EQ(attribute.at("value"), kernel::kernelText(path).line);
                }
            }
        }
    }
    // The loop visits only files that merrow-ls lists, so this count is what catches a failing
    // file dropped from the listing.
    EXPECT_EQ(failed, failing.size());
}

TEST_F(KernelTest, MerrowLsTextListsTheSevenDevices)
{
    const Output ls = run(std::string(MERROW_LS) + " --root /sys");
    ASSERT_EQ(ls.status, 0) << ls.out;
    // The colon before the name and the newline after it keep a name from matching inside a longer
    // one.
    for (const std::string& name : kernel::deviceNames)
        EXPECT_NE(ls.out.find(": " + name + "\n"), std::string::npos) << name << " in\n" << ls.out;
}

} // namespace
