// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <system_error>

namespace iio::test {

/// The what() that the library's std::system_error carries for @p message
/// and the errno value @p code: the message, ": " and the system's text.
inline std::string systemWhat(const std::string& message, int code)
{
    return message + ": " + std::strerror(code);
}

/// Runs @p call and checks that it throws exactly E (a std::system_error or
/// a type derived from it) whose code() is @p code in the generic category
/// and whose what() is @p message, ": " and the system's text for @p code.
template <typename E = std::system_error, typename Call>
void expectSystemError(Call&& call, const std::string& message, int code)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected: " << systemWhat(message, code);
    } catch (const E& error) {
        EXPECT_EQ(error.code(), std::error_code(code, std::generic_category()))
            << "what(): " << error.what();
        EXPECT_EQ(std::string(error.what()), systemWhat(message, code));
        if constexpr (std::is_same_v<E, std::system_error>) {
            EXPECT_EQ(typeid(error), typeid(std::system_error)) << "a derived type was thrown";
        }
    } catch (const std::exception& error) {
        ADD_FAILURE() << "wrong exception type: " << typeid(error).name() << ": " << error.what();
    }
}

/// Runs @p call and checks that it throws exactly E with what() @p what.
template <typename E, typename Call>
void expectError(Call&& call, const std::string& what)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected: " << what;
    } catch (const std::exception& error) {
        EXPECT_EQ(typeid(error), typeid(E)) << "what(): " << error.what();
        EXPECT_EQ(std::string(error.what()), what);
    }
}

} // namespace iio::test
