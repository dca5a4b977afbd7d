// SPDX-License-Identifier: MIT
#include <iio/Utils.hpp>

#include "sysfs/DirectoryReader.hpp"
#include "sysfs/NulByte.hpp"
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fnmatch.h>

namespace iio {

namespace {

// Matches directory entries against a shell pattern, takes the trailing number off a name and
// splits text at a delimiter.
constexpr const char* kNoIndex = "Argument does not contain an index";

} // namespace

std::vector<std::string> getFileList(const std::string& dirPath, const std::string& pattern)
{
    refuseNulByte("getFileList", dirPath);
    refuseNulByte("getFileList", pattern);
    std::vector<std::string> names;
    forEachDirectoryEntry(dirPath, [&](const dirent& entry) {
        // With flags 0 a leading period is not special, so the pattern "*" also returns "." and
        // "..".
        if (::fnmatch(pattern.c_str(), entry.d_name, 0) == 0)
            names.emplace_back(entry.d_name);
    });
    return names;
}

unsigned int parseIndex(const std::string& name)
{
    const std::size_t last = name.find_last_not_of("0123456789");
    // Digits must follow a non-digit: "voltage12" gives 12, while "voltage" and "12" both throw.
    if (name.empty() || last == std::string::npos || last + 1 == name.size())
        throw std::invalid_argument(kNoIndex);
    return static_cast<unsigned int>(std::stoi(name.substr(last + 1)));
}

std::vector<std::string> splitString(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are dropped: "a,,b" split at ',' gives "a" and "b".
        if (end > start)
            pieces.emplace_back(text, start, end - start);
        // After the last piece end is text.size(), so start passes it and the loop ends.
        start = end + 1;
    }
    return pieces;
}

} // namespace iio
