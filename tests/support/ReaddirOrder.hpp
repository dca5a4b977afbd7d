// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <dirent.h>

namespace iio::test {

/// The entry names of @p path ("." and ".." included) in the order readdir
/// delivers them; empty when the directory cannot be opened.
inline std::vector<std::string> readdirOrder(const std::string& path)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get()))
        names.emplace_back(entry->d_name);
    return names;
}

} // namespace iio::test
