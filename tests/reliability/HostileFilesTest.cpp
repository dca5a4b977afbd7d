// SPDX-License-Identifier: MIT
// Attribute files that a driver, a broken mount or a hostile user could put
// in a device directory: NUL bytes, carriage returns, a huge first line, text
// where a number belongs, numbers at and beyond the limits of int and double,
// and names that are directories or dangling links. Each must give the
// documented value or exception, never a crash or a hang.

#include <iio/merrow.hpp>

#include "support/FakeDir.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace iio::test {
namespace {

// The bound on a first line, 1048576 bytes. The tests use both sides of it: a line of 1048575
// bytes reads, and one of 1048576 is refused.
constexpr std::size_t kMegabyte = 1024 * 1024;

// The expected result of converting a line: a value or one of the two
// conversion errors.
template <typename T>
struct Outcome {
    enum Kind { Value, InvalidArgument, OutOfRange } kind;
    // Has a meaning only when kind is Value; invalid() and outOfRange() fill it with T().
    T value;
};

// T comes from the argument, so the literal has to match the column: value(1) is an Outcome<int>
// and value(1.0) an Outcome<double>. The other two helpers have no argument to deduce from and
// need T spelled out.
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

// function is the name expected in the error, "stoi" or "stod". Doubles are compared exactly,
// which holds because the expected literal and the text in the file stand for the same double. An
// exception in the Value case is not caught here and fails the test.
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

// One file content with what each way of reading makes of it. Content and line are std::string and
// not C strings because some cases contain NUL bytes.
struct ContentCase {
    const char* label;
    std::string content; // the whole file
    std::string line;    // what readValue gives
    Outcome<int> asInt;
    Outcome<double> asDouble;
};

std::vector<ContentCase> contentCases()
{
    // The longest first lines that read: one byte short of a megabyte.
    const std::string letters(kMegabyte - 1, 'x');
    // As a number this has more than a million digits, far above the 309 or so that a double can
    // reach, so both conversions report a range error and not an invalid argument.
    const std::string digits(kMegabyte - 1, '1');
    // The two digits and 1048573 blanks make 1048575 bytes, one less than the bound. The
    // conversions stop at the first blank and give 12.
    const std::string padded = "12" + std::string(kMegabyte - 3, ' ');
    // The conversions skip leading white space, take the longest numeric start and ignore the
    // rest. "4\r2" is thus 4, "1e309" is 1 as an int but out of range as a double, and "\r" has no
    // digits at all. Strings with a NUL carry an explicit length, since the constructor would
    // otherwise stop at it, and the literals are split because "\02" would be a single octal
    // escape.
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
        {"a megabyte less one of letters, no newline", letters, letters, invalid<int>(),
         invalid<double>()},
        {"a megabyte less one of letters and a newline", letters + "\n", letters,
         invalid<int>(), invalid<double>()},
        {"a megabyte less one of digits, no newline", digits, digits, outOfRange<int>(),
         outOfRange<double>()},
        {"a number and blanks to a megabyte less one, no newline", padded, padded, value(12),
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
    // Uses tree_, so tree_ has to stay declared before dir_: members are initialised in the order
    // of their declaration, whatever this list says.
    HostileFiles() : dir_(tree_.root())
    {
        // Beside one regular file stand a directory, a link to a missing target and a link to
        // itself. Following the last one never ends, which the system reports as ELOOP.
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
        // Each case overwrites the same file, so the name and the index stay fixed while only the
        // content changes.
        tree_.file("in_voltage0_raw", c.content);
        Channel channel(dir_, "in_voltage");

        // The line loses its newline and nothing else: "42\r\n" is read as "42\r", and a NUL stays
        // in place. The string form of get must return the same bytes.
        EXPECT_EQ(dir_.readValue("in_voltage0_raw"), c.line);
        EXPECT_EQ(channel.get<std::string>(0, "raw"), c.line);
        expectOutcome(c.asInt, "stoi", [&] { return channel.get<int>(0, "raw"); });
        expectOutcome(c.asDouble, "stod", [&] { return channel.get<double>(0, "raw"); });

        // The reader converts as get<double> does, and a conversion error
        // leaves it ready for the next call.
        InfoReader reader = channel.getInfoReader(0, "raw");
        expectOutcome(c.asDouble, "stod", [&] { return reader.read(); });
        // The repeated read must end as the first did. An error state or a file position left
        // behind by the first would show here as a different result.
        expectOutcome(c.asDouble, "stod", [&] { return reader.read(); });

        // Existence does not depend on the content, so it holds for the cases that do not convert,
        // too.
        EXPECT_TRUE(channel.exists(0, "raw"));
    }
}

TEST_F(HostileFiles, ADirectoryExistsButCannotBeReadOrWritten)
{
    Channel channel(dir_, "in_voltage");
    const std::string path = tree_.path("in_voltage1_raw");

    EXPECT_EQ(dir_.getFilePath("in_voltage1_raw"), path);
    EXPECT_TRUE(channel.exists(1, "raw"));
    // The system opens a directory for reading and refuses only the read, hence "Unable to read
    // from" here. Opening it for writing is refused at once, so set() and getInfoWriter() below
    // report "Unable to open file" with the same EISDIR.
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
    // A steady clock is not moved by changes to the system time, so the lower bound on the elapsed
    // time below holds. There is no upper bound, because a loaded machine may take longer than the
    // pause.
    const auto start = std::chrono::steady_clock::now();
    expectSystemError<InfoIOException>([&] { reader.read(); }, "Failed to read:" + path, EISDIR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

TEST_F(HostileFiles, ADanglingOrLoopingLinkDoesNotExist)
{
    Channel channel(dir_, "in_voltage");
    // The index goes into the file name and error is the errno expected for it: in_voltage2_raw
    // gives ENOENT and in_voltage3_raw gives ELOOP.
    struct LinkCase {
        int index;
        int error;
    };
    for (const LinkCase& link : {LinkCase{2, ENOENT}, LinkCase{3, ELOOP}}) {
        const std::string name = "in_voltage" + std::to_string(link.index) + "_raw";
        const std::string path = tree_.path(name);
        SCOPED_TRACE(name);
        // Looks at the link itself and not at its target. Without this check the expectations for
        // the dangling link would also hold if the link had not been created.
        ASSERT_TRUE(tree_.exists(name));

        // The lookup gives one message for both links, so only the error code tells a missing
        // target from a loop.
        expectSystemError([&] { dir_.getFilePath(name); }, "File does not exist: " + path,
                          link.error);
        EXPECT_FALSE(channel.exists(link.index, "raw"));
        // The message tells which step failed. readValue() and get() report the opening of the
        // file, while getInfoReader() and getInfoWriter() report the path lookup that comes before
        // it.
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
    // The length 13 covers the whole literal, including the NUL. The first line is its first five
    // bytes, "ad", NUL, "c" and the carriage return; the newline and the second line are dropped.
    tree.attr("iio:device0", "name", std::string("ad\0c\r\nsecond\n", 13))
        .dir("bus/iio/devices/iio:device1/name")
        .symlink("bus/iio/devices/iio:device2/name", "nowhere");
    EXPECT_EQ(Device(tree.entryPath("iio:device0"), Device::DEVICE).getName(),
              std::string("ad\0c\r", 5));

    const std::string directory = tree.entryPath("iio:device1") + "/name";
    expectSystemError([&] { Device(tree.entryPath("iio:device1"), Device::DEVICE); },
                      "Unable to read from: " + directory, EISDIR);
    const std::string dangling = tree.entryPath("iio:device2") + "/name";
    // A trigger reads its name file during construction just as a device does, so the failure
    // appears here under the other type.
    expectSystemError([&] { Device(tree.entryPath("iio:device2"), Device::TRIGGER); },
                      "Unable to open file: " + dangling, ENOENT);
}

// A NUL byte ends a name for every system call, so raw\0zz would address
// in_voltage0_raw: each operation refuses such a name or word, naming itself,
// before its directory is asked for anything.
TEST(HostileNames, ANulByteIsRefusedBeforeAnyFileIsTouched)
{
    const std::string word("raw\0zz", 6);
    FakeDir dir({"in_voltage0_raw", "in_voltage_scale"});
    // The file that the cut-off name would reach exists and holds a value. An operation that lost
    // the part after the NUL would therefore succeed and be noticed.
    dir.with("in_voltage0_raw", "5").with("in_voltage_scale", "1");
    Channel channel(dir, "in_voltage");
    // Building the channel lists the directory, so the log is not empty at this point. The checks
    // below compare with this size and not with zero.
    const std::size_t callsAfterBuilding = dir.calls.size();

    struct Call {
        const char* operation;
        std::function<void()> run;
    };
    // The overloads are listed one by one, with the NUL in the only word, the first of two or the
    // second, because each has to make the check itself. The last entries cover the constructor,
    // whose prefix has 12 bytes with the NUL, and getConverted().
    const std::vector<Call> calls{
        {"Channel::get", [&] { channel.get<int>(0, word); }},
        {"Channel::get", [&] { channel.get<double>(0, word); }},
        {"Channel::get", [&] { channel.get<std::string>(0, word); }},
        {"Channel::get", [&] { channel.get<int>(0, "x", word); }},
        {"Channel::get", [&] { channel.get<double>(0, word, "x"); }},
        {"Channel::get", [&] { channel.get<std::string>(0, "x", word); }},
        {"Channel::set", [&] { channel.set(0, word, 9); }},
        {"Channel::set", [&] { channel.set(0, word, 9.5); }},
        {"Channel::set", [&] { channel.set(0, word, std::string("9")); }},
        {"Channel::set", [&] { channel.set(0, "x", word, 9); }},
        {"Channel::set", [&] { channel.set(0, word, "x", 9.5); }},
        {"Channel::set", [&] { channel.set(0, "x", word, std::string("9")); }},
        {"Channel::getAvailableValues", [&] { channel.getAvailableValues(0, word); }},
        {"Channel::getAvailableValues", [&] { channel.getAvailableValues(0, "x", word); }},
        {"Channel::getInfoReader", [&] { channel.getInfoReader(0, word); }},
        {"Channel::getInfoReader", [&] { channel.getInfoReader(0, word, "x"); }},
        {"Channel::getInfoWriter", [&] { channel.getInfoWriter(0, word); }},
        {"Channel::getInfoWriter", [&] { channel.getInfoWriter(0, "x", word); }},
        {"Channel", [&] { Channel(dir, std::string("in_voltage\0x", 12)); }},
        {"Channel::getConverted", [&] { channel.getConverted(0, word); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.operation);
        try {
            call.run();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            const std::string what = error.what();
            // rfind() with position 0 can match only at the start, so this asks whether the
            // message begins with the name of the operation. Another exception type is not caught
            // here and fails the test.
            EXPECT_EQ(what.rfind(std::string(call.operation) + ": NUL byte in the name: ", 0), 0U)
                << what;
            // The NUL has to appear as the four characters \x00. A raw NUL would end the C string
            // that what() returns and hide the rest of the name.
            EXPECT_NE(what.find("\\x00"), std::string::npos) << what;
        }
        // Checked after each call, so a directory access is reported under the operation that made
        // it.
        EXPECT_EQ(dir.calls.size(), callsAfterBuilding);
    }
    // exists() answers false where the others throw, but it too must decide this without asking
    // the directory, as the count below confirms.
    EXPECT_FALSE(channel.exists(0, word));
    EXPECT_FALSE(channel.exists(0, word, "x"));
    EXPECT_FALSE(channel.exists(0, "x", word));
    EXPECT_EQ(dir.calls.size(), callsAfterBuilding);
    EXPECT_TRUE(dir.written.empty());
}

TEST(HostileNames, ANulByteInADeviceAttributeOrTypeIsRefusedBeforeAnyFileIsTouched)
{
    // The 20 bytes are the 18 of "sampling_frequency", the NUL and an x. The fake directory holds
    // a value under the shorter name, so an attribute cut at the NUL would be found.
    const std::string attr("sampling_frequency\0x", 20);
    auto owned = std::make_unique<FakeDir>(std::vector<std::string>{"name", "in_voltage0_raw"});
    // Taken before the pointer is moved. The move hands over ownership but leaves the object where
    // it is, so the reference stays valid as long as device lives.
    FakeDir& dir = *owned;
    dir.with("name", "adc").with("in_voltage0_raw", "5").with("sampling_frequency", "10");
    Device device(std::move(owned), Device::DEVICE, 0);
    const std::size_t callsAfterBuilding = dir.calls.size();

    struct Call {
        const char* operation;
        std::function<void()> run;
    };
    // The getChannel() entries need no file, yet they follow the same rule: the name is refused
    // with the operation's own prefix and not reported as an unknown channel.
    const std::vector<Call> calls{
        {"Device::getAttribute", [&] { device.getAttribute<int>(attr); }},
        {"Device::getAttribute", [&] { device.getAttribute<double>(attr); }},
        {"Device::getAttribute", [&] { device.getAttribute<std::string>(attr); }},
        {"Device::setAttribute", [&] { device.setAttribute(attr, 1); }},
        {"Device::setAttribute", [&] { device.setAttribute(attr, 1.5); }},
        {"Device::setAttribute", [&] { device.setAttribute(attr, std::string("1")); }},
        {"Device::getAvailableValues", [&] { device.getAvailableValues(attr); }},
        {"Device::getChannel", [&] { device.getChannel(std::string("voltage\0x", 9)); }},
        {"Device::getChannel",
         [&] { device.getChannel(std::string("voltage\0x", 9), Channel::IN); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.operation);
        try {
            call.run();
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            const std::string what = error.what();
            EXPECT_EQ(what.rfind(std::string(call.operation) + ": NUL byte in the name: ", 0), 0U)
                << what;
        }
        EXPECT_EQ(dir.calls.size(), callsAfterBuilding);
    }
    EXPECT_FALSE(device.hasAttribute(attr));
    EXPECT_FALSE(device.hasChannel(std::string("voltage\0x", 9)));
    EXPECT_FALSE(device.hasChannel(std::string("voltage\0x", 9), Channel::IN));
    // The counterpart to the refusals above: the same lookup without the NUL finds the channel, so
    // the false answers come from the NUL. The count below shows that this lookup makes no
    // directory call either.
    EXPECT_TRUE(device.hasChannel("voltage", Channel::IN));
    EXPECT_EQ(dir.calls.size(), callsAfterBuilding);
    EXPECT_TRUE(dir.written.empty());
}

TEST(HostileNames, ANulByteAddressesNoFileOnDisk)
{
    TempTree tree;
    tree.entry("iio:device0", "adc").attr("iio:device0", "in_voltage0_raw", "5\n");
    const std::string entry = tree.entryPath("iio:device0");
    Device device(entry, Device::DEVICE);
    Channel& channel = device.getChannel("voltage");

    EXPECT_THROW(channel.set(0, std::string("raw\0zz", 6), 9), std::invalid_argument);
    // The system would take raw\0zz for in_voltage0_raw, so a write that got through would leave 9
    // in this file. The unchanged content shows that the refusal came first.
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_raw"), "5\n");
    EXPECT_FALSE(channel.exists(0, std::string("raw\0x", 5)));
    EXPECT_TRUE(channel.exists(0, "raw"));
    EXPECT_FALSE(device.hasChannel(std::string("voltage\0x", 9)));
    expectError<std::invalid_argument>([&] { device.getChannel(std::string("voltage\0x", 9)); },
                                       "Device::getChannel: NUL byte in the name: voltage\\x00x");

    // The library's own directory refuses a NUL in the name or in its path.
    SysfsDir dir(entry);
    const std::string name("in_voltage0_raw\0x", 17);
    // The messages of the three file operations give the full path with the NUL spelled out.
    // listFiles() below shows only the pattern when the NUL is in the pattern, and the directory
    // path when it is there.
    const std::string shown = entry + "/in_voltage0_raw\\x00x";
    expectError<std::invalid_argument>([&] { dir.readValue(name); },
                                       "SysfsDir::readValue: NUL byte in the name: " + shown);
    expectError<std::invalid_argument>([&] { dir.writeValue(name, "1"); },
                                       "SysfsDir::writeValue: NUL byte in the name: " + shown);
    expectError<std::invalid_argument>([&] { dir.getFilePath(name); },
                                       "SysfsDir::getFilePath: NUL byte in the name: " + shown);
    expectError<std::invalid_argument>(
        [&] { dir.listFiles(std::string("in_\0*", 5)); },
        "SysfsDir::listFiles: NUL byte in the name: in_\\x00*");
    // Constructing the directory object with such a path is accepted, and the refusal comes with
    // its first use. Cut at the NUL, the path would name the real entry, and the listing would
    // succeed on the wrong directory.
    SysfsDir truncated(entry + std::string("\0/x", 3));
    expectError<std::invalid_argument>(
        [&] { truncated.listFiles("*"); },
        "SysfsDir::listFiles: NUL byte in the name: " + entry + "\\x00/x");
    // Reading the name file is the first thing the device asks of its directory, so the message
    // names readValue and the path ends in /name.
    expectError<std::invalid_argument>(
        [&] { Device(entry + std::string("\0/x0", 4), Device::DEVICE); },
        "SysfsDir::readValue: NUL byte in the name: " + entry + "\\x00/x0/name");
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/in_voltage0_raw"), "5\n");

    const std::string root = tree.root() + std::string("\0/x", 3);
    expectError<std::invalid_argument>([&] { getFileList(root, "*"); },
                                       "getFileList: NUL byte in the name: " + tree.root() + "\\x00/x");
    expectError<std::invalid_argument>(
        [&] { getFileList(tree.root(), std::string("*\0", 2)); },
        "getFileList: NUL byte in the name: *\\x00");
    // Both Discovery functions put their own name into the message, so the caller sees the
    // function that was called and not getFileList.
    expectError<std::invalid_argument>(
        [&] { Discovery::getList(Device::DEVICE, root); },
        "Discovery::getList: NUL byte in the name: " + tree.root() + "\\x00/x");
    expectError<std::invalid_argument>(
        [&] { Discovery::findByName("adc", Device::DEVICE, root); },
        "Discovery::findByName: NUL byte in the name: " + tree.root() + "\\x00/x");
}

// A first line of a megabyte or more is refused with EFBIG, whatever reads it,
// after at most a megabyte: a link to /dev/zero cannot grow memory without
// bound.
TEST(HostileLongLines, AFirstLineOfAMegabyteOrMoreIsTooBig)
{
    struct LongCase {
        const char* label;
        std::string content; // empty: a link to /dev/zero
    };
    // The lengths lie at and above the bound. In the case with the late newline the line is
    // exactly 1048576 blanks, one more than the longest line that reads, and the 7 after it must
    // not matter.
    const std::vector<LongCase> cases{
        {"a megabyte and a newline", std::string(kMegabyte, 'x') + "\n"},
        {"a megabyte, no newline", std::string(kMegabyte, '1')},
        {"two megabytes of digits", std::string(2 * kMegabyte, '1')},
        {"a newline one byte too late", std::string(kMegabyte, ' ') + "\n7\n"},
        {"/dev/zero", ""},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A tree for each case, so that the links to /dev/zero and the regular files do not meet
        // under the same names.
        TempTree tree;
        // These are read in different ways below: name by the device constructor, the raw and
        // available files through the channel, and the other two directly by readValue().
        const char* const files[] = {"name", "in_voltage0_raw", "in_voltage_scale_available",
                                     "sampling_frequency", "label"};
        tree.devicesDir();
        for (const char* file : files) {
            const std::string relative = std::string("bus/iio/devices/iio:device0/") + file;
            // Empty content stands for the link and not for an empty file. The device has no end
            // and no newline, so only the bound stops the read.
            if (c.content.empty())
                tree.symlink(relative, "/dev/zero");
            else
                tree.file(relative, c.content);
        }
        const std::string entry = tree.entryPath("iio:device0");
        SysfsDir dir(entry);
        for (const char* file : files)
            expectSystemError([&] { dir.readValue(file); },
                              "Unable to read from: " + entry + "/" + file, EFBIG);
        expectSystemError([&] { Device(entry, Device::DEVICE); },
                          "Unable to read from: " + entry + "/name", EFBIG);

        // Built on the directory itself because the device cannot be constructed with this name
        // file. The channel only lists names when it is built, so the long contents do not disturb
        // it yet.
        Channel channel(dir, "in_voltage");
        const std::string raw = "Unable to read from: " + entry + "/in_voltage0_raw";
        expectSystemError([&] { channel.get<std::string>(0, "raw"); }, raw, EFBIG);
        expectSystemError([&] { channel.get<int>(0, "raw"); }, raw, EFBIG);
        expectSystemError([&] { channel.get<double>(0, "raw"); }, raw, EFBIG);
        expectSystemError([&] { channel.getAvailableValues(-1, "scale"); },
                          "Unable to read from: " + entry + "/in_voltage_scale_available", EFBIG);

        // The reader fails both attempts, and the next read starts afresh.
        InfoReader reader = channel.getInfoReader(0, "raw");
        expectSystemError<InfoIOException>([&] { reader.read(); },
                                           "Failed to read:" + entry + "/in_voltage0_raw", EFBIG);
        tree.file("bus/iio/devices/iio:device0/in_voltage_raw", "3\n");
        // Index -1 leaves the number out, so this reader opens in_voltage_raw, the short file
        // written just above, and not the file that failed.
        InfoReader small = channel.getInfoReader(-1, "raw");
        EXPECT_EQ(small.read(), 3.0);
    }
}

TEST(HostileLongLines, AreRefusedOnTheDeviceFilesToo)
{
    TempTree tree;
    // The name file is short here, so the device can be built. Its construction does not read the
    // label, the trigger or the attribute, and the errors appear only when each is asked for.
    tree.entry("iio:device0", "adc")
        .file("bus/iio/devices/iio:device0/sampling_frequency", std::string(kMegabyte, '1'))
        .symlink("bus/iio/devices/iio:device0/label", "/dev/zero")
        .symlink("bus/iio/devices/iio:device0/trigger/current_trigger", "/dev/zero");
    const std::string entry = tree.entryPath("iio:device0");
    Device device(entry, Device::DEVICE);
    expectSystemError([&] { device.getAttribute<int>("sampling_frequency"); },
                      "Unable to read from: " + entry + "/sampling_frequency", EFBIG);
    expectSystemError([&] { device.getLabel(); }, "Unable to read from: " + entry + "/label",
                      EFBIG);
    expectSystemError([&] { device.getCurrentTrigger(); },
                      "Unable to read from: " + entry + "/trigger/current_trigger", EFBIG);
}

// The bound is found by counting, not by reading on: from a FIFO whose writer
// sends a megabyte and ten bytes more and keeps it open, readValue takes
// exactly a megabyte and returns; the ten bytes are still there.
TEST(HostileLongLines, NothingBeyondTheBoundIsRead)
{
    TempTree tree;
    tree.dir("d");
    const std::string fifo = tree.path("d/in_voltage0_raw");
    // An assertion that ends the test has to come before the thread starts: leaving the function
    // with a thread that is not joined would terminate the program.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    constexpr std::size_t extra = 10;
    // Declared before the thread, which uses it by reference, and needed until join() has
    // returned.
    std::promise<void> done;
    // The writing needs a thread of its own. Opening a FIFO for writing blocks until a reader
    // opens it, and a megabyte is more than a pipe normally buffers, so a single thread would wait
    // for itself.
    std::thread writer([&fifo, &done] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string data(kMegabyte + extra, 'x');
        std::size_t written = 0;
        // write() may take only part of the data, so the loop goes on from the bytes already
        // accepted. If the open failed, the loop is skipped, but the thread still waits for the
        // signal below.
        while (fd >= 0 && written < data.size()) {
            const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        done.get_future().wait(); // holds the FIFO open: no end of file
        if (fd >= 0)
            ::close(fd);
    });
    SysfsDir dir(tree.path("d"));
    // A read that looked for the end of the line or of the file would take the ten extra bytes and
    // then block, since the writer keeps its end open until done is set.
    expectSystemError([&] { dir.readValue("in_voltage0_raw"); },
                      "Unable to read from: " + fifo, EFBIG);
    // The rest, read while the writer still holds the FIFO open.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Twice the expected size, so that a surplus shows. If readValue() had stopped short of the
    // megabyte, more than ten bytes would be left and got could exceed extra.
    std::string rest(2 * extra, '\0');
    std::size_t got = 0;
    // The descriptor does not block, so an empty FIFO gives an error at once and the loop tries
    // again after a millisecond. The limit of 1000 attempts ends the test after a second or so if
    // the bytes do not come.
    for (int attempt = 0; fd >= 0 && got < extra && attempt < 1000; ++attempt) {
        const ssize_t n = ::read(fd, rest.data() + got, rest.size() - got);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to follow the reading and precede join(). Earlier, the writer could close the FIFO
    // before the rest is read; without it, the writer would wait forever and join() with it.
    done.set_value();
    writer.join();
    if (fd >= 0)
        ::close(fd);
    EXPECT_EQ(got, extra);
}

} // namespace
} // namespace iio::test
