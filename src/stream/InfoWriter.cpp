// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoWriter.hpp>

#include "sysfs/NumberText.hpp"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace iio {

namespace {

constexpr long kSysfsMagic = 0x62656572; // statfs f_type of sysfs

// Whether writes to fd should be followed by a cut to the text's length: an
// ordinary file outside sysfs (sysfs ignores the file size, and a store takes
// the whole value anyway).
bool needsTrim(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || static_cast<long>(fs.f_type) != kSysfsMagic;
}

} // namespace

InfoWriter::InfoWriter(const std::string& path)
    : path_(path), fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)),
      error_(0), trim_(false)
{
    if (fd_ < 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "Unable to open file: " + path_);
    }
    trim_ = needsTrim(fd_);
}

InfoWriter::~InfoWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

InfoWriter::InfoWriter(InfoWriter&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), error_(other.error_),
      trim_(other.trim_)
{
}

InfoWriter& InfoWriter::operator=(InfoWriter&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        trim_ = other.trim_;
    }
    return *this;
}

void InfoWriter::write(double value)
{
    if (fd_ < 0)
        throw std::logic_error("InfoWriter::write() on a moved-from InfoWriter");
    if (error_ != 0)
        throw InfoIOException(error_, "Failed to seek:" + path_);

    char buffer[kGeneralTextCapacity];
    std::string longText;
    const char* data = nullptr;
    const std::size_t size = generalText(value, buffer, longText, data);

    // One write(2) is one store of the whole value on sysfs: a store that
    // takes part of the text, or none of it, is a failure, never a reason to
    // send the rest as a second store.
    ssize_t n = 0;
    do {
        n = ::pwrite(fd_, data, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == ESPIPE) {
        // A file that cannot seek: rewound as a stream would be, which fails
        // for a pipe.
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            error_ = errno;
            throw InfoIOException(error_, "Failed to seek:" + path_);
        }
        do {
            n = ::write(fd_, data, size);
        } while (n < 0 && errno == EINTR);
    }
    if (n < 0 || static_cast<std::size_t>(n) != size) {
        error_ = n < 0 ? errno : EIO;
        throw InfoIOException(error_, "Failed to write:" + path_);
    }
    if (trim_ && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        error_ = errno;
        throw InfoIOException(error_, "Failed to write:" + path_);
    }
}

} // namespace iio
