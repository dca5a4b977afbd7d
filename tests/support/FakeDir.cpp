// SPDX-License-Identifier: MIT
#include "support/FakeDir.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fnmatch.h>

namespace iio::test {

// Stands in for a sysfs directory without touching the file system. names_ decides what is listed
// and in which order, values_ what can be read, and with() fills both. A name given only to the
// constructor is therefore listed and has a path, but reading it throws ENOENT. Each operation is
// recorded in calls before it can fail.
FakeDir::FakeDir(std::vector<std::string> names, int* destroyed)
    : SysfsDir("/fake"), names_(std::move(names)), destroyed_(destroyed)
{
}

FakeDir::~FakeDir()
{
    if (destroyed_ != nullptr)
        ++*destroyed_;
}

FakeDir& FakeDir::with(const std::string& name, const std::string& value)
{
    // A repeated name keeps its place in the listing; only its value changes.
    if (std::find(names_.begin(), names_.end(), name) == names_.end())
        names_.push_back(name);
    values_[name] = value;
    return *this;
}

std::string FakeDir::getFilePath(const std::string& name)
{
    calls.push_back("getFilePath " + name);
    if (values_.count(name) == 0 &&
        std::find(names_.begin(), names_.end(), name) == names_.end())
        throw std::system_error(ENOENT, std::generic_category(), "File does not exist: /fake/" + name);
    return "/fake/" + name;
}

std::vector<std::string> FakeDir::listFiles(const std::string& pattern)
{
    calls.push_back("listFiles " + pattern);
    std::vector<std::string> result;
    for (const std::string& name : names_) {
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            result.push_back(name);
    }
    return result;
}

std::string FakeDir::readValue(const std::string& name)
{
    calls.push_back("readValue " + name);
    const auto it = values_.find(name);
    if (it == values_.end())
        throw std::system_error(ENOENT, std::generic_category(), "Unable to open file: /fake/" + name);
    return it->second;
}

void FakeDir::writeValue(const std::string& name, const std::string& value)
{
    calls.push_back("writeValue " + name + "=" + value);
    // Kept apart from values_, so a later readValue() still returns what with() set.
    written[name] = value;
}

} // namespace iio::test
