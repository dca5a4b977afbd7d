// SPDX-License-Identifier: MIT
#pragma once

// A device directory with a buffer, written after what the ina226 driver
// shows: five scan elements (voltage0, voltage1, power2, current3 as
// le:u16/16>>0, the timestamp as le:s64/64>>0), per-channel scales, the
// buffer's control files and a trigger directory. Plain files stand in for
// sysfs: writes land in them and read back as written.

#include "support/TempTree.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace iio::test {

/// Where the element files and the control files lie.
enum class BufferLayout {
    numbered, ///< bufferN/ holds both (kernels since 5.11).
    older     ///< buffer/ holds the control files, scan_elements/ the elements.
};

struct BufferTree {
    explicit BufferTree(BufferLayout layout = BufferLayout::numbered)
        : elementsDir(layout == BufferLayout::numbered ? "buffer0" : "scan_elements"),
          controlDir(layout == BufferLayout::numbered ? "buffer0" : "buffer")
    {
        tree.entry("iio:device3", "ina226");
        device = tree.entryPath("iio:device3");
        const struct {
            const char* name;
            const char* index;
            const char* type;
        } elements[] = {{"voltage0", "0", "le:u16/16>>0"},
                        {"voltage1", "1", "le:u16/16>>0"},
                        {"power2", "2", "le:u16/16>>0"},
                        {"current3", "3", "le:u16/16>>0"},
                        {"timestamp", "4", "le:s64/64>>0"}};
        for (const auto& e : elements) {
            element(e.name, "_index", std::string(e.index) + "\n");
            element(e.name, "_type", std::string(e.type) + "\n");
            element(e.name, "_en", "0\n");
        }
        file("in_voltage0_scale", "0.002500000\n");
        file("in_voltage1_scale", "1.250000000\n");
        file("in_power2_scale", "6.250000000\n");
        file("in_current3_scale", "0.250000000\n");
        control("enable", "0\n");
        control("length", "128\n");
        control("watermark", "1\n");
        control("data_available", "0\n");
        file("trigger/current_trigger", "");
        file("dev", "246:3\n");
        tree.file("scans.bin", "");
    }

    /// Writes @p content into the device directory's @p name.
    void file(const std::string& name, const std::string& content)
    {
        tree.file("bus/iio/devices/iio:device3/" + name, content);
    }
    /// Writes the element file in_<name><suffix>.
    void element(const std::string& name, const std::string& suffix, const std::string& content)
    {
        file(elementsDir + "/in_" + name + suffix, content);
    }
    /// Writes a control file.
    void control(const std::string& name, const std::string& content) { file(controlDir + "/" + name, content); }

    /// The content of the device directory's @p name.
    std::string read(const std::string& name) const { return tree.read("bus/iio/devices/iio:device3/" + name); }
    std::string enabled(const std::string& name) const { return read(elementsDir + "/in_" + name + "_en"); }
    std::string controlValue(const std::string& name) const { return read(controlDir + "/" + name); }

    /// The path of a recording file of @p scans.
    std::string recording(const std::vector<std::uint8_t>& scans)
    {
        tree.file("scans.bin", std::string(scans.begin(), scans.end()));
        return tree.path("scans.bin");
    }

    TempTree tree;
    std::string device;
    std::string elementsDir;
    std::string controlDir;
};

/// @p count scans of voltage1, current3 and the timestamp (16 bytes each):
/// voltage1 0x1234, current3 = 100 + i, timestamp 1000 * (i + 1).
inline std::vector<std::uint8_t> inaScans(int count)
{
    std::vector<std::uint8_t> scans;
    scans.reserve(16 * static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const unsigned current = 100U + static_cast<unsigned>(i);
        const std::uint64_t timestamp = 1000U * static_cast<std::uint64_t>(i + 1);
        std::uint8_t scan[16] = {0x34, 0x12, static_cast<std::uint8_t>(current & 0xff),
                                 static_cast<std::uint8_t>(current >> 8)};
        for (int b = 0; b < 8; ++b)
            scan[8 + b] = static_cast<std::uint8_t>(timestamp >> (8 * b));
        // Appended element by element: g++ 12 at -O3 misreads a range insert
        // into a vector that starts empty as a write past its end.
        for (const std::uint8_t byte : scan)
            scans.push_back(byte);
    }
    return scans;
}

} // namespace iio::test
