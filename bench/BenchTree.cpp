// SPDX-License-Identifier: MIT
#include "BenchTree.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace merrow_bench {

namespace {

namespace fs = std::filesystem;

// Builds a throwaway directory tree that mimics the sysfs layout of IIO devices, so that the
// benchmark rows have files to read, write and list. The constructor creates a unique temporary
// root, then fills one directory per device through makeDir and writeFile, both of which turn a
// failure into an exception. The path methods derive everything from that root, and the destructor
// deletes it with all it holds. Channel types are taken from the front of this table, so "voltage"
// is present in every tree.
const char* const kTypes[] = {"voltage",  "temp",        "current",   "accel",
                              "anglvel",  "magn",        "pressure",  "humidityrelative",
                              "illuminance", "proximity", "resistance", "capacitance",
                              "power",    "energy",      "concentration", "distance",
                              "rot",      "incli",       "intensity", "altvoltage"};
constexpr int kTypeCount = static_cast<int>(sizeof kTypes / sizeof kTypes[0]);

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios_base::out | std::ios_base::trunc);
    out << content;
    // Closing before the test matters: buffered content may only reach the file here, and a failed
    // flush then shows in the stream state.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void makeDir(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        throw std::runtime_error("cannot create " + path + ": " + error.message());
}

std::string temporaryRoot()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern += "/merrow-bench-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a directory like " + pattern);
    return pattern;
}

} // namespace

BenchTree::BenchTree(int devices, int types) : root_(temporaryRoot()), devices_(devices)
{
    if (types < 1 || types > kTypeCount)
        throw std::runtime_error("unsupported number of channel types");
    for (int t = 0; t < types; ++t)
        channels_.push_back(std::string("in_") + kTypes[t]);
    channels_.push_back("out_voltage");

    // The destructor does not run for an object whose constructor throws, so a half-built tree has
    // to be removed in the handler below.
    try {
        makeDir(devicesDir() + "trigger0");
        writeFile(devicesDir() + "trigger0/name", "bench-trigger0\n");
        for (int d = 0; d < devices; ++d) {
            const std::string dir = devicePath(d) + '/';
            const std::string index = std::to_string(d);
            makeDir(dir);
            for (const char* sub : {"buffer", "scan_elements", "trigger", "power"})
                makeDir(dir + sub);
            writeFile(dir + "name", "bench-adc" + index + '\n');
            writeFile(dir + "dev", "250:" + index + '\n');
            writeFile(dir + "uevent", "MAJOR=250\nMINOR=" + index + "\nDEVNAME=iio:device" + index +
                                          "\nDEVTYPE=iio_device\n");
            writeFile(dir + "sampling_frequency", "1000\n");
            writeFile(dir + "sampling_frequency_available", "100 1000 10000\n");
            writeFile(dir + "current_timestamp_clock", "realtime\n");
            for (int t = 0; t < types; ++t) {
                const std::string channel = dir + "in_" + kTypes[t];
                // Indices 0 to 3 hold 1000 to 1003, which makes 3 the highest index of each input
                // channel.
                for (int i = 0; i < 4; ++i)
                    writeFile(channel + std::to_string(i) + "_raw", std::to_string(1000 + i) + '\n');
                writeFile(channel + "_scale", "0.805664\n");
                writeFile(channel + "_offset", "0\n");
            }
            writeFile(dir + "out_voltage0_raw", "0\n");
            writeFile(dir + "out_voltage_scale", "0.805664\n");
        }
    } catch (...) {
        // The separate error code keeps a failed cleanup from replacing the exception that is
        // rethrown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        throw;
    }
}

BenchTree::~BenchTree()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string BenchTree::devicesDir() const
{
    return root_ + "/bus/iio/devices/";
}

std::string BenchTree::devicePath(int index) const
{
    // There is no trailing slash here, unlike devicesDir(), so callers add their own before a file
    // name.
    return devicesDir() + "iio:device" + std::to_string(index);
}

} // namespace merrow_bench
