// SPDX-License-Identifier: MIT
#pragma once

#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <memory>
#include <string>

#include <dirent.h>

namespace iio {

/// Calls @p visit with each entry of the directory @p dirPath, in directory
/// order, in one pass of opendir() and readdir(); the directory is closed
/// when the pass ends or throws.
/// @throws std::system_error "Unable to parse directory: " and @p dirPath
///         when the directory cannot be opened or a read fails (a failed read
///         is told from the end of the directory by errno).
template <typename Visit>
void forEachDirectoryEntry(const std::string& dirPath, Visit&& visit)
{
    struct DirCloser {
        void operator()(DIR* dir) const noexcept { ::closedir(dir); }
    };
    std::unique_ptr<DIR, DirCloser> dir(::opendir(dirPath.c_str()));
    if (!dir)
        throwSystemError("Unable to parse directory: ", dirPath);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                throwSystemError("Unable to parse directory: ", dirPath);
            return;
        }
        visit(*entry);
    }
}

} // namespace iio
