// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoReader.hpp>

#include "support/SyscallFaults.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

namespace {

using iio::InfoIOException;
using iio::InfoReader;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::TempTree;

using Clock = std::chrono::steady_clock;
constexpr auto kPause = std::chrono::milliseconds(10);

// Checks that @p error has the form of the library's system errors for
// @p message, whatever errno value it carries.
void expectForm(const std::system_error& error, const std::string& message)
{
    EXPECT_EQ(error.code().category(), std::generic_category());
    EXPECT_EQ(std::string(error.what()), message + ": " + std::strerror(error.code().value()));
}

// Runs reader.read(), which must throw InfoIOException, and returns it along
// with the time the call took.
std::pair<InfoIOException, Clock::duration> failingRead(InfoReader& reader)
{
    const auto start = Clock::now();
    try {
        reader.read();
    } catch (const InfoIOException& error) {
        return {error, Clock::now() - start};
    } catch (const std::exception& error) {
        ADD_FAILURE() << "wrong exception: " << error.what();
        return {InfoIOException(0, "wrong exception"), Clock::now() - start};
    }
    ADD_FAILURE() << "read() returned";
    return {InfoIOException(0, "no exception"), Clock::now() - start};
}

static_assert(!std::is_copy_constructible_v<InfoReader> && !std::is_copy_assignable_v<InfoReader>);
static_assert(std::is_move_constructible_v<InfoReader> && std::is_move_assignable_v<InfoReader>);

TEST(InfoReaderValues, FirstLineAsNumber)
{
    struct Case {
        const char* content;
        double value;
    };
    const Case cases[] = {
        {"42", 42.0}, // no newline
        {"42\n", 42.0},
        {"7\n8\n9\n", 7.0},     // first line only
        {"   12.5 mV\n", 12.5}, // leading blanks, trailing unit
        {"\t-3.25e2 Hz\n1\n", -325.0},
        {"0x10\n", 16.0},
        {"1234567890123\n", 1234567890123.0},
        {"-0\n", 0.0},
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.file("value", c.content);
        InfoReader reader(tree.path("value"));
        EXPECT_DOUBLE_EQ(reader.read(), c.value) << c.content;
        EXPECT_DOUBLE_EQ(reader.read(), c.value) << c.content << " (second call)";
    }
    tree.file("value", "inf\n");
    EXPECT_EQ(InfoReader(tree.path("value")).read(), std::numeric_limits<double>::infinity());
    tree.file("value", "nan\n");
    EXPECT_TRUE(std::isnan(InfoReader(tree.path("value")).read()));
}

TEST(InfoReaderValues, PollsAFileRewrittenInPlace)
{
    TempTree tree;
    tree.file("raw", "1\n");
    InfoReader reader(tree.path("raw"));
    struct stat first;
    ASSERT_EQ(::stat(tree.path("raw").c_str(), &first), 0);
    EXPECT_EQ(reader.read(), 1.0);
    for (const char* content : {"22222\n", "3\n", "4444444\nmore\n", "5", "66\n"}) {
        tree.file("raw", content); // same file, truncated and written again
        EXPECT_EQ(reader.read(), std::stod(content)) << content;
    }
    struct stat last;
    ASSERT_EQ(::stat(tree.path("raw").c_str(), &last), 0);
    EXPECT_EQ(first.st_ino, last.st_ino);
}

TEST(InfoReaderValues, NotANumberLeavesTheReaderReady)
{
    struct Case {
        const char* content;
        bool outOfRange;
    };
    const Case cases[] = {
        {"\n", false},  {"\n42\n", false}, {"mV 12\n", false},
        {" \n", false}, {"1e999\n", true}, {"-1e999\n", true},
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.file("value", c.content);
        InfoReader reader(tree.path("value"));
        for (int call = 0; call < 2; ++call) {
            if (c.outOfRange)
                expectError<std::out_of_range>([&] { reader.read(); }, "stod");
            else
                expectError<std::invalid_argument>([&] { reader.read(); }, "stod");
        }
        tree.file("value", "5\n");
        EXPECT_EQ(reader.read(), 5.0) << c.content;
    }
}

TEST(InfoReaderFailures, EmptyFilePausesThenFails)
{
    TempTree tree;
    tree.file("empty", "");
    const std::string path = tree.path("empty");
    InfoReader reader(path);

    // No system call failed, so no errno left by an earlier call may stand in
    // for the cause: the file had no data.
    for (const int stale : {EXDEV, 0}) {
        errno = stale;
        auto [error, took] = failingRead(reader); // the second from a failed reader
        EXPECT_GE(took, kPause);
        expectForm(error, "Failed to read:" + path);
        EXPECT_EQ(error.code(), std::error_code(ENODATA, std::generic_category()));
        EXPECT_TRUE(error.code()) << "a failure must not read as no error";
    }

    // Once the file holds a value, the failed reader recovers through its
    // retry, which pauses first.
    tree.file("empty", "17\n");
    const auto start = Clock::now();
    EXPECT_EQ(reader.read(), 17.0);
    EXPECT_GE(Clock::now() - start, kPause);
    EXPECT_EQ(reader.read(), 17.0);
}

volatile sig_atomic_t signalsSeen = 0;
volatile sig_atomic_t signalLimit = 0;

void countSignal(int)
{
    signalsSeen = signalsSeen + 1;
    if (signalsSeen >= signalLimit) {
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr); // async-signal-safe
    }
}

TEST(InfoReaderFailures, PauseEndsWhateverSignalsArrive)
{
    TempTree tree;
    tree.file("empty", "");
    InfoReader reader(tree.path("empty"));

    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the pause is interrupted
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);

    // Slow and very fast periodic signals. A pause that sleeps again for
    // "what remains" never ends under the fast one, since every interrupted
    // sleep gives back more than it slept; the handler stops the timer after
    // about 3 s, so that such a pause shows as a long one instead of hanging.
    for (const long everyMicroseconds : {500L, 50L}) {
        signalsSeen = 0;
        signalLimit = static_cast<sig_atomic_t>(3000000 / everyMicroseconds);
        itimerval timer{{0, everyMicroseconds}, {0, everyMicroseconds}};
        ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);
        errno = EXDEV;
        auto [error, took] = failingRead(reader);
        const int seen = signalsSeen;
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);

        EXPECT_GT(seen, 0) << everyMicroseconds;
        EXPECT_GE(took, kPause) << everyMicroseconds;
        EXPECT_LT(took, std::chrono::seconds(2))
            << "the pause did not end under a signal every " << everyMicroseconds << " us";
        // The interrupted pause leaves no EINTR behind.
        EXPECT_EQ(error.code().value(), ENODATA) << error.what();
        expectForm(error, "Failed to read:" + tree.path("empty"));
    }
    ::sigaction(SIGALRM, &previous, nullptr);
}

TEST(InfoReaderFailures, ReadErrorCarriesItsCode)
{
    TempTree tree;
    tree.dir("attr");
    const std::string path = tree.path("attr");
    InfoReader reader(path); // a directory can be opened, but not read
    for (int call = 0; call < 3; ++call) {
        auto [error, took] = failingRead(reader);
        EXPECT_GE(took, kPause);
        EXPECT_EQ(error.code(), std::error_code(EISDIR, std::generic_category()));
        EXPECT_EQ(std::string(error.what()),
                  iio::test::systemWhat("Failed to read:" + path, EISDIR));
    }
}

TEST(InfoReaderFailures, RewindFailures)
{
    TempTree tree;
    const std::string path = tree.path("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK); // keeps the pipe open
    ASSERT_GE(writer, 0);
    {
        InfoReader reader(path);
        ASSERT_EQ(::write(writer, "5\n", 2), 2);
        // The line is read, but a pipe cannot be rewound.
        expectSystemError<InfoIOException>([&] { reader.read(); }, "Failed to seek:" + path,
                                           ESPIPE);
        // The next call retries at once, after the pause, and cannot rewind
        // either.
        const auto start = Clock::now();
        expectSystemError<InfoIOException>([&] { reader.read(); },
                                           "Failed to seek in retry:" + path, ESPIPE);
        EXPECT_GE(Clock::now() - start, kPause);
    }
    ::close(writer);
}

TEST(InfoReaderFailures, ConstructorThrowsPlainSystemError)
{
    TempTree tree;
    for (const std::string& path :
         {tree.path("missing"), tree.path("no/such/dir/raw"), std::string()}) {
        expectSystemError([&] { InfoReader reader(path); }, "Unable to open file: " + path, ENOENT);
        bool caughtAsStreamError = false;
        try {
            try {
                InfoReader reader(path);
            } catch (const InfoIOException&) {
                caughtAsStreamError = true;
            }
        } catch (const std::system_error&) {
        }
        EXPECT_FALSE(caughtAsStreamError) << path;
    }
}

TEST(InfoReaderFailures, UnreadableFile)
{
    TempTree tree;
    tree.file("secret", "1\n");
    const std::string path = tree.path("secret");
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    EXPECT_EQ(iio::test::runUnprivileged([&] {
                  return iio::test::describeSystemError([&] { InfoReader reader(path); },
                                                        "Unable to open file: " + path, EACCES);
              }),
              "");
}

TEST(InfoReaderFailures, StreamErrorsAreSystemErrors)
{
    static_assert(std::is_base_of_v<std::system_error, InfoIOException>);
    TempTree tree;
    tree.file("empty", "");
    InfoReader reader(tree.path("empty"));
    bool caught = false;
    try {
        reader.read();
    } catch (const std::system_error& error) {
        caught = true;
        EXPECT_EQ(typeid(error), typeid(InfoIOException));
    }
    EXPECT_TRUE(caught);

    const InfoIOException made(EIO, "Failed to read:/x");
    EXPECT_EQ(made.code(), std::error_code(EIO, std::generic_category()));
    EXPECT_EQ(std::string(made.what()), iio::test::systemWhat("Failed to read:/x", EIO));
}

TEST(InfoReaderFile, ReadIsOnePreadOnACloseOnExecDescriptor)
{
    TempTree tree;
    tree.file("raw", "1234\n");
    InfoReader reader(tree.path("raw"));
    EXPECT_TRUE(iio::test::openWithCloseOnExec(tree.path("raw")));
    double value = 0.0;
    // One read-type call per value (the old stream code also seeked back).
    const long long calls = iio::test::ioCallsDuring("syscr", [&] { value = reader.read(); });
    if (calls < 0)
        GTEST_SKIP() << "system calls cannot be counted here";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 1234.0);
    // Each call reads from the start, whatever the content did meanwhile.
    tree.file("raw", "7\n");
    EXPECT_EQ(reader.read(), 7.0);
    // A first line longer than one read.
    const std::string longLine = std::string(5000, ' ') + "42 " + std::string(5000, 'x') + "\n9\n";
    tree.file("raw", longLine);
    EXPECT_EQ(reader.read(), 42.0);
    EXPECT_EQ(reader.read(), 42.0);
}

TEST(InfoReaderMove, MovedReaderKeepsWorking)
{
    TempTree tree;
    tree.file("a", "1\n").file("b", "2\n");
    InfoReader first(tree.path("a"));
    EXPECT_EQ(first.read(), 1.0);
    InfoReader moved(std::move(first));
    EXPECT_EQ(moved.read(), 1.0);
    tree.file("a", "11\n");
    EXPECT_EQ(moved.read(), 11.0);

    InfoReader other(tree.path("b"));
    other = std::move(moved);
    EXPECT_EQ(other.read(), 11.0);
    tree.file("a", "").file("b", "3\n");
    // The error names the file the reader now holds.
    auto [error, took] = failingRead(other);
    expectForm(error, "Failed to read:" + tree.path("a"));
    (void)took;
}

} // namespace

namespace {

TEST(InfoReaderMove, MovedFromReaderThrowsLogicError)
{
    TempTree tree;
    tree.file("a", "1\n");
    InfoReader first(tree.path("a"));
    InfoReader second(std::move(first));
    for (int call = 0; call < 2; ++call) {
        try {
            first.read(); // NOLINT(bugprone-use-after-move): the case under test
            ADD_FAILURE() << "read() on a moved-from reader returned";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find("InfoReader"), std::string::npos)
                << error.what();
        }
    }
    // Assigning a reader makes it whole again.
    first = std::move(second);
    EXPECT_EQ(first.read(), 1.0);
}

} // namespace
