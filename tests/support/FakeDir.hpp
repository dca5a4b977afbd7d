// SPDX-License-Identifier: MIT
#pragma once

#include <iio/SysfsDir.hpp>

#include <map>
#include <string>
#include <vector>

namespace iio::test {

/// A SysfsDir that lives in memory: it lists a fixed set of names in the
/// order given (filtered by the pattern as fnmatch does), answers reads from
/// a map, records every call, and counts its destruction.
class FakeDir : public SysfsDir {
public:
    explicit FakeDir(std::vector<std::string> names = {}, int* destroyed = nullptr);
    ~FakeDir() override;

    /// The name "file" exists and reads as @p value; it is also listed.
    FakeDir& with(const std::string& name, const std::string& value);

    std::string getFilePath(const std::string& name) override;
    std::vector<std::string> listFiles(const std::string& pattern) override;
    std::string readValue(const std::string& name) override;
    void writeValue(const std::string& name, const std::string& value) override;

    /// Every call so far, as "getFilePath name", "listFiles pattern",
    /// "readValue name" or "writeValue name=value".
    std::vector<std::string> calls;
    /// What writeValue stored.
    std::map<std::string, std::string> written;

private:
    std::vector<std::string> names_;
    std::map<std::string, std::string> values_;
    int* destroyed_;
};

} // namespace iio::test
