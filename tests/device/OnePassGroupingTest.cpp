// SPDX-License-Identifier: MIT
// A Device over the library's own SysfsDir groups its channels from one
// listing of the directory; over a subclass it makes the calls of the seam
// (the "*_*_*" listing, then one listing per channel). Both must give the same
// channels, in the same order, with the same highest indices, and the same
// exception where one is thrown: compared here on real layouts and on
// generated trees, each built once as files and seen through both paths.

#include <iio/Device.hpp>

#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using iio::Channel;
using iio::Device;
using iio::SysfsDir;
using iio::test::TempTree;

// A subclass that overrides nothing: every call reaches SysfsDir's own
// members, but through the seam.
class SeamDir : public SysfsDir {
public:
    using SysfsDir::SysfsDir;
};

// The channels of a Device built over @p dir, or the exception it threw.
std::string outcome(std::unique_ptr<SysfsDir> dir)
{
    try {
        Device device(std::move(dir), Device::DEVICE, 0);
        std::string text;
        for (const Channel& channel : device.getChannels())
            text += channel.getName() + " " + std::to_string(channel.getMaxIndex()) + "\n";
        return text;
    } catch (const std::exception& error) {
        return std::string("threw ") + typeid(error).name() + ": " + error.what();
    }
}

void expectSameGrouping(const std::string& path)
{
    const std::string onePass = outcome(std::make_unique<SysfsDir>(path));
    const std::string seam = outcome(std::make_unique<SeamDir>(path));
    EXPECT_EQ(onePass, seam) << path;
}

TEST(OnePassGrouping, SampleTreeDevices)
{
    const std::string devices = std::string(MERROW_SAMPLE_ROOT) + "/bus/iio/devices";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(devices)) {
        expectSameGrouping(entry.path().string());
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(OnePassGrouping, LayoutsThatTestTheRule)
{
    const std::vector<std::vector<std::string>> layouts = {
        // The worked example of the grouping, and a real ADC and IMU.
        {"in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale", "in_accel_x_raw",
         "out_altvoltage0_frequency", "in_voltage0-voltage1_raw", "current_timestamp_clock"},
        {"in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale", "in_temp_input",
         "sampling_frequency", "sampling_frequency_available"},
        {"in_accel_x_raw", "in_accel_y_raw", "in_accel_z_raw", "in_accel_scale",
         "in_anglvel_x_raw", "in_anglvel_scale", "in_temp_raw", "in_temp_offset",
         "in_timestamp_index", "in_accel_x_calibbias"},
        // Indices: all digits, leading zeros, beyond int, after a hyphen, on
        // an entry with one underscore (listed for the channel, not for the
        // grouping).
        {"in_12_raw", "in_voltage007_raw", "in_voltage99999999999_raw", "in_voltage2147483647_raw",
         "in_voltage5", "in_voltage3-voltage4_raw"},
        // No entry for the channel that a name gives.
        {"in_voltage0_raw", "out__x"},
        {"in___", "out____", "in__voltage_raw"},
        // Names that are patterns themselves.
        {"in_a*b_c_d", "in_a*bz9_e"},
        {"in_q?_raw", "in_qz7_raw", "in_q?5_x"},
        {"in_x[1_raw", "in_x[12_raw"},
        {"in_y[ab]_raw", "in_ya_raw", "in_y[ab]3_raw"},
        {"in_back\\slash_raw", "in_back\\slash4_x"},
        // Case, dots and directories.
        {"IN_voltage0_raw", "in_Voltage0_raw", ".in_hidden_raw", "in_voltage_raw_"},
    };
    for (const auto& files : layouts) {
        TempTree tree;
        tree.file("name", "adc\n");
        for (const std::string& file : files)
            tree.file(file, "1\n");
        tree.dir("in_dir_entry/in_voltage9_raw");
        expectSameGrouping(tree.root());
    }
    // A path that leads through a file fails both ways alike.
    TempTree tree;
    tree.file("name", "adc\n");
    expectSameGrouping(tree.root() + "/name/..");
}

TEST(OnePassGrouping, GeneratedTrees)
{
    const std::vector<std::string> pieces = {"in", "out", "voltage", "accel", "temp", "x", "0", "1",
                                             "12", "007", "-", "raw", "scale", "*", "?", "[",
                                             "]", "\\", "en", "2147483648", ".", "a"};
    std::mt19937 random(12345); // fixed: the same trees on every run
    for (int tree_number = 0; tree_number < 150; ++tree_number) {
        TempTree tree;
        tree.file("name", "generated\n");
        const int files = std::uniform_int_distribution<int>(0, 25)(random);
        for (int i = 0; i < files; ++i) {
            std::string file = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "out_" : "in_";
            const int count = std::uniform_int_distribution<int>(1, 5)(random);
            for (int p = 0; p < count; ++p) {
                file += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
                if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
                    file += '_';
            }
            if (file == "." || file == "..")
                continue;
            tree.file(file, "1\n");
        }
        SCOPED_TRACE("tree " + std::to_string(tree_number));
        expectSameGrouping(tree.root());
    }
}

} // namespace
