// SPDX-License-Identifier: MIT
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include "sysfs/FileDescriptor.hpp"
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

    // The first line, up to the first newline or the end of the file. A sysfs
    // value fits in one page, so one read usually suffices.
    std::string line;
    bool gotAny = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("Unable to read from: ", path);
        }
        if (n == 0)
            break;
        gotAny = true;
        const auto count = static_cast<std::size_t>(n);
        const void* newline = std::memchr(buffer, '\n', count);
        if (newline != nullptr) {
            line.append(buffer, static_cast<std::size_t>(static_cast<const char*>(newline) - buffer));
            return line;
        }
        line.append(buffer, count);
    }
    if (!gotAny) // no call failed: the file held nothing
        throwSystemError(ENODATA, "Unable to read from: ", path);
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
