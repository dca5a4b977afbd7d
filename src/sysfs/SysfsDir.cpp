// SPDX-License-Identifier: MIT
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include "sysfs/FileDescriptor.hpp"
#include "sysfs/FirstLine.hpp"
#include "sysfs/NulByte.hpp"
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace iio {

namespace {

std::string fullPath(const std::string& dir, const std::string& name)
{
    // Sized once and filled in place.
    std::string path(dir.size() + 1 + name.size(), '/');
    std::memcpy(path.data(), dir.data(), dir.size());
    std::memcpy(path.data() + dir.size() + 1, name.data(), name.size());
    return path;
}

} // namespace

SysfsDir::SysfsDir(const std::string& path) : path_(path) {}

SysfsDir::~SysfsDir() = default;

const std::string& SysfsDir::getPath() const noexcept
{
    return path_;
}

std::string SysfsDir::getFilePath(const std::string& name)
{
    std::string path = fullPath(path_, name);
    refuseNulByte("SysfsDir::getFilePath", path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throwSystemError("File does not exist: ", path);
    return path;
}

std::vector<std::string> SysfsDir::listFiles(const std::string& pattern)
{
    refuseNulByte("SysfsDir::listFiles", path_);
    refuseNulByte("SysfsDir::listFiles", pattern);
    return getFileList(path_, pattern);
}

std::string SysfsDir::readValue(const std::string& name)
{
    const std::string path = fullPath(path_, name);
    refuseNulByte("SysfsDir::readValue", path);
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throwSystemError("Unable to open file: ", path);

    std::string line;
    // ENODATA for a file that held nothing: no system call failed.
    const LineResult result = readFirstLine(fd.get(), line);
    if (result != 0)
        throwSystemError(result, "Unable to read from: ", path);
    return line;
}

void SysfsDir::writeValue(const std::string& name, const std::string& value)
{
    const std::string path = fullPath(path_, name);
    refuseNulByte("SysfsDir::writeValue", path);
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid())
        throwSystemError("Unable to open file: ", path);

    // The value goes out in one write(2), which is where a sysfs attribute
    // accepts or rejects it: one write is one store of the whole value, so a
    // write that takes part of it, or none, is a failure and the rest is
    // never sent as a store of its own. An empty value writes nothing. The
    // result of close() is checked as well.
    if (!value.empty()) {
        ssize_t n = 0;
        do {
            n = ::write(fd.get(), value.data(), value.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            throwSystemError("Unable to write to: ", path);
        if (static_cast<std::size_t>(n) != value.size())
            throwSystemError(EIO, "Unable to write to: ", path);
    }
    if (::close(fd.release()) != 0)
        throwSystemError("Unable to write to: ", path);
}

} // namespace iio
