// SPDX-License-Identifier: MIT
#pragma once

#include "support/ChildProcess.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <typeinfo>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace iio::test {

/// The user and group id a permission test drops to.
constexpr uid_t kUnprivilegedId = 65534;

/// Runs @p check in a forked child that has given up root rights (group and
/// user id 65534) and returns what it reported: an empty string when the
/// check passed, otherwise its description of the failure. @p check returns
/// such a description itself (empty for success); an exception it lets out
/// counts as a failure. Run by a user other than root, the child keeps its
/// ids, since file modes apply to it anyway.
///
/// Paths the child is to reach must be searchable by others: TempTree's root
/// is created with mode 0700.
template <typename Check>
std::string runUnprivileged(Check&& check)
{
    return runInChild([&]() -> std::string {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                                 ::setuid(kUnprivilegedId) != 0))
            return std::string("cannot drop privileges: ") + std::strerror(errno);
        return check();
    });
}

/// Describes in one line what @p call threw, compared with the expected
/// std::system_error: empty when it threw exactly std::system_error with the
/// generic-category code @p code and what() @p message, ": " and the system's
/// text for the code. For use inside runUnprivileged, where gtest assertions
/// cannot report.
template <typename Call>
std::string describeSystemError(Call&& call, const std::string& message, int code)
{
    const std::string expected = message + ": " + std::strerror(code);
    try {
        call();
    } catch (const std::system_error& error) {
        std::string problems;
        if (typeid(error) != typeid(std::system_error))
            problems += " [derived type thrown]";
        if (error.code() != std::error_code(code, std::generic_category()))
            problems += " [code " + std::to_string(error.code().value()) + " " +
                        error.code().category().name() + ", expected " + std::to_string(code) + "]";
        if (expected != error.what())
            problems += std::string(" [what() \"") + error.what() + "\"]";
        return problems.empty() ? std::string() : "expected \"" + expected + "\":" + problems;
    } catch (const std::exception& error) {
        return "expected \"" + expected + "\", got another exception: " + error.what();
    }
    return "expected \"" + expected + "\", nothing was thrown";
}

} // namespace iio::test
