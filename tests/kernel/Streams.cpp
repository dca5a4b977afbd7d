// SPDX-License-Identifier: MIT
// The attribute streams and the one-pass grouping on the kernel's own sysfs
// files: one store per value, a refused value never stored later, one read
// per value, and the same channels through the one pass as through the seam.

#include "KernelTest.hpp"

#include "support/SyscallFaults.hpp"
#include "support/SystemErrors.hpp"

#include <iio/merrow.hpp>

#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using iio::test::expectSystemError;
using kernel::devicePath;
using kernel::KernelTest;

// ds4424's out_current0_raw takes -127..127 and refuses anything else.
class KernelStreams : public KernelTest {
protected:
    void TearDown() override
    {
        if (!IsSkipped())
            iio::SysfsDir(dacPath).writeValue("out_current0_raw", "0");
    }

    const std::string dacPath = devicePath(kernel::DS4424);
    const std::string rawPath = dacPath + "/out_current0_raw";
};

TEST_F(KernelStreams, ARefusedValueIsNeverStoredLater)
{
    auto refused = std::make_unique<iio::InfoWriter>(rawPath);
    expectSystemError<iio::InfoIOException>([&] { refused->write(200); }, "Failed to write:" + rawPath,
                                            EINVAL);
    // Broken for good, with the code of the refusal.
    expectSystemError<iio::InfoIOException>([&] { refused->write(1); }, "Failed to seek:" + rawPath,
                                            EINVAL);
    iio::InfoWriter later(rawPath);
    later.write(7);
    refused.reset();
    EXPECT_EQ(iio::SysfsDir(dacPath).readValue("out_current0_raw"), "7");
}

TEST_F(KernelStreams, EachValueIsOneStoreAndOneRead)
{
    iio::InfoWriter writer(rawPath);
    iio::InfoReader reader(rawPath);
    for (const double value : {-100.0, 5.0, 127.0}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(iio::test::ioCallsDuring("syscw", [&] { writer.write(value); }), 1);
        double read = 0;
        EXPECT_EQ(iio::test::ioCallsDuring("syscr", [&] { read = reader.read(); }), 1);
        EXPECT_EQ(read, value);
    }
}

// A subclass that overrides nothing: the calls of the seam, answered by
// SysfsDir itself.
class SeamDir : public iio::SysfsDir {
public:
    using iio::SysfsDir::SysfsDir;
};

std::string channelsOf(std::unique_ptr<iio::SysfsDir> dir)
{
    try {
        iio::Device device(std::move(dir), iio::Device::DEVICE, 0);
        std::string text;
        for (const iio::Channel& channel : device.getChannels())
            text += channel.getName() + " " + std::to_string(channel.getMaxIndex()) + "\n";
        return text;
    } catch (const std::exception& error) {
        return std::string(typeid(error).name()) + ": " + error.what();
    }
}

TEST_F(KernelTest, TheOnePassGroupsEveryDeviceAsTheSeamDoes)
{
    for (int index = kernel::ADS1015; index <= kernel::INA226; ++index) {
        SCOPED_TRACE(kernel::deviceNames.at(static_cast<std::size_t>(index)));
        const std::string path = devicePath(index);
        const std::string onePass = channelsOf(std::make_unique<iio::SysfsDir>(path));
        EXPECT_EQ(onePass, channelsOf(std::make_unique<SeamDir>(path)));
        EXPECT_NE(onePass.find(' '), std::string::npos) << "no channels: " << onePass;
    }
}

} // namespace
