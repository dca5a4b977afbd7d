// SPDX-License-Identifier: MIT
#include "BenchRows.hpp"
#include "ModelBench.hpp"

#include <iio/merrow.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace merrow_bench {

namespace {

// open + read + close; false when the file cannot be opened or read.
bool readNumber(const std::string& path, double& value)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte is held back from read so that the terminator strtod needs always fits.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    // An empty file counts as a failure too, and value is left as it was.
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    value = std::strtod(buffer, nullptr);
    return true;
}

// The least a converted value takes: each file that may hold the value or a
// factor is tried once by opening it, the first that opens is read.
bool rawConverted(const std::string& dir, double& result)
{
    // On the generated tree there is no _input file and no per-index offset or scale, so the
    // fallbacks are all walked: six opens, of which raw, in_voltage_offset and in_voltage_scale
    // succeed. The result is (1000 + 0) * 0.805664 = 805.664.
    double value = 0;
    if (readNumber(dir + "/in_voltage0_input", value)) {
        result = value;
        return true;
    }
    if (!readNumber(dir + "/in_voltage0_raw", value))
        return false;
    double offset = 0;
    if (!readNumber(dir + "/in_voltage0_offset", offset) &&
        !readNumber(dir + "/in_voltage_offset", offset))
        offset = 0;
    double scale = 1;
    if (!readNumber(dir + "/in_voltage0_scale", scale) &&
        !readNumber(dir + "/in_voltage_scale", scale))
        scale = 1;
    result = (value + offset) * scale;
    return true;
}

// One directory pass keeping the regular files.
long rawRegularFiles(const std::string& dir)
{
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr)
        return -1;
    // The names are stored and not just counted, so that the baseline also pays for building a
    // list of strings. A device with four input types yields 32 names: 6 general files, 24 input
    // channel files and 2 output files. The subdirectories are left out.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(handle)) {
        if (entry->d_type == DT_REG)
            names.emplace_back(entry->d_name);
    }
    ::closedir(handle);
    return static_cast<long>(names.size());
}

} // namespace

void registerModelOperations(const std::function<std::string()>& devicePath)
{
    // devicePath is copied into each body and called only when the row runs, so registering a row
    // does not create the tree. The directory and channel objects are built before the loop, and
    // only the conversion is timed.
    merrow_bench::registerRow("lib/Channel::getConverted", [devicePath](benchmark::State& state) {
        iio::SysfsDir dir(devicePath());
        iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.getConverted(0));
    });
    merrow_bench::registerRow("raw/converted: 6 opens, 3 reads", [devicePath](benchmark::State& state) {
        const std::string dir = devicePath();
        for (auto _ : state) {
            double value = 0;
            if (!rawConverted(dir, value)) {
                // The error marks the row as failed instead of reporting the time of a read that
                // did not happen.
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(value);
        }
    });

    merrow_bench::registerRow("lib/Channel::getAttributes", [devicePath](benchmark::State& state) {
        iio::SysfsDir dir(devicePath());
        const iio::Channel channel(dir, "in_voltage");
        for (auto _ : state)
            benchmark::DoNotOptimize(channel.getAttributes());
    });

    // The Device is built once outside the loop, so its constructor's cost does not count here.
    merrow_bench::registerRow("lib/Device::getAttributes", [devicePath](benchmark::State& state) {
        iio::Device device(devicePath(), iio::Device::DEVICE);
        for (auto _ : state)
            benchmark::DoNotOptimize(device.getAttributes());
    });
    merrow_bench::registerRow("raw/opendir+readdir(DT_REG)+closedir", [devicePath](benchmark::State& state) {
        const std::string dir = devicePath();
        for (auto _ : state)
            benchmark::DoNotOptimize(rawRegularFiles(dir));
    });

    // Reads the one number in sampling_frequency, which the tree sets to 1000.
    merrow_bench::registerRow("lib/Device::getAttribute<double>", [devicePath](benchmark::State& state) {
        iio::Device device(devicePath(), iio::Device::DEVICE);
        for (auto _ : state)
            benchmark::DoNotOptimize(device.getAttribute<double>("sampling_frequency"));
    });
}

} // namespace merrow_bench
