// SPDX-License-Identifier: MIT
// Reads and writes through the library against what the real drivers accept,
// refuse and fail with.

#include "KernelTest.hpp"

#include "support/SystemErrors.hpp"

#include <iio/merrow.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using iio::test::expectSystemError;
using kernel::devicePath;
using kernel::KernelTest;
using kernel::kernelText;

// Checks reads and writes through the library against the drivers' own behaviour, with kernelText
// as the independent view of a file. The same file is reached by up to three routes: a Channel of
// a Device, SysfsDir, and a held-open InfoReader or InfoWriter. Two tables drive the parameterized
// tests for good reads and failing reads, while fixtures cover the DAC and the shunt resistor.
// Those fixtures write to state that outlives a test, so their TearDown puts a fixed value back.
iio::Device device(int index)
{
    return iio::Device(devicePath(index), iio::Device::DEVICE);
}

// ---------------------------------------------------------------- typed reads

struct TypedRead {
    int device;
    const char* type;
    // -1 stands for a file name without a number: in_temp_scale has index -1, in_temp0_scale has
    // index 0.
    int index;
    const char* attr1;
    const char* attr2; // "" for a one-word attribute
    const char* file;
    // Compared with the first line of the file, so it is written here without the newline.
    const char* text;  // what the driver reports
};

// Inherits SetUp from KernelTest, so each table row is skipped outside the guest too.
class KernelTypedRead : public KernelTest, public ::testing::WithParamInterface<TypedRead> {};

TEST_P(KernelTypedRead, EqualsTheKernelsText)
{
    const TypedRead& c = GetParam();
    const std::string path = devicePath(c.device) + "/" + c.file;
    const kernel::KernelText text = kernelText(path);
    ASSERT_EQ(text.error, 0) << path;
    // The table is checked against the kernel before the library is used, so a driver that reports
    // another text shows up here and not as a library error.
    ASSERT_EQ(text.line, c.text) << path;

    iio::Device dev = device(c.device);
    iio::Channel& channel = dev.getChannel(c.type);
    const std::string attr2 = c.attr2;
    // The argument only carries the type to read: read(0.0) calls get<double> and read(0) calls
    // get<int>; the value itself is ignored.
    auto read = [&](auto type) {
        using T = decltype(type);
        return attr2.empty() ? channel.get<T>(c.index, c.attr1) : channel.get<T>(c.index, c.attr1, attr2);
    };
    EXPECT_EQ(read(std::string()), text.line);
    EXPECT_DOUBLE_EQ(read(0.0), std::stod(text.line));
    // Only texts without a decimal point are read as int: "1600" is, "0.610351562" is not.
    if (text.line.find('.') == std::string::npos) {
        EXPECT_EQ(read(0), std::stoi(text.line));
    }
    // The same through the device's directory and a held-open reader.
    EXPECT_EQ(iio::SysfsDir(devicePath(c.device)).readValue(c.file), text.line);
    EXPECT_DOUBLE_EQ(iio::InfoReader(path).read(), std::stod(text.line));
}

// The rows cover all seven drivers. A two-word attribute is split over attr1 and attr2, as "mean"
// and "raw" for in_temp0_mean_raw, while in_shunt_resistor is channel "shunt" with the single word
// "resistor".
INSTANTIATE_TEST_SUITE_P(Drivers, KernelTypedRead, ::testing::Values(
    TypedRead{kernel::ADS1015, "voltage", 0, "raw", "", "in_voltage0_raw", "0"},
    TypedRead{kernel::ADS1015, "voltage", 3, "scale", "", "in_voltage3_scale", "1.000000000"},
    TypedRead{kernel::ADS1015, "voltage", 2, "sampling", "frequency", "in_voltage2_sampling_frequency", "1600"},
    TypedRead{kernel::TMP006, "temp", -1, "scale", "", "in_temp_scale", "31.250000"},
    TypedRead{kernel::TMP006, "voltage", -1, "scale", "", "in_voltage_scale", "0.156250"},
    TypedRead{kernel::OPT3001, "illuminance", -1, "integration", "time", "in_illuminance_integration_time", "0.100000"},
    TypedRead{kernel::DS4424, "current", 2, "raw", "", "out_current2_raw", "0"},
    TypedRead{kernel::BMP280, "pressure", -1, "oversampling", "ratio", "in_pressure_oversampling_ratio", "16"},
    TypedRead{kernel::BMP280, "temp", -1, "oversampling", "ratio", "in_temp_oversampling_ratio", "2"},
    TypedRead{kernel::AD7291, "voltage", -1, "scale", "", "in_voltage_scale", "0.610351562"},
    TypedRead{kernel::AD7291, "temp", 0, "scale", "", "in_temp0_scale", "250"},
    TypedRead{kernel::AD7291, "temp", 0, "mean", "raw", "in_temp0_mean_raw", "0"},
    TypedRead{kernel::INA226, "voltage", 0, "scale", "", "in_voltage0_scale", "0.002500000"},
    TypedRead{kernel::INA226, "voltage", 1, "integration", "time", "in_voltage1_integration_time", "0.001100"},
    TypedRead{kernel::INA226, "current", 3, "scale", "", "in_current3_scale", "0.250000000"},
    TypedRead{kernel::INA226, "power", 2, "scale", "", "in_power2_scale", "6.250000000"},
    TypedRead{kernel::INA226, "shunt", -1, "resistor", "", "in_shunt_resistor", "0.010000000"}));

TEST_F(KernelTest, RawValuesFollowTheChipsRegisters)
{
    // ina226 reads its registers as big-endian words: 0x3412 on the wire
    // (little-endian) is 0x1234 = 4660 to the driver.
    kernel::setRegister("0x41", "0x02", "0x3412", "w");
    // Swapped the same way, 0x0100 goes out as the bytes 00 01, which the driver reads as 0x0001 =
    // 1.
    kernel::setRegister("0x41", "0x04", "0x0100", "w");
    iio::Device ina226 = device(kernel::INA226);
    EXPECT_EQ(ina226.getChannel("voltage").get<int>(1, "raw"), 4660);
    EXPECT_EQ(ina226.getChannel("current").get<int>(3, "raw"), 1);
    // The reader is opened before the register changes and used again after it, so the second read
    // must fetch a fresh value from the driver, not repeat 4660.
    iio::InfoReader reader = ina226.getChannel("voltage").getInfoReader(1, "raw");
    EXPECT_EQ(reader.read(), 4660.0);
    kernel::setRegister("0x41", "0x02", "0x0000", "w");
    EXPECT_EQ(reader.read(), 0.0);
    // Both registers are left at zero. The checks above are EXPECTs, so a mismatch does not end
    // the test before this line.
    kernel::setRegister("0x41", "0x04", "0x0000", "w");
}

// ------------------------------------------------------- the DAC: writes

// ds4424's out_current0..3_raw take -127..127 (a sign and seven bits) and
// refuse everything else, -128 too.
class KernelDac : public KernelTest {
protected:
    // googletest calls TearDown even when SetUp skipped the test. Without the guard, the write
    // would go to whatever /sys holds outside the guest, or throw because the file does not exist.
    void TearDown() override
    {
        if (!IsSkipped())
            iio::SysfsDir(dacPath).writeValue("out_current0_raw", "0");
    }

    // Must stay declared before rawPath, which is built from it: members are initialized in the
    // order of their declaration.
    const std::string dacPath = devicePath(kernel::DS4424);
    const std::string rawPath = dacPath + "/out_current0_raw";
};

TEST_F(KernelDac, AcceptedValuesReadBack)
{
    iio::Device dac = device(kernel::DS4424);
    iio::Channel& current = dac.getChannel("current");
    // Both ends of the range, the values around zero and one in between. Each is checked by a
    // plain read and by the library, so an error in the library's reading cannot hide one in its
    // writing.
    for (int value : {-127, -1, 0, 1, 42, 127}) {
        SCOPED_TRACE(value);
        current.set(0, "raw", value);
        EXPECT_EQ(kernelText(rawPath).line, std::to_string(value));
        EXPECT_EQ(current.get<int>(0, "raw"), value);
    }
    current.set(0, "raw", std::string("-7"));
    EXPECT_EQ(current.get<int>(0, "raw"), -7);
    iio::SysfsDir(dacPath).writeValue("out_current0_raw", "99");
    EXPECT_EQ(kernelText(rawPath).line, "99");
    iio::InfoWriter writer(rawPath);
    writer.write(-100);
    EXPECT_EQ(kernelText(rawPath).line, "-100");
}

TEST_F(KernelDac, RefusedValuesThrowWithThePathAndLeaveTheValue)
{
    iio::Device dac = device(kernel::DS4424);
    iio::Channel& current = dac.getChannel("current");
    // A known accepted value, so that the later checks for "5" show that no refused write changed
    // it.
    current.set(0, "raw", 5);
    const std::string message = "Unable to write to: " + rawPath;
    // 128 and -128 are the first values outside the range on either side.
    expectSystemError([&] { current.set(0, "raw", 128); }, message, EINVAL);
    expectSystemError([&] { current.set(0, "raw", -128); }, message, EINVAL);
    // A double goes out as "1.500000", which an integer attribute refuses.
    expectSystemError([&] { current.set(0, "raw", 1.5); }, message, EINVAL);
    expectSystemError([&] { current.set(0, "raw", std::string("ten")); }, message, EINVAL);
    expectSystemError([&] { iio::SysfsDir(dacPath).writeValue("out_current0_raw", "1000"); }, message, EINVAL);
    EXPECT_EQ(kernelText(rawPath).line, "5");

    iio::InfoWriter writer(rawPath);
    // The writer reports through its own exception type and message, but with the same errno as
    // the channel. Its constructor stands outside the check, so the refusal has to come from
    // write.
    expectSystemError<iio::InfoIOException>([&] { writer.write(200); }, "Failed to write:" + rawPath, EINVAL);
    EXPECT_EQ(kernelText(rawPath).line, "5");
}

TEST_F(KernelDac, AHeldOpenReaderSeesEveryNewValue)
{
    iio::Device dac = device(kernel::DS4424);
    iio::Channel& current = dac.getChannel("current");
    iio::InfoReader reader = current.getInfoReader(0, "raw");
    iio::InfoWriter writer = current.getInfoWriter(0, "raw");
    // The accepted range is symmetric, so -value is accepted whenever value is. Lengths change
    // between writes, as from "-127" to "127", which would show characters left over from an
    // earlier text, and 64 comes twice to repeat a store.
    const std::vector<int> values = {3, -127, 127, 0, -1, 64, 64, -64};
    for (int value : values) {
        SCOPED_TRACE(value);
        current.set(0, "raw", value);
        EXPECT_EQ(reader.read(), value);
        // Channel and held-open writer take turns on the same file, and the one reader must see
        // both: for 3 it reads 3, then -3.
        writer.write(-value);
        EXPECT_EQ(reader.read(), -value);
    }
}

TEST_F(KernelTest, AnInputChannelRefusesAWriteWithEinval)
{
    // Every IIO attribute has a store routine: the refusal comes at write(2).
    const std::string path = devicePath(kernel::ADS1015) + "/in_voltage0_raw";
    iio::Device adc = device(kernel::ADS1015);
    expectSystemError([&] { adc.getChannel("voltage").set(0, "raw", 1); }, "Unable to write to: " + path, EINVAL);
}

// --------------------------------------------------------- open refusals

TEST_F(KernelTest, TheNameFileRefusesWritersEvenForRoot)
{
    const std::string dir = devicePath(kernel::DS4424);
    const std::string path = dir + "/name";
    // The file has no write permission and sysfs applies that to root as well, so the refusal
    // comes at open. Hence the message differs from that of a refused value, and the InfoWriter
    // below throws from its constructor.
    expectSystemError([&] { iio::SysfsDir(dir).writeValue("name", "x"); }, "Unable to open file: " + path, EACCES);
    expectSystemError([&] { iio::InfoWriter writer(path); }, "Unable to open file: " + path, EACCES);
    EXPECT_EQ(kernelText(path).line, "ds4424");
}

TEST_F(KernelTest, SysfsCreatesNoFiles)
{
    const std::string dir = devicePath(kernel::DS4424);
    iio::Device dac = device(kernel::DS4424);
    struct Case {
        const char* file;
        // The lambdas hold dac and dir by reference, so they may run only while this test's locals
        // live.
        std::function<void()> write;
    };
    const std::vector<Case> cases = {
        {"out_current0_scale", [&] { dac.getChannel("current").set(0, "scale", 2); }},
        {"no_such_attribute", [&] { iio::SysfsDir(dir).writeValue("no_such_attribute", "1"); }},
        {"out_current9_raw", [&] { iio::InfoWriter writer(dir + "/out_current9_raw"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        // Opening a missing file for writing alone would give ENOENT. EACCES is what sysfs answers
        // to an open that also asks to create the file.
        expectSystemError(c.write, "Unable to open file: " + path, EACCES);
        struct stat st {};
        // errno is checked next, so no other call may come between the two lines.
        EXPECT_EQ(::stat(path.c_str(), &st), -1);
        EXPECT_EQ(errno, ENOENT);
    }
}

// ------------------------------------------------------ driver read errors

struct ReadError {
    int device;
    const char* type;
    const char* attr;
    const char* file;
    int error;
    bool slow; // each read takes seconds: only the library's two read paths
};

class KernelReadError : public KernelTest, public ::testing::WithParamInterface<ReadError> {};

TEST_P(KernelReadError, CarriesTheDriversCode)
{
    const ReadError& c = GetParam();
    const std::string dir = devicePath(c.device);
    const std::string path = dir + "/" + c.file;
    // Slow rows skip the plain read here and two more library reads below, which leaves two reads
    // of about 5 s each for tmp006.
    if (!c.slow) {
        ASSERT_EQ(kernelText(path).error, c.error) << path;
    }

    iio::Device dev = device(c.device);
    iio::Channel& channel = dev.getChannel(c.type);
    const std::string message = "Unable to read from: " + path;
    expectSystemError([&] { channel.get<int>(-1, c.attr); }, message, c.error);
    if (!c.slow) {
        expectSystemError([&] { channel.get<std::string>(-1, c.attr); }, message, c.error);
        expectSystemError([&] { iio::SysfsDir(dir).readValue(c.file); }, message, c.error);
    }
    // Opening succeeds even for a file whose reads fail, so the constructor stays outside the
    // check and only read may throw.
    iio::InfoReader reader(path);
    expectSystemError<iio::InfoIOException>([&] { reader.read(); }, "Failed to read:" + path, c.error);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelReadError, ::testing::Values(
    // tmp006: the stub never reports a finished conversion; the driver polls
    // for it 5 s on each read (in_voltage_raw fails the same way).
    ReadError{kernel::TMP006, "temp", "raw", "in_temp_raw", EIO, true},
    // opt3001: no interrupt ever comes.
    ReadError{kernel::OPT3001, "illuminance", "input", "in_illuminance_input", ETIMEDOUT, false}));

// ------------------------------------------- ina226: the shunt resistor

class KernelShunt : public KernelTest {
protected:
    // Other tests rely on this value: the KernelTypedRead row for in_shunt_resistor expects
    // "0.010000000".
    void TearDown() override
    {
        if (!IsSkipped())
            iio::SysfsDir(dir).writeValue("in_shunt_resistor", "0.01");
    }

    const std::string dir = devicePath(kernel::INA226);
    const std::string path = dir + "/in_shunt_resistor";
};

TEST_F(KernelShunt, SmallResistancesGoOutWithoutAnExponent)
{
    // The driver parses plain decimals only.
    expectSystemError([&] { iio::SysfsDir(dir).writeValue("in_shunt_resistor", "1e-05"); },
                      "Unable to write to: " + path, EINVAL);

    iio::Device ina226 = device(kernel::INA226);
    iio::Channel& shunt = ina226.getChannel("shunt");
    // The usual short form of this number is 1e-05, the text just refused, so the library has to
    // write it out in decimals.
    shunt.set(-1, "resistor", 0.00001);
    EXPECT_EQ(kernelText(path).line, "0.000010000");
    EXPECT_DOUBLE_EQ(shunt.get<double>(-1, "resistor"), 0.00001);

    // Moves the file off 0.00001 first; otherwise the last check would pass even if the writer
    // stored nothing.
    shunt.set(-1, "resistor", 0.002);
    iio::InfoWriter writer(path);
    writer.write(0.00001);
    EXPECT_EQ(kernelText(path).line, "0.000010000");
}

} // namespace
