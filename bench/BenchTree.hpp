// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace merrow_bench {

/// A generated sysfs-like tree in a temporary directory (below $TMPDIR, or
/// /tmp), removed when the object is destroyed: root/bus/iio/devices/ holds
/// the entries iio:device0 .. iio:device<devices - 1> and trigger0.
///
/// Every device directory holds what a real IIO device shows: "name", dev,
/// uevent, sampling_frequency(_available), current_timestamp_clock, the
/// directories buffer, scan_elements, trigger and power, and for each of its
/// @p types input channel types t the files in_t0_raw .. in_t3_raw, in_t_scale
/// and in_t_offset, plus the output channel files out_voltage0_raw and
/// out_voltage_scale.
class BenchTree {
public:
    /// Creates the tree; throws std::runtime_error when it cannot.
    BenchTree(int devices, int types);
    ~BenchTree();
    BenchTree(const BenchTree&) = delete;
    BenchTree& operator=(const BenchTree&) = delete;

    /// The sysfs root of the tree.
    const std::string& root() const { return root_; }
    /// The devices directory, root + "/bus/iio/devices/".
    std::string devicesDir() const;
    /// The directory of the device @p index.
    std::string devicePath(int index) const;
    /// The number of devices.
    int devices() const { return devices_; }
    /// The channel names of every device: in_<type> for each input type, then
    /// out_voltage.
    const std::vector<std::string>& channelNames() const { return channels_; }

private:
    std::string root_;
    int devices_;
    std::vector<std::string> channels_;
};

} // namespace merrow_bench
