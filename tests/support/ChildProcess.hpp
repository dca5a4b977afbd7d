// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace iio::test {

/// Runs @p check in a forked child and returns what it reported: an empty
/// string when the check passed, otherwise its description of the failure.
/// @p check returns such a description itself (empty for success); an
/// exception it lets out counts as a failure. For checks that change the
/// process (resource limits, system call filters, user ids): the test process
/// stays as it was. gtest assertions do not report from the child.
template <typename Check>
std::string runInChild(Check&& check)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::string("pipe failed: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::string("fork failed: ") + std::strerror(errno);
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string report;
        try {
            report = check();
        } catch (const std::exception& error) {
            report = std::string("unexpected exception: ") + error.what();
        } catch (...) {
            report = "unexpected exception of unknown type";
        }
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], data, left);
            if (n <= 0)
                break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(report.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return "child did not exit normally" + (report.empty() ? "" : ": " + report);
    if (WEXITSTATUS(status) != 0 && report.empty())
        return "child exited with code " + std::to_string(WEXITSTATUS(status));
    return report;
}

} // namespace iio::test
