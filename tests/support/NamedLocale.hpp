// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace iio::test {

/// A locale of the C library made for the test from its own definition: its
/// LC_NUMERIC writes @p decimalPoint as the decimal point and groups thousands
/// with @p thousandsSep, three digits a group; every other category is POSIX.
/// localedef compiles it into the test program's one temporary locale
/// directory, to which LOCPATH points the C library from then on (removed at
/// exit), so setlocale(LC_ALL, name()) and std::locale(name()) find it
/// whatever the machine has installed. Needs localedef and the locale
/// sources (the locales package).
class NamedLocale {
public:
    NamedLocale(const std::string& name, char decimalPoint, char thousandsSep);
    ~NamedLocale() = default;
    NamedLocale(const NamedLocale&) = delete;
    NamedLocale& operator=(const NamedLocale&) = delete;

    /// The name to give setlocale() or std::locale.
    const std::string& name() const { return name_; }

    /// Whether localedef made the locale; the reason is in error() otherwise.
    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    std::string name_;
    std::string error_;
};

/// Sets the C library's locale (all categories) for as long as it lives and
/// puts the previous one back. Does not touch the C++ global locale.
class CLibraryLocale {
public:
    explicit CLibraryLocale(const std::string& name);
    ~CLibraryLocale();
    CLibraryLocale(const CLibraryLocale&) = delete;
    CLibraryLocale& operator=(const CLibraryLocale&) = delete;

    /// Whether setlocale() accepted the name.
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

} // namespace iio::test
