// SPDX-License-Identifier: MIT
// Attribute files that a driver, a broken mount or a hostile user could put
// in a device directory: NUL bytes, carriage returns, a huge first line, text
// where a number belongs, numbers at and beyond the limits of int and double,
// and names that are directories or dangling links. Each must give the
// documented value or exception, never a crash or a hang.

#include <iio/merrow.hpp>

#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace iio::test {
namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

// The expected result of converting a line: a value or one of the two
// conversion errors.
template <typename T>
struct Outcome {
    enum Kind { Value, InvalidArgument, OutOfRange } kind;
    T value;
};

template <typename T>
Outcome<T> value(T v)
{
    return {Outcome<T>::Value, v};
}
template <typename T>
Outcome<T> invalid()
{
    return {Outcome<T>::InvalidArgument, T()};
}
template <typename T>
Outcome<T> outOfRange()
{
    return {Outcome<T>::OutOfRange, T()};
}

template <typename T, typename Call>
void expectOutcome(const Outcome<T>& expected, const char* function, Call&& call)
{
    switch (expected.kind) {
    case Outcome<T>::Value:
        EXPECT_EQ(call(), expected.value);
        break;
    case Outcome<T>::InvalidArgument:
        expectError<std::invalid_argument>(call, function);
        break;
    case Outcome<T>::OutOfRange:
        expectError<std::out_of_range>(call, function);
        break;
    }
}

struct ContentCase {
    const char* label;
    std::string content; // the whole file
    std::string line;    // what readValue gives
    Outcome<int> asInt;
    Outcome<double> asDouble;
};

std::vector<ContentCase> contentCases()
{
    const std::string letters(kMegabyte, 'x');
    const std::string digits(kMegabyte, '1');
    const std::string padded = "12" + std::string(kMegabyte, ' ');
    return {
        {"NUL inside the line", std::string("1\0" "2\n", 4), std::string("1\0" "2", 3),
         value(1), value(1.0)},
        {"NUL first", std::string("\0" "7\n", 3), std::string("\0" "7", 2), invalid<int>(),
         invalid<double>()},
        {"NULs only, no newline", std::string(3, '\0'), std::string(3, '\0'), invalid<int>(),
         invalid<double>()},
        {"carriage return and newline", "42\r\n", "42\r", value(42), value(42.0)},
        {"carriage return only", "\r", "\r", invalid<int>(), invalid<double>()},
        {"carriage return inside the line", "4\r2\n", "4\r2", value(4), value(4.0)},
        {"a megabyte of letters, no newline", letters, letters, invalid<int>(),
         invalid<double>()},
        {"a megabyte of digits, no newline", digits, digits, outOfRange<int>(),
         outOfRange<double>()},
        {"a number and a megabyte of blanks, no newline", padded, padded, value(12),
         value(12.0)},
        {"text", "abc\n", "abc", invalid<int>(), invalid<double>()},
        {"a sign alone", "-\n", "-", invalid<int>(), invalid<double>()},
        {"int maximum", "2147483647\n", "2147483647", value(INT_MAX), value(2147483647.0)},
        {"int maximum plus one", "2147483648\n", "2147483648", outOfRange<int>(),
         value(2147483648.0)},
        {"int minimum", "-2147483648\n", "-2147483648", value(INT_MIN), value(-2147483648.0)},
        {"int minimum minus one", "-2147483649\n", "-2147483649", outOfRange<int>(),
         value(-2147483649.0)},
        {"twenty digits", "99999999999999999999\n", "99999999999999999999", outOfRange<int>(),
         value(1e20)},
        {"double maximum", "1.7976931348623157e308\n", "1.7976931348623157e308", value(1),
         value(DBL_MAX)},
        {"double minimum", "-1.7976931348623157e308\n", "-1.7976931348623157e308", value(-1),
         value(-DBL_MAX)},
        {"beyond the double maximum", "1e309\n", "1e309", value(1), outOfRange<double>()},
        {"below the double minimum", "-1e309\n", "-1e309", value(-1), outOfRange<double>()},
        // A subnormal result is an underflow (ERANGE) for the conversion.
        {"smallest subnormal", "4.9e-324\n", "4.9e-324", value(4), outOfRange<double>()},
        {"beneath the subnormals", "1e-400\n", "1e-400", value(1), outOfRange<double>()},
    };
}

class HostileFiles : public ::testing::Test {
protected:
    HostileFiles() : dir_(tree_.root())
    {
        tree_.file("in_voltage_scale", "1\n")
            .dir("in_voltage1_raw")
            .symlink("in_voltage2_raw", "nowhere")
            .symlink("in_voltage3_raw", "in_voltage3_raw");
    }

    TempTree tree_;
    SysfsDir dir_;
};

TEST_F(HostileFiles, ContentGivesTheDocumentedValueOrException)
{
    for (const ContentCase& c : contentCases()) {
        SCOPED_TRACE(c.label);
        tree_.file("in_voltage0_raw", c.content);
        Channel channel(dir_, "in_voltage");

        EXPECT_EQ(dir_.readValue("in_voltage0_raw"), c.line);
        EXPECT_EQ(channel.get<std::string>(0, "raw"), c.line);
        expectOutcome(c.asInt, "stoi", [&] { return channel.get<int>(0, "raw"); });
        expectOutcome(c.asDouble, "stod", [&] { return channel.get<double>(0, "raw"); });

        // The reader converts as get<double> does, and a conversion error
        // leaves it ready for the next call.
        InfoReader reader = channel.getInfoReader(0, "raw");
        expectOutcome(c.asDouble, "stod", [&] { return reader.read(); });
        expectOutcome(c.asDouble, "stod", [&] { return reader.read(); });

        EXPECT_TRUE(channel.exists(0, "raw"));
    }
}

TEST_F(HostileFiles, ADirectoryExistsButCannotBeReadOrWritten)
{
    Channel channel(dir_, "in_voltage");
    const std::string path = tree_.path("in_voltage1_raw");

    EXPECT_EQ(dir_.getFilePath("in_voltage1_raw"), path);
    EXPECT_TRUE(channel.exists(1, "raw"));
    expectSystemError([&] { dir_.readValue("in_voltage1_raw"); }, "Unable to read from: " + path,
                      EISDIR);
    expectSystemError([&] { channel.get<int>(1, "raw"); }, "Unable to read from: " + path, EISDIR);
    expectSystemError([&] { channel.get<double>(1, "raw"); }, "Unable to read from: " + path,
                      EISDIR);
    expectSystemError([&] { channel.get<std::string>(1, "raw"); }, "Unable to read from: " + path,
                      EISDIR);
    expectSystemError([&] { channel.set(1, "raw", 5); }, "Unable to open file: " + path, EISDIR);
    expectSystemError([&] { channel.getInfoWriter(1, "raw"); }, "Unable to open file: " + path,
                      EISDIR);

    // A directory opens as an input stream, but every read of it fails: one
    // retry after the pause, then the read failure.
    InfoReader reader = channel.getInfoReader(1, "raw");
    const auto start = std::chrono::steady_clock::now();
    expectSystemError<InfoIOException>([&] { reader.read(); }, "Failed to read:" + path, EISDIR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

TEST_F(HostileFiles, ADanglingOrLoopingLinkDoesNotExist)
{
    Channel channel(dir_, "in_voltage");
    struct LinkCase {
        int index;
        int error;
    };
    for (const LinkCase& link : {LinkCase{2, ENOENT}, LinkCase{3, ELOOP}}) {
        const std::string name = "in_voltage" + std::to_string(link.index) + "_raw";
        const std::string path = tree_.path(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(tree_.exists(name));

        expectSystemError([&] { dir_.getFilePath(name); }, "File does not exist: " + path,
                          link.error);
        EXPECT_FALSE(channel.exists(link.index, "raw"));
        expectSystemError([&] { dir_.readValue(name); }, "Unable to open file: " + path,
                          link.error);
        expectSystemError([&] { channel.get<int>(link.index, "raw"); },
                          "Unable to open file: " + path, link.error);
        expectSystemError([&] { channel.get<std::string>(link.index, "raw"); },
                          "Unable to open file: " + path, link.error);
        expectSystemError([&] { channel.getInfoReader(link.index, "raw"); },
                          "File does not exist: " + path, link.error);
        expectSystemError([&] { channel.getInfoWriter(link.index, "raw"); },
                          "File does not exist: " + path, link.error);
    }
    // The reader's own constructor reports the open failure.
    expectSystemError([&] { InfoReader reader(tree_.path("in_voltage2_raw")); },
                      "Unable to open file: " + tree_.path("in_voltage2_raw"), ENOENT);
}

// The "name" file of a device is as exposed as any attribute: its content is
// kept byte for byte, and an entry that cannot be read fails the
// construction with the read's error.
TEST(HostileNameFile, IsKeptAsReadOrFailsTheDevice)
{
    TempTree tree;
    tree.attr("iio:device0", "name", std::string("ad\0c\r\nsecond\n", 13))
        .dir("bus/iio/devices/iio:device1/name")
        .symlink("bus/iio/devices/iio:device2/name", "nowhere");
    EXPECT_EQ(Device(tree.entryPath("iio:device0"), Device::DEVICE).getName(),
              std::string("ad\0c\r", 5));

    const std::string directory = tree.entryPath("iio:device1") + "/name";
    expectSystemError([&] { Device(tree.entryPath("iio:device1"), Device::DEVICE); },
                      "Unable to read from: " + directory, EISDIR);
    const std::string dangling = tree.entryPath("iio:device2") + "/name";
    expectSystemError([&] { Device(tree.entryPath("iio:device2"), Device::TRIGGER); },
                      "Unable to open file: " + dangling, ENOENT);
}

} // namespace
} // namespace iio::test
