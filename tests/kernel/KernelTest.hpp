// SPDX-License-Identifier: MIT
#pragma once

// Shared by the tests that run in the merrow-vm guest, against the real
// drivers that tools/merrow-vm binds to i2c-stub (see its device table).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

/// Device indices, in the order of merrow-vm's table.
enum Index { ADS1015, TMP006, OPT3001, DS4424, BMP280, AD7291, INA226 };

/// What one read(2) of a whole attribute file gives: its first line, or the
/// errno of the failed open or read.
struct KernelText {
    std::string line;
    int error = 0;
};

/// Reads @p path with plain system calls, as the kernel hands it out.
inline KernelText kernelText(const std::string& path)
{
    KernelText text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        text.error = errno;
        return text;
    }
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0)
        text.error = errno;
    else
        text.line.assign(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    const std::size_t newline = text.line.find('\n');
    if (newline != std::string::npos)
        text.line.resize(newline);
    return text;
}

/// Sets a register of the emulated chip at @p address on bus 0 while its
/// driver holds it: i2cset -f -y 0 ADDRESS REG VALUE MODE (w: a word, sent
/// little-endian; b: a byte).
inline void setRegister(const char* address, const char* reg, const char* value, const char* mode)
{
    const std::string command =
        std::string("i2cset -f -y 0 ") + address + ' ' + reg + ' ' + value + ' ' + mode;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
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
