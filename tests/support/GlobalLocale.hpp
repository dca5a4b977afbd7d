// SPDX-License-Identifier: MIT
#pragma once

#include <locale>

namespace iio::test {

/// Installs a global locale and puts the previous one back when destroyed.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& locale) : previous_(std::locale::global(locale)) {}
    ~GlobalLocale() { std::locale::global(previous_); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;

private:
    std::locale previous_;
};

} // namespace iio::test
