// SPDX-License-Identifier: MIT
#include "sysfs/DirectoryEntries.hpp"
#include "sysfs/DirectoryReader.hpp"

#include "sysfs/FileDescriptor.hpp"
#include "sysfs/FirstLine.hpp"
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iio {

namespace {

// Lists the regular files of a directory and reads the first line of a file. The type that
// readdir() gives decides where it can; stat(), which follows links, settles links and untyped
// entries.
bool leadsToRegularFile(const std::string& dirPath, const char* name)
{
    const std::string path = dirPath + '/' + name;
    struct stat status {};
    // A dangling link, or an entry that vanished since readdir(), makes stat() fail and is left
    // out instead of ending the listing with an error.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::vector<std::string> listRegularFiles(const std::string& dirPath)
{
    std::vector<std::string> names;
    forEachDirectoryEntry(dirPath, [&](const dirent& entry) {
        const bool regular = entry.d_type == DT_REG ||
                             ((entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) &&
                              leadsToRegularFile(dirPath, entry.d_name));
        if (regular)
            names.emplace_back(entry.d_name);
    });
    return names;
}

std::string readLineOrEmpty(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throwSystemError("Unable to open file: ", path);

    std::string line;
    const LineResult result = readFirstLine(fd.get(), line);
    // ENODATA means the file held nothing; readFirstLine() has already cleared the line, so the
    // caller gets an empty string.
    if (result != 0 && result != ENODATA)
        throwSystemError(result, "Unable to read from: ", path);
    return line;
}

} // namespace iio
