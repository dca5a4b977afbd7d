// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoWriter.hpp>

#include "support/ChildProcess.hpp"
#include "support/GlobalLocale.hpp"
#include "support/SyscallFaults.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using iio::InfoIOException;
using iio::InfoWriter;
using iio::test::expectSystemError;
using iio::test::GlobalLocale;
using iio::test::TempTree;

// What one write of @p value leaves in a fresh ordinary file.
std::string writtenText(double value)
{
    TempTree tree;
    InfoWriter writer(tree.path("out"));
    writer.write(value);
    // The writer is still open at this point, so the text has to be in the file when write()
    // returns, not only after the destructor has run.
    return tree.read("out");
}

std::string printed(const char* format, double value)
{
    // The longest text asked for is "%.0f" of the lowest finite double, a minus sign and 309
    // digits, which fits with room to spare.
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Only the decimal point is changed. A stream using this facet prints 0.5 as "0,5", which makes
// any influence of the global locale visible.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

std::locale commaLocale()
{
    // The locale owns the facet and deletes it with the last locale that refers to it, so there is
    // no matching delete here.
    return std::locale(std::locale::classic(), new CommaPoint);
}

static_assert(!std::is_copy_constructible_v<InfoWriter> && !std::is_copy_assignable_v<InfoWriter>);
static_assert(std::is_move_constructible_v<InfoWriter> && std::is_move_assignable_v<InfoWriter>);

// ---------------------------------------------------------------------------
// Format

struct FormatCase {
    double value;
    const char* text;
};

TEST(InfoWriterFormat, PlainDecimalsWithoutExponent)
{
    // The default stream format keeps six significant digits and turns to an exponent when the
    // rounded value is below 1e-4 or reaches 1e6. So 999999.4 stays "999999", while 999999.5
    // rounds to 1e+06 in a stream and is expected here as "1000000". Large values keep all their
    // integer digits, small ones keep six significant digits.
    const FormatCase cases[] = {
        // the stream's own format where it has no exponent
        {2.0, "2"},
        {0.5, "0.5"},
        {123.4567, "123.457"},
        {-3.5, "-3.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e-4, "0.0001"},
        {-1e-4, "-0.0001"},
        {0.000123456789, "0.000123457"},
        {999999.0, "999999"},
        {999999.4, "999999"},
        {-999999.4, "-999999"},
        {123456.7, "123457"},
        // plain decimals where the stream would write an exponent
        {1e6, "1000000"},
        {999999.5, "1000000"},
        {-999999.5, "-1000000"},
        {1234567.89, "1234568"},
        {2412345678.0, "2412345678"},
        {-1e6, "-1000000"},
        {-2412345678.0, "-2412345678"},
        {1e15, "1000000000000000"},
        {1e21, "1000000000000000000000"},
        {1e-5, "0.00001"},
        {-1e-5, "-0.00001"},
        {1.23456789e-05, "0.0000123457"},
        {-1.23456789e-05, "-0.0000123457"},
        {9.99999e-5, "0.0000999999"},
        {5e-5, "0.00005"},
        {1.5e-10, "0.00000000015"},
        {-7.25e-8, "-0.0000000725"},
    };
    // The failure message shows the value with 17 significant digits, enough to identify the exact
    // double.
    for (const FormatCase& c : cases)
        EXPECT_EQ(writtenText(c.value), c.text) << printed("%.17g", c.value);
}

TEST(InfoWriterFormat, InfinitiesAndNaNAsTheStreamWritesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(writtenText(inf), "inf");
    EXPECT_EQ(writtenText(-inf), "-inf");
    // C libraries differ in whether they print the sign of a NaN, so the expected text comes from
    // printf instead of a literal.
    EXPECT_EQ(writtenText(nan), printed("%g", nan));
    EXPECT_EQ(writtenText(-nan), printed("%g", -nan));
    const std::string nanText = writtenText(nan);
    EXPECT_TRUE(nanText == "nan" || nanText == "-nan") << nanText;
}

// Over a wide range of magnitudes: the text never has an exponent; where the
// stream's format has none, the text is that format; otherwise it is the
// integer part in full (large values) or the value rounded to six
// significant digits without trailing zeros (small values).
TEST(InfoWriterFormat, SweepOfMagnitudes)
{
    // Several mantissas sit next to a rounding step. 9.9999999 at exponent 5 is 999999.99, which a
    // stream rounds up to 1e+06. At exponent -5 it rounds up to 0.0001, which needs no exponent at
    // all.
    const double mantissas[] = {1.0,      1.5,       2.5,        3.14159265358979, 9.99999,
                                9.999995, 9.9999999, 1.23456789, 5.55555555,       4.0000004};
    TempTree tree;
    // A single writer covers the sweep, so the file also has to lose the tail of a longer text
    // whenever a shorter one follows.
    InfoWriter writer(tree.path("out"));
    for (int exponent = -25; exponent <= 25; ++exponent) {
        for (const double mantissa : mantissas) {
            for (const double sign : {1.0, -1.0}) {
                const double value = sign * mantissa * std::pow(10.0, exponent);
                writer.write(value);
                const std::string text = tree.read("out");
                SCOPED_TRACE(printed("%.17g", value) + " -> " + text);
                EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
                // printf's "%g" has the same format as a default stream, so an 'e' in it tells
                // which of the three rules below applies.
                const std::string stream = printed("%g", value);
                if (stream.find('e') == std::string::npos) {
                    EXPECT_EQ(text, stream);
                } else if (std::fabs(value) >= 1.0) {
                    // An exponent on a value of at least 1 means it rounded to 1e6 or more, where
                    // the integer part is written in full without decimals.
                    EXPECT_EQ(text, printed("%.0f", value));
                } else {
                    // The point must be there first, because a final '0' is a superfluous digit
                    // only in a fraction.
                    ASSERT_NE(text.find('.'), std::string::npos);
                    EXPECT_NE(text.back(), '0');
                    // "%.5e" is the value rounded to six significant digits. Parsing both texts
                    // compares the numbers despite their different notation: "0.0000123457" and
                    // "1.23457e-05" give the same double.
                    EXPECT_EQ(std::strtod(text.c_str(), nullptr),
                              std::strtod(printed("%.5e", value).c_str(),
                                          nullptr)); // stod rejects subnormals
                    std::size_t significant = 0;
                    // Counting starts at the first nonzero digit, since the zeros before it only
                    // place the point. For "0.0000123457" the count is 6.
                    const std::size_t first = text.find_first_of("123456789");
                    for (std::size_t i = first; i < text.size(); ++i)
                        significant += text[i] >= '0' && text[i] <= '9';
                    // The count may be lower than six because trailing zeros are dropped: 1.5e-10
                    // leaves just the digits 1 and 5.
                    EXPECT_LE(significant, 6U);
                }
            }
        }
    }
}

TEST(InfoWriterFormat, ExtremeMagnitudes)
{
    // Besides 1e300 these are the lowest finite double, the smallest subnormal and the smallest
    // normal number. Their plain texts run to hundreds of characters, so a small fixed buffer in
    // the writer would show here.
    const double values[] = {1e300, -1.7976931348623157e308, 4.9406564584124654e-324,
                             2.2250738585072014e-308};
    for (const double value : values) {
        const std::string text = writtenText(value);
        SCOPED_TRACE(printed("%.17g", value));
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
        // A large value is compared as text because each integer digit counts. A small one is
        // compared as a number, after rounding to six significant digits.
        if (std::fabs(value) >= 1.0)
            EXPECT_EQ(text, printed("%.0f", value));
        else
            EXPECT_EQ(
                std::strtod(text.c_str(), nullptr),
                std::strtod(printed("%.5e", value).c_str(), nullptr)); // stod rejects subnormals
    }
}

TEST(InfoWriterFormat, TheCFormWhateverTheGlobalLocale)
{
    // The cases cover fractions in the stream's own format, whole numbers with and without a
    // stream exponent, and small values in plain decimals, so each way of forming the text meets
    // the comma locale.
    const FormatCase cases[] = {
        {0.5, "0.5"},
        {123.4567, "123.457"},
        {2.0, "2"},
        {1e6, "1000000"},
        {2412345678.0, "2412345678"},
        {1e-5, "0.00001"},
        {1.23456789e-05, "0.0000123457"},
        {-7.25e-8, "-0.0000000725"},
    };
    TempTree tree;
    {
        // A stream takes the global locale at the moment it is constructed. The writer is
        // therefore made under the comma locale here, and the second half of the test changes the
        // locale between construction and write.
        GlobalLocale comma(commaLocale());
        InfoWriter writer(tree.path("comma"));
        {
            GlobalLocale classic(std::locale::classic()); // at the write: the same
            for (const FormatCase& c : cases) {
                writer.write(c.value);
                EXPECT_EQ(tree.read("comma"), c.text);
            }
        }
    }
    InfoWriter writer(tree.path("classic"));
    // This writer already exists when the comma locale comes into force, so a stream created
    // inside write() would pick it up and print "0,5".
    GlobalLocale comma(commaLocale());
    writer.write(0.5);
    EXPECT_EQ(tree.read("classic"), "0.5");
    writer.write(1e-5);
    EXPECT_EQ(tree.read("classic"), "0.00001");
}

// ---------------------------------------------------------------------------
// Files

TEST(InfoWriterFile, HoldsExactlyTheLastValue)
{
    TempTree tree;
    // The old content is longer than any text written below, so whatever the open failed to remove
    // would stay visible behind a new value.
    tree.file("attr", "old content that is long\n");
    InfoWriter writer(tree.path("attr"));
    EXPECT_EQ(tree.read("attr"), ""); // emptied by the open
    // The lengths go up and down on purpose. If the file were not cut after 0.5 follows
    // 2412345678, it would hold "0.52345678". The repeated -3.5 must replace the first one instead
    // of being appended.
    const std::vector<std::pair<double, const char*>> steps = {
        {100, "100"},   {7, "7"},          {2412345678.0, "2412345678"},
        {0.5, "0.5"},   {1e-5, "0.00001"}, {-3.5, "-3.5"},
        {-3.5, "-3.5"}, {42, "42"}};
    for (const auto& [value, text] : steps) {
        writer.write(value);
        EXPECT_EQ(tree.read("attr"), text);
    }
}

TEST(InfoWriterFile, CreatesAMissingFileButNoDirectory)
{
    TempTree tree;
    {
        // Opening alone creates the file, and it stays empty until the first write.
        InfoWriter writer(tree.path("new"));
        EXPECT_TRUE(tree.exists("new"));
        EXPECT_EQ(tree.read("new"), "");
    }
    for (const std::string& path : {tree.path("no/such/attr"), tree.path("none/attr")}) {
        expectSystemError([&] { InfoWriter writer(path); }, "Unable to open file: " + path, ENOENT);
        bool caughtAsStreamError = false;
        // InfoIOException is itself a std::system_error, so catching the base class alone could
        // not tell the two apart. The inner handler sets the flag only for the derived type, and
        // the outer one takes the plain error expected from a failed open.
        try {
            try {
                InfoWriter writer(path);
            } catch (const InfoIOException&) {
                caughtAsStreamError = true;
            }
        } catch (const std::system_error&) {
        }
        EXPECT_FALSE(caughtAsStreamError);
    }
    // The failed open must not have created the parent directories of the first path on its way.
    EXPECT_FALSE(tree.exists("no"));
    tree.dir("dir");
    // A directory exists but cannot be opened for writing, which the system reports as EISDIR.
    expectSystemError([&] { InfoWriter writer(tree.path("dir")); },
                      "Unable to open file: " + tree.path("dir"), EISDIR);
}

TEST(InfoWriterFile, UnwritableFile)
{
    TempTree tree;
    tree.file("ro", "5\n");
    const std::string path = tree.path("ro");
    // Others need search permission on the directory. Without it EACCES would come from the
    // directory, and the mode of the file would not be tested.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Root is not held back by permission bits, so the open has to run without privileges. An
    // empty result means that the expected error was seen.
    EXPECT_EQ(iio::test::runUnprivileged([&] {
                  return iio::test::describeSystemError([&] { InfoWriter writer(path); },
                                                        "Unable to open file: " + path, EACCES);
              }),
              "");
    // A refused open must leave the content alone, although a successful one empties the file.
    EXPECT_EQ(tree.read("ro"), "5\n");
}

TEST(InfoWriterFailures, FullDeviceFailsForGood)
{
    // /dev/full can be opened and positioned, but it answers each write with ENOSPC. The ENOSPC in
    // the later "Failed to seek" errors is therefore the remembered cause, not the result of a new
    // seek.
    InfoWriter writer("/dev/full");
    expectSystemError<InfoIOException>([&] { writer.write(1.0); }, "Failed to write:/dev/full",
                                       ENOSPC);
    // Every later call names the failure that broke the writer.
    for (int call = 0; call < 3; ++call)
        expectSystemError<InfoIOException>([&] { writer.write(2.0); }, "Failed to seek:/dev/full",
                                           ENOSPC);
}

TEST(InfoWriterFile, DeviceThatAcceptsWritesIsNotTrimmed)
{
    // A character device cannot be cut to a length. Going from "100" to "7" would need a cut in an
    // ordinary file, and here it must not turn into an error.
    InfoWriter writer("/dev/null");
    for (const double value : {100.0, 7.0, 2412345678.0, 1e-5})
        EXPECT_NO_THROW(writer.write(value)) << value;
}

TEST(InfoWriterFailures, RefusedValue)
{
    // A kernel attribute that takes a plain integer and rejects anything
    // else with EINVAL, as IIO attributes do; writing its current value back
    // changes nothing.
    const std::string path = "/proc/self/oom_score_adj";
    std::string current;
    {
        std::ifstream in(path);
        std::getline(in, current);
    }
    ASSERT_FALSE(current.empty());
    InfoWriter writer(path);
    // Writing the value just read shows that the writer works on this file, so the failure that
    // follows is due to the text "0.5" alone.
    writer.write(std::stod(current));
    expectSystemError<InfoIOException>([&] { writer.write(0.5); }, "Failed to write:" + path,
                                       EINVAL);
    // Even the value accepted before is now refused, and with the EINVAL of the earlier write:
    // after one failure the writer stays broken.
    expectSystemError<InfoIOException>([&] { writer.write(std::stod(current)); },
                                       "Failed to seek:" + path, EINVAL);
}

TEST(InfoWriterFailures, PipeCannotBeRewound)
{
    TempTree tree;
    const std::string path = tree.path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A non-blocking open for reading succeeds at once, even though the pipe has no writer yet.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        InfoWriter writer(path); // does not block: the pipe has a reader
        // Every write starts with a rewind, which a pipe refuses; nothing
        // goes through.
        expectSystemError<InfoIOException>([&] { writer.write(5.0); }, "Failed to seek:" + path,
                                           ESPIPE);
        // The second attempt fails in the same way, with ESPIPE as the cause again.
        expectSystemError<InfoIOException>([&] { writer.write(6.0); }, "Failed to seek:" + path,
                                           ESPIPE);
        char buffer[16];
        errno = 0;
        // EAGAIN means that the pipe is empty while a writer still has it open. After the writer's
        // end closes, read() would return 0 instead, so this check belongs inside the scope.
        EXPECT_EQ(::read(reader, buffer, sizeof buffer), -1);
        EXPECT_EQ(errno, EAGAIN);
    }
    ::close(reader);
}

TEST(InfoWriterFailures, FailedTrimIsAFailedWrite)
{
    // A file that may grow but not shrink.
    const int fd = ::memfd_create("merrow-noshrink", MFD_ALLOW_SEALING | MFD_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The seal makes any cut to a shorter length fail with EPERM, while writing and growing still
    // work. It is set while the file is empty, so the writer's open has nothing to cut.
    ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0) << std::strerror(errno);
    // Opening this path gives the writer a descriptor of its own on the same memory file, and the
    // test keeps looking at the content through fd.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    auto content = [fd] {
        char buffer[64];
        // pread takes an explicit offset, so repeated looks always start at the beginning.
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        return n < 0 ? std::string("<error>") : std::string(buffer, static_cast<std::size_t>(n));
    };
    {
        InfoWriter writer(path);
        writer.write(100.0);
        EXPECT_EQ(content(), "100");
        writer.write(999.0); // same length: nothing to cut
        EXPECT_EQ(content(), "999");
        // "7" replaces the first character of "999", and the cut to one character is then refused.
        // The write has to report this, as the file now holds a wrong value.
        expectSystemError<InfoIOException>([&] { writer.write(7.0); }, "Failed to write:" + path,
                                           EPERM);
        EXPECT_EQ(content(), "799");
        // "1234" is longer than the content and would need no cut, so only the remembered EPERM
        // can refuse it. The unchanged content afterwards shows that nothing was written.
        for (int call = 0; call < 2; ++call)
            expectSystemError<InfoIOException>([&] { writer.write(1234.0); },
                                               "Failed to seek:" + path, EPERM);
        EXPECT_EQ(content(), "799");
    }
    ::close(fd);
}

// What a failed write must leave behind, checked in a child process whose
// file size limit makes writes fail: RLIMIT_FSIZE refuses a write that would
// go past it (EFBIG) and shortens one that crosses it, as a driver's store
// routine may do.
std::string withFileSizeLimit(rlim_t limit, const std::function<std::string()>& check)
{
    // The limit and the ignored signal belong to the process, so changing them in a child leaves
    // the test program as it was.
    return iio::test::runInChild([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN); // the limit then fails the write instead
        rlimit previous{};
        if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
            return "getrlimit failed";
        rlimit lowered = previous;
        // Only the soft limit is lowered. The hard limit stays, which lets the process raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            return "setrlimit failed";
        std::string report = check();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        return report;
    });
}

std::string describeWriteError(InfoWriter& writer, double value, const std::string& message,
                               int code)
{
    // The outcome is returned as text, empty when it is the expected one, because a test failure
    // recorded in a child process would not reach the parent. Both the error code and the complete
    // message must match.
    try {
        writer.write(value);
        return "write(" + std::to_string(value) + ") succeeded";
    } catch (const InfoIOException& error) {
        if (error.code() != std::error_code(code, std::generic_category()) ||
            std::string(error.what()) != iio::test::systemWhat(message, code))
            return std::string("wrong error: ") + error.what();
    }
    return "";
}

TEST(InfoWriterFailures, RefusedValueIsNeverWrittenLater)
{
    TempTree tree;
    const std::string path = tree.path("attr");
    EXPECT_EQ(withFileSizeLimit(0,
                                [&]() -> std::string {
                                    // The writer is held by pointer so that the test can choose
                                    // when it is destroyed, which has to be after the second
                                    // writer has stored its 7.
                                    auto refused = std::make_unique<InfoWriter>(path);
                                    std::string report = describeWriteError(
                                        *refused, 5.0, "Failed to write:" + path, EFBIG);
                                    // The file takes values again; a second
                                    // writer stores 7.
                                    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                                    ::setrlimit(RLIMIT_FSIZE, &unlimited);
                                    InfoWriter later(path);
                                    later.write(7.0);
                                    refused.reset(); // must not store the refused 5
                                    return report;
                                }),
              "");
    // Had the destructor stored the refused value after all, the file would hold "5" here.
    EXPECT_EQ(tree.read("attr"), "7");
}

TEST(InfoWriterFailures, ShortOrEmptyWriteIsAFailureAfterOneWrite)
{
    TempTree tree;
    const std::string path = tree.path("attr");
    // A store that takes two of the five characters: one write(2), no second
    // store of the rest.
    EXPECT_EQ(withFileSizeLimit(2,
                                [&]() -> std::string {
                                    InfoWriter writer(path);
                                    std::string report;
                                    // The expected error is checked inside the counted call, so
                                    // one run yields both the message and the number of writes. A
                                    // negative count means that counting is not possible, and the
                                    // number is then not judged.
                                    const long long writes = iio::test::ioCallsDuring(
                                        "syscw", [&] {
                                            report = describeWriteError(
                                                writer, 12345.0, "Failed to write:" + path, EIO);
                                        });
                                    if (report.empty() && writes >= 0 && writes != 1)
                                        report = std::to_string(writes) + " write calls";
                                    // A short write sets no errno, so EIO stands for it, and the
                                    // next call has to name the same code.
                                    if (report.empty())
                                        report = describeWriteError(
                                            writer, 1.0, "Failed to seek:" + path, EIO);
                                    return report;
                                }),
              "");
    // The two characters that fitted under the limit stay in the file. The failed write does not
    // take them back.
    EXPECT_EQ(tree.read("attr"), "12");

    // A store that takes nothing: write(2) returns 0, which must not be
    // tried again and again.
    if (!iio::test::kCanFilterSystemCalls)
        GTEST_SKIP() << "no system call filter for this architecture";
    // The old text makes the final check meaningful: the file can only be empty if the open
    // cleared it and no write stored anything.
    tree.file("attr", "old");
    EXPECT_EQ(iio::test::runInChild([&]() -> std::string {
                  ::alarm(10); // a loop ends the child instead of the test run
                  // The writer gets the lowest free descriptor: the probe's.
                  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                  ::close(probe);
                  // Nothing may open a descriptor between closing the probe and creating the
                  // writer, or the writer would get a different number from the one passed here.
                  if (!iio::test::writesReturnZero(probe))
                      return std::string("cannot filter writes: ") + std::strerror(errno);
                  InfoWriter writer(path);
                  std::string report =
                      describeWriteError(writer, 12345.0, "Failed to write:" + path, EIO);
                  if (report.empty())
                      report = describeWriteError(writer, 1.0, "Failed to seek:" + path, EIO);
                  return report;
              }),
              "");
    EXPECT_EQ(tree.read("attr"), "");
}

TEST(InfoWriterFile, WriteIsOnePwriteOnACloseOnExecDescriptor)
{
    TempTree tree;
    InfoWriter writer(tree.path("attr"));
    EXPECT_TRUE(iio::test::openWithCloseOnExec(tree.path("attr")));
    // The longer value is written before counting starts, so the counted write of "7" also has to
    // shorten the file.
    writer.write(12345.0);
    const long long writes = iio::test::ioCallsDuring("syscw", [&] { writer.write(7.0); });
    if (writes < 0)
        GTEST_SKIP() << "system calls cannot be counted here";
    EXPECT_EQ(writes, 1); // the cut to length is no write
    EXPECT_EQ(tree.read("attr"), "7");
}

TEST(InfoWriterMove, MovedFromWriterThrowsLogicError)
{
    TempTree tree;
    InfoWriter first(tree.path("a"));
    InfoWriter second(std::move(first));
    // The second call checks that the first failure left the empty writer in a state where it
    // throws the same kind of error again.
    for (int call = 0; call < 2; ++call) {
        try {
            first.write(1.0); // NOLINT(bugprone-use-after-move): the case under test
            ADD_FAILURE() << "write() on a moved-from writer returned";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find("InfoWriter"), std::string::npos)
                << error.what();
        }
    }
    // The refused writes must not have reached the file, which the second writer still holds open.
    EXPECT_EQ(tree.read("a"), "");
    first = std::move(second);
    first.write(4.0);
    EXPECT_EQ(tree.read("a"), "4");
}

TEST(InfoWriterMove, MovedWriterKeepsWorking)
{
    TempTree tree;
    InfoWriter first(tree.path("a"));
    first.write(1.0);
    InfoWriter moved(std::move(first));
    moved.write(22.0);
    EXPECT_EQ(tree.read("a"), "22");

    InfoWriter other(tree.path("b"));
    // The assignment makes this writer give up file b and take over file a, so the next value must
    // land in a.
    other = std::move(moved);
    other.write(3.0);
    EXPECT_EQ(tree.read("a"), "3");
    // File b was created by the open and never received a value, so it must still be empty.
    EXPECT_EQ(tree.read("b"), "");
}

} // namespace
