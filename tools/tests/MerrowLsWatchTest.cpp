// SPDX-License-Identifier: MIT
// merrow-ls --watch run as a separate process on the sample tree: it prints
// the listing, keeps running, and ends cleanly on SIGINT and SIGTERM. Its
// lines for real arrivals and departures are tested in the kernel test bed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

struct Watch {
    pid_t pid = -1;
    int out = -1; ///< the read end of its stdout
};

Watch startWatch(std::vector<std::string> args)
{
    args.insert(args.begin(), MERROW_LS);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    Watch watch;
    watch.pid = ::fork();
    if (watch.pid == 0) {
        if (::dup2(pipeFds[1], 1) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    watch.out = pipeFds[0];
    return watch;
}

// Reads from @p fd until @p text is in the output or 10 s have passed.
std::string readUntil(int fd, const std::string& text)
{
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// Sends @p signal and returns the exit status, or -1 when the process did not
// exit by itself within 10 s (it is then killed).
int stopWith(const Watch& watch, int signal)
{
    ::kill(watch.pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(watch.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(watch.pid, SIGKILL);
            ::waitpid(watch.pid, &status, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MerrowLsWatch, PrintsTheListingAndEndsCleanlyOnSigintAndSigterm)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        const Watch watch = startWatch({"--root", MERROW_SAMPLE_ROOT, "--watch"});
        ASSERT_GT(watch.pid, 0);
        const std::string out = readUntil(watch.out, "trigger 0: sysfstrig0\n");
        EXPECT_EQ(out.rfind("device 0: ad7124-4\n", 0), 0U) << out;
        EXPECT_NE(out.find("trigger 0: sysfstrig0\n"), std::string::npos) << out;
        pollfd ready{watch.out, POLLIN, 0};
        EXPECT_EQ(::poll(&ready, 1, 200), 0) << "it should still be running, silent";
        EXPECT_EQ(stopWith(watch, signal), 0);
        ::close(watch.out);
    }
}

// With --json the listing is one JSON document on one line, so that every
// line of the output is one object.
TEST(MerrowLsWatch, JsonListingIsOneLine)
{
    const Watch watch = startWatch({"--root", MERROW_SAMPLE_ROOT, "--watch", "--json"});
    ASSERT_GT(watch.pid, 0);
    const std::string out = readUntil(watch.out, "\n");
    EXPECT_EQ(stopWith(watch, SIGINT), 0);
    ::close(watch.out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;

    // The same document as without --watch, there indented over many lines.
    const Watch plain = startWatch({"--root", MERROW_SAMPLE_ROOT, "--json"});
    ASSERT_GT(plain.pid, 0);
    const std::string indented = readUntil(plain.out, "\n}\n");
    ::close(plain.out);
    int status = 0;
    ::waitpid(plain.pid, &status, 0);
    ASSERT_TRUE(nlohmann::json::accept(out)) << out;
    ASSERT_TRUE(nlohmann::json::accept(indented)) << indented;
    EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(indented));
    EXPECT_EQ(nlohmann::json::parse(out)["root"], MERROW_SAMPLE_ROOT);
}

} // namespace
