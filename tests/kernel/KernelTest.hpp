// SPDX-License-Identifier: MIT
#pragma once

// Shared by the tests that run in the merrow-vm guest, against the real
// drivers that tools/merrow-vm binds to i2c-stub (see its device table).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kernel {

/// The sysfs root the tests work on.
inline const std::string sysRoot = "/sys";

/// The IIO devices directory of the guest.
inline const std::string iioDevices = "/sys/bus/iio/devices";

/// The names the devices' "name" files hold, by device index.
inline const std::vector<std::string> deviceNames = {
    "ads1015", "0-0040", "opt3001", "ds4424", "bmp280", "ad7291", "ina226"};

/// The device directories in the order merrow-vm binds them.
inline std::string devicePath(int index)
{
    return iioDevices + "/iio:device" + std::to_string(index);
}

/// Base fixture: skips every test outside the merrow-vm guest, where /sys
/// holds other devices or none.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("MERROW_VM") == nullptr) {
            GTEST_SKIP() << "runs only in the merrow-vm guest";
        }
    }
};

} // namespace kernel
