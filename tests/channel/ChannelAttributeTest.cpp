// SPDX-License-Identifier: MIT
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "support/FakeDir.hpp"
#include "support/GlobalLocale.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using iio::Channel;
using iio::SysfsDir;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::FakeDir;
using iio::test::GlobalLocale;
using iio::test::TempTree;

namespace {

/// A caller's own directory class: it serves the real files of its path and
/// records every call as "operation name".
class RecordingDir : public SysfsDir {
public:
    using SysfsDir::SysfsDir;

    // The call is recorded before it is passed on, so it stays in the list even when the base
    // class throws.
    std::string getFilePath(const std::string& name) override
    {
        calls.push_back("getFilePath " + name);
        return SysfsDir::getFilePath(name);
    }
    std::vector<std::string> listFiles(const std::string& pattern) override
    {
        calls.push_back("listFiles " + pattern);
        return SysfsDir::listFiles(pattern);
    }
    std::string readValue(const std::string& name) override
    {
        calls.push_back("readValue " + name);
        return SysfsDir::readValue(name);
    }
    void writeValue(const std::string& name, const std::string& value) override
    {
        // Only the name is kept, unlike in FakeDir, whose records also carry "=" and the value.
        // Tests that care about the written text read the file instead.
        calls.push_back("writeValue " + name);
        SysfsDir::writeValue(name, value);
    }

    // Calls in the order they arrive, the listing made by the Channel constructor first. Tests
    // clear it to look at a single operation.
    std::vector<std::string> calls;
};

/// Thrown by ThrowingDir; on purpose not derived from std::exception.
struct ForeignFault {};

/// A FakeDir whose existence test throws what the test sets.
class ThrowingDir : public FakeDir {
public:
    // The fault runs in getFilePath only, so a Channel can still list its files and be
    // constructed. The one entry gives that listing something to find.
    explicit ThrowingDir(std::function<void()> fault)
        : FakeDir({"in_voltage0_raw"}), fault_(std::move(fault))
    {
    }
    std::string getFilePath(const std::string& name) override
    {
        // Recorded before the fault runs; otherwise a throwing call would leave no trace for the
        // tests to count.
        calls.push_back("getFilePath " + name);
        // The function must not be empty: calling an empty std::function throws
        // std::bad_function_call, which is a standard exception and would look like a fault chosen
        // by the test.
        fault_();
        return "/fake/" + name;
    }

private:
    // A function rather than a stored exception, so that a test can throw any type, including one
    // outside std::exception.
    std::function<void()> fault_;
};

/// A decimal comma, with "." grouping thousands.
class CommaDecimal : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character has the value 3, a group size, and the last size repeats. With this facet a
    // fixed stream would write 1234.5 as "1.234,500000".
    std::string do_grouping() const override { return "\3"; }
};


// These overloads turn results into text so that one table can hold calls of different return
// types. Do not pass a string literal: a pointer converts to bool and would give "true".
std::string str(bool value)
{
    return value ? "true" : "false";
}

std::string str(int value)
{
    return std::to_string(value);
}

// std::to_string writes six decimals, which is why the tables expect "0.250000" for a scale of
// 0.25.
std::string str(double value)
{
    return std::to_string(value);
}

} // namespace

// --- One call on the directory per operation ----------------------------------

TEST(ChannelAttribute, EveryMemberMakesOneCallWithTheComposedName)
{
    // Each row pairs one member call with the single directory call it must cause. For set, the
    // recorded call includes the text written, and the result is empty because set returns nothing
    // to compare.
    struct Case {
        const char* member;
        std::function<std::string(Channel&)> call;
        std::string directoryCall;
        std::string result;
    };
    // The name is the prefix, the index, then each word after an underscore: "in_voltage", 0 and
    // "raw" give in_voltage0_raw. Index -1 leaves the number out, and getAvailableValues adds
    // "_available" at the end.
    const std::vector<Case> cases = {
        {"exists, one word", [](Channel& c) { return str(c.exists(0, "raw")); },
         "getFilePath in_voltage0_raw", "true"},
        {"exists, two words", [](Channel& c) { return str(c.exists(-1, "sampling", "frequency")); },
         "getFilePath in_voltage_sampling_frequency", "true"},
        {"get<int>, one word", [](Channel& c) { return str(c.get<int>(0, "raw")); },
         "readValue in_voltage0_raw", "5"},
        {"get<int>, two words", [](Channel& c) { return str(c.get<int>(-1, "sampling", "frequency")); },
         "readValue in_voltage_sampling_frequency", "100"},
        {"get<double>, one word", [](Channel& c) { return str(c.get<double>(-1, "scale")); },
         "readValue in_voltage_scale", "0.250000"},
        {"get<double>, two words",
         [](Channel& c) { return str(c.get<double>(-1, "sampling", "frequency")); },
         "readValue in_voltage_sampling_frequency", "100.000000"},
        {"get<std::string>, one word", [](Channel& c) { return c.get<std::string>(1, "label"); },
         "readValue in_voltage1_label", "vref in"},
        {"get<std::string>, two words",
         [](Channel& c) { return c.get<std::string>(1, "mount", "matrix"); },
         "readValue in_voltage1_mount_matrix", "1, 0, 0"},
        {"set int, one word", [](Channel& c) { c.set(0, "raw", 7); return std::string(); },
         "writeValue in_voltage0_raw=7", ""},
        {"set double, one word", [](Channel& c) { c.set(0, "calibscale", 1.5); return std::string(); },
         "writeValue in_voltage0_calibscale=1.500000", ""},
        {"set string, one word",
         [](Channel& c) { c.set(0, "raw", std::string("5")); return std::string(); },
         "writeValue in_voltage0_raw=5", ""},
        {"set int, two words",
         [](Channel& c) { c.set(-1, "sampling", "frequency", 200); return std::string(); },
         "writeValue in_voltage_sampling_frequency=200", ""},
        {"set double, two words",
         [](Channel& c) { c.set(-1, "sampling", "frequency", 2.5); return std::string(); },
         "writeValue in_voltage_sampling_frequency=2.500000", ""},
        {"set string, two words",
         [](Channel& c) { c.set(2, "power", "down", std::string("1")); return std::string(); },
         "writeValue in_voltage2_power_down=1", ""},
        {"getAvailableValues, one word", [](Channel& c) { return c.getAvailableValues(-1, "scale"); },
         "readValue in_voltage_scale_available", "0.25 0.5 1"},
        {"getAvailableValues, two words",
         [](Channel& c) { return c.getAvailableValues(-1, "sampling", "frequency"); },
         "readValue in_voltage_sampling_frequency_available", "100 200 400"},
    };
    // Pins the size of the table, so a row cannot be dropped without the test failing.
    ASSERT_EQ(cases.size(), 16u);

    // Values carry no newline, since they stand for what readValue returns after the line end is
    // removed. Names that are only written, such as in_voltage2_power_down, need no entry here.
    FakeDir dir;
    dir.with("in_voltage0_raw", "5")
        .with("in_voltage_scale", "0.25")
        .with("in_voltage_sampling_frequency", "100")
        .with("in_voltage1_label", "vref in")
        .with("in_voltage1_mount_matrix", "1, 0, 0")
        .with("in_voltage_scale_available", "0.25 0.5 1")
        .with("in_voltage_sampling_frequency_available", "100 200 400");
    Channel channel(dir, "in_voltage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Drops the constructor's listing on the first pass and the previous row's call on later
        // ones.
        dir.calls.clear();
        EXPECT_EQ(c.call(channel), c.result);
        // Comparing the whole list rules out additional calls, for instance an existence test
        // ahead of a read or a write.
        EXPECT_EQ(dir.calls, std::vector<std::string>{c.directoryCall});
    }
}

TEST(ChannelAttribute, CallersOwnDirectoryClassSeesExactlyTheComposedNames)
{
    // Every name used below has a real file, because RecordingDir passes its calls on to SysfsDir.
    // Contents differ from file to file, so a wrongly composed name shows up in the result as well
    // as in the record.
    TempTree tree;
    tree.file("in_voltage0_raw", "10\n")
        .file("in_voltage1_raw", "11\n")
        .file("in_voltage_scale", "0.5\n")
        .file("in_voltage0_raw_available", "0 1023\n")
        .file("in_voltage_scale_available", "0.5 1\n")
        .file("in_voltage_sampling_frequency_available", "100 200\n")
        .file("in_voltage0_", "empty word\n")
        .file("in_voltage-2_raw", "-2\n")
        .file("in_accel_x_raw", "3\n")
        .file("in_accel12_x_raw", "12\n")
        .file("out_altvoltage0_frequency", "1000\n");

    struct Case {
        const char* channel;
        std::function<std::string(Channel&)> call;
        std::string fileName;
        std::string result;
    };
    // Only -1 means "no index": -2 is put into the name as it is, giving in_voltage-2_raw. An
    // empty word still gets its underscore, giving in_voltage0_. The number follows the prefix
    // directly, so index 12 with "x" and "raw" gives in_accel12_x_raw.
    const std::vector<Case> cases = {
        {"in_voltage", [](Channel& c) { return str(c.get<int>(0, "raw")); }, "in_voltage0_raw", "10"},
        {"in_voltage", [](Channel& c) { return str(c.get<int>(1, "raw")); }, "in_voltage1_raw", "11"},
        {"in_voltage", [](Channel& c) { return str(c.get<double>(-1, "scale")); }, "in_voltage_scale",
         "0.500000"},
        {"in_voltage", [](Channel& c) { return c.getAvailableValues(0, "raw"); },
         "in_voltage0_raw_available", "0 1023"},
        {"in_voltage", [](Channel& c) { return c.getAvailableValues(-1, "scale"); },
         "in_voltage_scale_available", "0.5 1"},
        {"in_accel", [](Channel& c) { return c.get<std::string>(-1, "x", "raw"); }, "in_accel_x_raw",
         "3"},
        {"in_accel", [](Channel& c) { return str(c.get<int>(12, "x", "raw")); }, "in_accel12_x_raw",
         "12"},
        {"in_voltage", [](Channel& c) { return c.getAvailableValues(-1, "sampling", "frequency"); },
         "in_voltage_sampling_frequency_available", "100 200"},
        {"out_altvoltage", [](Channel& c) { return str(c.get<int>(0, "frequency")); },
         "out_altvoltage0_frequency", "1000"},
        {"in_voltage", [](Channel& c) { return str(c.get<int>(-2, "raw")); }, "in_voltage-2_raw", "-2"},
        {"in_voltage", [](Channel& c) { return c.get<std::string>(0, ""); }, "in_voltage0_",
         "empty word"},
        {"in_voltage", [](Channel& c) { return str(c.exists(1, "raw")); }, "in_voltage1_raw", "true"},
        {"in_voltage", [](Channel& c) { c.set(1, "raw", 21); return std::string(); }, "in_voltage1_raw",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // A new directory object per row starts with an empty record, so the constructor's own
        // call can be checked alone before the operation runs. The files in the tree are shared by
        // all rows.
        RecordingDir dir(tree.root());
        Channel channel(dir, c.channel);
        ASSERT_EQ(dir.calls, std::vector<std::string>{std::string("listFiles ") + c.channel + "*"});
        dir.calls.clear();
        EXPECT_EQ(c.call(channel), c.result);
        // Has to be an ASSERT, because the next line reads the first element, which does not exist
        // if nothing was called.
        ASSERT_EQ(dir.calls.size(), 1u);
        // Cuts off the operation and the blank after it: "readValue in_voltage0_raw" leaves
        // "in_voltage0_raw". The operation itself is not compared in this test.
        EXPECT_EQ(dir.calls[0].substr(dir.calls[0].find(' ') + 1), c.fileName);
    }
    // The last row of the table wrote this. It has to stay behind the row that reads
    // in_voltage1_raw as 11, since both use the same file.
    EXPECT_EQ(tree.read("in_voltage1_raw"), "21");
}

// --- Conversions ------------------------------------------------------------

namespace {

// None marks a row that yields a value; the other two name the exception expected, and the value
// column of such a row is not used.
enum class Failure { None, InvalidArgument, OutOfRange };

/// Checks that @p call throws exactly the exception @p failure names, with
/// what() @p what.
template <typename Call>
void expectConversionError(Call&& call, Failure failure, const std::string& what)
{
    // Anything other than InvalidArgument is taken as OutOfRange, so callers must handle None
    // themselves before coming here.
    if (failure == Failure::InvalidArgument)
        expectError<std::invalid_argument>(call, what);
    else
        expectError<std::out_of_range>(call, what);
}

} // namespace

// std::stoi skips leading white space, stops at the first character that does not fit and works in
// base 10. So "3.7" gives 3, "0x10" gives 0 because it stops at the x, and "010" gives 10 rather
// than 8.
TEST(ChannelConversion, GetIntReadsTheLineWithStoi)
{
    struct Case {
        std::string content;
        int value;
        Failure failure;
    };
    const std::vector<Case> cases = {
        {"512\n", 512, Failure::None},
        {"-5\n", -5, Failure::None},
        {" 42\n", 42, Failure::None},
        {"\t 7\n", 7, Failure::None},
        {"+8\n", 8, Failure::None},
        {"12abc\n", 12, Failure::None},
        {"3.7\n", 3, Failure::None},
        {"0x10\n", 0, Failure::None},
        {"010\n", 10, Failure::None},
        {"2147483647\n", INT_MAX, Failure::None},
        {"-2147483648\n", INT_MIN, Failure::None},
        {"15", 15, Failure::None},
        {"abc\n", 0, Failure::InvalidArgument},
        {"\n", 0, Failure::InvalidArgument},
        {"- 5\n", 0, Failure::InvalidArgument},
        {"2147483648\n", 0, Failure::OutOfRange},
        {"-2147483649\n", 0, Failure::OutOfRange},
        {"99999999999999999999\n", 0, Failure::OutOfRange},
    };
    TempTree tree;
    SysfsDir dir(tree.file("in_voltage0_raw", "0\n").file("in_voltage_sampling_frequency", "0\n").root());
    Channel channel(dir, "in_voltage");
    for (const Case& c : cases) {
        SCOPED_TRACE("content \"" + c.content + "\"");
        // The files change under a channel that already exists, so a value kept from an earlier
        // read would fail the next row. Both files get the same content to check the one-word and
        // two-word forms alike.
        tree.file("in_voltage0_raw", c.content).file("in_voltage_sampling_frequency", c.content);
        if (c.failure == Failure::None) {
            EXPECT_EQ(channel.get<int>(0, "raw"), c.value);
            EXPECT_EQ(channel.get<int>(-1, "sampling", "frequency"), c.value);
        } else {
            // "stoi" is the what() text that libstdc++ gives both exceptions, so the conversion
            // error must arrive without being wrapped or reworded.
            expectConversionError([&] { channel.get<int>(0, "raw"); }, c.failure, "stoi");
            expectConversionError([&] { channel.get<int>(-1, "sampling", "frequency"); }, c.failure,
                                  "stoi");
        }
    }
}

// std::stod also accepts exponents, hexadecimal floats and infinities: "0x1p3" is 1 * 2^3 = 8.
// Values too small to represent count as out of range just like those too large, hence the row
// with 1e-999.
TEST(ChannelConversion, GetDoubleReadsTheLineWithStod)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string content;
        double value;
        Failure failure;
    };
    const std::vector<Case> cases = {
        {"0.5\n", 0.5, Failure::None},
        {"1.5 mV\n", 1.5, Failure::None},
        {" -2.25\n", -2.25, Failure::None},
        {"1e3\n", 1000.0, Failure::None},
        {"42\n", 42.0, Failure::None},
        {"0x1p3\n", 8.0, Failure::None},
        {"inf\n", inf, Failure::None},
        {"-INFINITY\n", -inf, Failure::None},
        {"0.000976562", 0.000976562, Failure::None},
        {"x\n", 0, Failure::InvalidArgument},
        {"\n", 0, Failure::InvalidArgument},
        {"mV 1.5\n", 0, Failure::InvalidArgument},
        {"1e999\n", 0, Failure::OutOfRange},
        {"-1e999\n", 0, Failure::OutOfRange},
        {"1e-999\n", 0, Failure::OutOfRange},
    };
    TempTree tree;
    SysfsDir dir(tree.file("in_voltage_scale", "0\n").file("in_voltage_sampling_frequency", "0\n").root());
    Channel channel(dir, "in_voltage");
    for (const Case& c : cases) {
        SCOPED_TRACE("content \"" + c.content + "\"");
        tree.file("in_voltage_scale", c.content).file("in_voltage_sampling_frequency", c.content);
        if (c.failure == Failure::None) {
            // Exact comparison is sound here: the expected literal and the text in the file spell
            // the same number and convert to the same double.
            EXPECT_EQ(channel.get<double>(-1, "scale"), c.value);
            EXPECT_EQ(channel.get<double>(-1, "sampling", "frequency"), c.value);
        } else {
            expectConversionError([&] { channel.get<double>(-1, "scale"); }, c.failure, "stod");
            expectConversionError([&] { channel.get<double>(-1, "sampling", "frequency"); },
                                  c.failure, "stod");
        }
    }
    // Kept out of the table because NaN is not equal to itself, so EXPECT_EQ could not check it.
    tree.file("in_voltage_scale", "nan\n");
    EXPECT_TRUE(std::isnan(channel.get<double>(-1, "scale")));
}

// Only the newline that ends the first line is removed. Blanks and a carriage return stay, later
// lines are ignored, and a file without a newline yields all its text. A lone newline is an empty
// value, not an error.
TEST(ChannelConversion, GetStringReturnsTheLineUnchanged)
{
    struct Case {
        std::string content;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"my value\n", "my value"},
        {"cr kept\r\n", "cr kept\r"},
        {"  blanks  \n", "  blanks  "},
        {"first\nsecond\n", "first"},
        {"\n", ""},
        {"no newline", "no newline"},
    };
    TempTree tree;
    SysfsDir dir(tree.file("in_voltage0_label", "x\n").root());
    Channel channel(dir, "in_voltage");
    for (const Case& c : cases) {
        SCOPED_TRACE("content \"" + c.content + "\"");
        tree.file("in_voltage0_label", c.content);
        EXPECT_EQ(channel.get<std::string>(0, "label"), c.line);
    }
}

TEST(ChannelConversion, ReadFailuresPassUnchanged)
{
    TempTree tree;
    // Three ways to fail: in_voltage1_raw is absent and cannot be opened, the empty scale file
    // opens but holds no line, and the label is a directory, where opening for reading works and
    // the read itself reports EISDIR.
    tree.file("in_voltage0_raw", "1\n").file("in_voltage_scale", "").dir("in_voltage0_label");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");
    // Reads do not test existence: a missing file cannot be opened.
    expectSystemError([&] { channel.get<int>(1, "raw"); },
                      "Unable to open file: " + tree.path("in_voltage1_raw"), ENOENT);
    expectSystemError([&] { channel.get<double>(-1, "sampling", "frequency"); },
                      "Unable to open file: " + tree.path("in_voltage_sampling_frequency"), ENOENT);
    expectSystemError([&] { channel.get<std::string>(0, "label"); },
                      "Unable to read from: " + tree.path("in_voltage0_label"), EISDIR);
    // Written out by hand because an empty file comes with no particular errno to expect; the test
    // fixes only the exception type and the start of the message.
    try {
        channel.get<double>(-1, "scale");
        ADD_FAILURE() << "an empty file was read";
    } catch (const std::system_error& error) {
        // rfind with position 0 can match only at the very start, which makes this a "starts with"
        // test. The system's own error text after the colon is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Unable to read from: " + tree.path("in_voltage_scale") + ": ", 0), 0u)
            << error.what();
    }
    // The channel is unchanged and serves the next call.
    EXPECT_EQ(channel.get<int>(0, "raw"), 1);
}

// --- Text written by set --------------------------------------------------------

TEST(ChannelSet, IntIsWrittenWithToString)
{
    FakeDir dir({"in_voltage0_raw"});
    Channel channel(dir, "in_voltage");
    // INT_MIN comes last on purpose: the literal check after the loop looks at what this final
    // pass left behind.
    for (int value : {-12, 0, 7, INT_MAX, INT_MIN}) {
        channel.set(0, "raw", value);
        EXPECT_EQ(dir.written["in_voltage0_raw"], std::to_string(value));
        channel.set(0, "offset", "value", value);
        EXPECT_EQ(dir.written["in_voltage0_offset_value"], std::to_string(value));
    }
    // Literal texts back up the loop, where std::to_string supplies the expected value and would
    // hide a shared mistake.
    EXPECT_EQ(dir.written["in_voltage0_raw"], "-2147483648");
    channel.set(0, "raw", -12);
    EXPECT_EQ(dir.written["in_voltage0_raw"], "-12");
}

// Six decimals are a fixed format, not a minimum, so small values are lost: 1e-7 is written as
// "0.000000". 2/3 rounds up to "0.666667", and a negative value that rounds to zero keeps its
// sign.
TEST(ChannelSet, DoubleIsWrittenFixedWithSixDecimals)
{
    struct Case {
        double value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0.5, "0.500000"},
        {1e-7, "0.000000"},
        {-3.0, "-3.000000"},
        {12.5, "12.500000"},
        {1.5, "1.500000"},
        {2.0 / 3.0, "0.666667"},
        {1234.5, "1234.500000"},
        {1e20, "100000000000000000000.000000"},
        {-0.0000004, "-0.000000"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    FakeDir dir({"in_voltage0_raw"});
    Channel channel(dir, "in_voltage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        channel.set(0, "calibscale", c.value);
        // This name was not given to the fake directory, so the write has to go ahead without the
        // attribute being listed.
        EXPECT_EQ(dir.written["in_voltage0_calibscale"], c.text);
        channel.set(-1, "sampling", "frequency", c.value);
        EXPECT_EQ(dir.written["in_voltage_sampling_frequency"], c.text);
    }
}

TEST(ChannelSet, DoubleTextIsWhatAFixedStreamWrites)
{
    // Values near the sixth place, at the ends of the range and of every
    // special kind: the text must be the stream's, digit for digit.
    const std::vector<double> values = {
        0.0000005, 0.0000015, 0.0000025, 1.0000005, 2.5e-7, 0.1, 0.125, 1.0 / 3.0,
        123456.7890125, 9.9999995, 999999.9999995, 1e15 + 0.3, 4.35e-6, 1e300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), -0.0,
        -std::numeric_limits<double>::quiet_NaN(),
    };
    FakeDir dir({"in_voltage0_raw"});
    Channel channel(dir, "in_voltage");
    for (double value : values) {
        std::ostringstream expected;
        // The mask clears any other float format before fixed is set. The precision stays at the
        // stream's default of 6, which supplies the six decimals.
        expected.setf(std::ios_base::fixed, std::ios_base::floatfield);
        expected << value;
        // Traces the expected text, since two values that differ only far behind the point would
        // look alike in a failure message.
        SCOPED_TRACE(expected.str());
        channel.set(0, "calibscale", value);
        EXPECT_EQ(dir.written["in_voltage0_calibscale"], expected.str());
    }
}

TEST(ChannelSet, DoubleIsTheCFormWhateverTheGlobalLocale)
{
    FakeDir dir({"in_voltage0_raw"});
    dir.with("in_voltage_scale", "0.5");
    Channel channel(dir, "in_voltage");
    {
        // The new locale is in force until this block ends. The facet is created with a reference
        // count of zero, so the locale owns and deletes it; deleting it here as well would free it
        // twice.
        const GlobalLocale comma(std::locale(std::locale::classic(), new CommaDecimal));
        // The kernel reads one '.' and no grouping, whatever the locale.
        EXPECT_EQ(channel.get<double>(-1, "scale"), 0.5);
        // A stream that picked up the global locale would write "0,500000" here and "1.234,500000"
        // for the value below, so the comma and the grouping are both covered.
        channel.set(0, "calibscale", 0.5);
        EXPECT_EQ(dir.written["in_voltage0_calibscale"], "0.500000");
        channel.set(-1, "sampling", "frequency", 1234.5);
        EXPECT_EQ(dir.written["in_voltage_sampling_frequency"], "1234.500000");
        // std::to_string knows nothing of the global C++ locale.
        channel.set(0, "raw", 1234);
        EXPECT_EQ(dir.written["in_voltage0_raw"], "1234");
    }
    // The same write after the block, to show that nothing from the comma locale stays with the
    // channel.
    channel.set(0, "calibscale", 0.5);
    EXPECT_EQ(dir.written["in_voltage0_calibscale"], "0.500000");
}

TEST(ChannelSet, StringIsWrittenUnchangedAndIsNeverAnAttributeWord)
{
    FakeDir dir({"in_voltage0_raw"});
    Channel channel(dir, "in_voltage");
    channel.set(0, "raw", std::string("5"));
    // A bare literal must be taken as the value, just like a std::string. Read as a second
    // attribute word, the "6" would end up in the file name.
    channel.set(0, "raw", "6");
    channel.set(0, "label", std::string(" a b\n"));
    // An empty string is still a write and must reach the directory, not be skipped.
    channel.set(0, "label", std::string());
    channel.set(0, "power", "down", std::string("1"));
    // The whole record is compared, so order counts, and so does the listing made when the channel
    // was constructed. The blanks and the newline of " a b\n" have to come through untouched.
    EXPECT_EQ(dir.calls, (std::vector<std::string>{
                             "listFiles in_voltage*",
                             "writeValue in_voltage0_raw=5",
                             "writeValue in_voltage0_raw=6",
                             "writeValue in_voltage0_label= a b\n",
                             "writeValue in_voltage0_label=",
                             "writeValue in_voltage0_power_down=1",
                         }));
}

TEST(ChannelSet, WritesReachTheFileAndFailuresPassUnchanged)
{
    TempTree tree;
    // /dev/full can be opened, but writing to it fails with ENOSPC, so it separates a failed write
    // from a failed open. The directory and the path through a regular file used below fail at the
    // open already.
    tree.file("in_voltage0_raw", "123456\n")
        .symlink("in_voltage1_raw", "/dev/full")
        .dir("in_voltage2_raw");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");

    // The old content is longer than the new, so this checks that the file is truncated:
    // overwriting only the first two bytes would leave "423456" and a newline.
    channel.set(0, "raw", 42);
    EXPECT_EQ(tree.read("in_voltage0_raw"), "42");
    // Writing nothing still empties the file, because truncation happens even when no byte
    // follows.
    channel.set(0, "raw", std::string());
    EXPECT_EQ(tree.read("in_voltage0_raw"), "");
    channel.set(0, "raw", 0.5);
    EXPECT_EQ(tree.read("in_voltage0_raw"), "0.500000");

    // Two characters fit in any output buffer, so the device's error may appear only when the
    // buffer is flushed. A write checked before that point would pass as a success.
    expectSystemError([&] { channel.set(1, "raw", 42); },
                      "Unable to write to: " + tree.path("in_voltage1_raw"), ENOSPC);
    expectSystemError([&] { channel.set(2, "raw", std::string("1")); },
                      "Unable to open file: " + tree.path("in_voltage2_raw"), EISDIR);
    expectSystemError([&] { channel.set(0, "raw/x", 1.0); },
                      "Unable to open file: " + tree.path("in_voltage0_raw/x"), ENOTDIR);
    // After three failures the same channel must still write normally; an error leaves no lasting
    // state in it.
    channel.set(0, "raw", 1);
    EXPECT_EQ(tree.read("in_voltage0_raw"), "1");
}

// --- exists -----------------------------------------------------------------

TEST(ChannelExists, AnyEntryCountsAndAMissingOneIsFalse)
{
    // The tree mixes a file, a directory, a working link, a dangling link and an empty file.
    // Nothing is read, so the empty one counts as present although reading it would fail.
    TempTree tree;
    tree.file("in_voltage0_raw", "1\n")
        .dir("in_voltage0_scale")
        .symlink("in_voltage1_raw", "in_voltage0_raw")
        .symlink("in_voltage2_raw", "nowhere")
        .file("in_voltage_sampling_frequency", "");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");
    EXPECT_TRUE(channel.exists(0, "raw"));
    EXPECT_TRUE(channel.exists(0, "scale")); // a directory
    EXPECT_TRUE(channel.exists(1, "raw"));
    // The link is followed, and its target is missing.
    EXPECT_FALSE(channel.exists(2, "raw")); // a link to nothing
    EXPECT_FALSE(channel.exists(3, "raw"));
    EXPECT_FALSE(channel.exists(0, "raw/x")); // through a regular file
    EXPECT_TRUE(channel.exists(-1, "sampling", "frequency"));
    // The same words with index 0 ask for in_voltage0_sampling_frequency, which is absent; there
    // is no fallback to the file without an index.
    EXPECT_FALSE(channel.exists(0, "sampling", "frequency"));
    // A name this long exceeds the 255 bytes Linux file systems commonly allow, so the lookup
    // fails with an error other than "not found", and the answer is still false.
    EXPECT_FALSE(channel.exists(0, std::string(300, 'n')));
}

TEST(ChannelExists, EveryStandardExceptionOfTheDirectoryIsFalse)
{
    // The list goes beyond runtime_error because logic_error, bad_alloc and a plain std::exception
    // are not derived from it. A handler for runtime_error alone would let those three escape.
    const std::vector<std::function<void()>> faults = {
        [] { throw std::system_error(EIO, std::generic_category(), "File does not exist: x"); },
        [] { throw std::runtime_error("gone"); },
        [] { throw std::logic_error("odd"); },
        [] { throw std::bad_alloc(); },
        [] { throw std::exception(); },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(i);
        ThrowingDir dir(faults[i]);
        Channel channel(dir, "in_voltage");
        // Starts as true so that a first call which throws, and therefore assigns nothing, also
        // fails the check for false.
        bool result = true;
        EXPECT_NO_THROW(result = channel.exists(0, "raw"));
        EXPECT_FALSE(result);
        EXPECT_NO_THROW(result = channel.exists(0, "sampling", "frequency"));
        EXPECT_FALSE(result);
        // One lookup per call: a fault leads to neither a retry nor a different question to the
        // directory.
        EXPECT_EQ(dir.calls, (std::vector<std::string>{"listFiles in_voltage*",
                                                       "getFilePath in_voltage0_raw",
                                                       "getFilePath in_voltage0_sampling_frequency"}));
    }
}

// Marks the limit of what exists may swallow. A catch-all handler would satisfy the previous test
// but turn this fault into false.
TEST(ChannelExists, ExceptionOutsideTheStandardHierarchyPassesThrough)
{
    ThrowingDir dir([] { throw ForeignFault{}; });
    Channel channel(dir, "in_voltage");
    EXPECT_THROW(channel.exists(0, "raw"), ForeignFault);
    EXPECT_THROW(channel.exists(0, "sampling", "frequency"), ForeignFault);
}

// --- getAvailableValues -------------------------------------------------------

TEST(ChannelAvailableValues, ReturnsTheLineUnsplit)
{
    // A file holding only a newline and a file holding nothing are different cases: the first
    // gives an empty string, the second is an error. Brackets and the carriage return come back as
    // they are, for the caller to interpret.
    TempTree tree;
    tree.file("in_voltage_scale_available", "1 2 4\n")
        .file("in_voltage_sampling_frequency_available", "\n")
        .file("in_voltage0_raw_available", "[0 1 1023]\r\n")
        .file("in_voltage1_raw_available", "");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");
    EXPECT_EQ(channel.getAvailableValues(-1, "scale"), "1 2 4");
    EXPECT_EQ(channel.getAvailableValues(-1, "sampling", "frequency"), "");
    EXPECT_EQ(channel.getAvailableValues(0, "raw"), "[0 1 1023]\r");
    try {
        channel.getAvailableValues(1, "raw");
        ADD_FAILURE() << "an empty file was read";
    } catch (const std::system_error& error) {
        // The handler also accepts classes derived from std::system_error, such as
        // std::ios_base::failure. typeid on a reference gives the dynamic type, so a derived
        // exception fails here.
        EXPECT_EQ(typeid(error), typeid(std::system_error));
        const std::string prefix = "Unable to read from: " + tree.path("in_voltage1_raw_available") + ": ";
        EXPECT_EQ(std::string(error.what()).substr(0, prefix.size()), prefix);
    }
    // The error has to name the file with "_available" at the end, not the attribute the caller
    // asked about.
    expectSystemError([&] { channel.getAvailableValues(0, "scale"); },
                      "Unable to open file: " + tree.path("in_voltage0_scale_available"), ENOENT);
}

// --- Indices ------------------------------------------------------------------

TEST(ChannelIndex, MinusOneAndZeroAddressDifferentFiles)
{
    TempTree tree;
    // The two files hold different values, so reading the wrong one cannot go unnoticed.
    tree.file("in_voltage_scale", "1\n").file("in_voltage0_scale", "2\n");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");
    EXPECT_EQ(channel.get<int>(-1, "scale"), 1);
    EXPECT_EQ(channel.get<int>(0, "scale"), 2);
    channel.set(-1, "scale", 3);
    EXPECT_EQ(tree.read("in_voltage_scale"), "3");
    // The newline is still there, which shows that the write with -1 did not touch this file.
    EXPECT_EQ(tree.read("in_voltage0_scale"), "2\n");
}

TEST(ChannelIndex, IndexBeyondTheHighestIsUsedUnchanged)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "0\n");
    SysfsDir dir(tree.root());
    Channel channel(dir, "in_voltage");
    // The listing found only in_voltage0_raw, so the highest index is 0 and the 5 used below lies
    // outside it.
    ASSERT_EQ(channel.getMaxIndex(), 0);
    EXPECT_FALSE(channel.exists(5, "raw"));
    expectSystemError([&] { channel.get<int>(5, "raw"); },
                      "Unable to open file: " + tree.path("in_voltage5_raw"), ENOENT);
    // The file does not exist yet, and writing creates it in this ordinary directory. The next two
    // checks then see it through the same channel.
    channel.set(5, "raw", 9);
    EXPECT_EQ(tree.read("in_voltage5_raw"), "9");
    EXPECT_TRUE(channel.exists(5, "raw"));
    EXPECT_EQ(channel.get<int>(5, "raw"), 9);
    // Still 0 although in_voltage5_raw now exists: the highest index comes from the files present
    // when the channel was constructed and does not follow later changes.
    EXPECT_EQ(channel.getMaxIndex(), 0);
}
