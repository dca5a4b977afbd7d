// SPDX-License-Identifier: MIT
#include <iio/InfoIOException.hpp>
#include <iio/InfoReader.hpp>

#include "sysfs/NumberText.hpp"
#include "sysfs/FirstLine.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace iio {

namespace {

constexpr long kPauseNanoseconds = 10000000; // 10 ms

// The pause before the one retry of read(): until 10 ms after its start on
// the monotonic clock. An absolute deadline does not drift however many
// signals interrupt the sleep. errno is left as it was.
void pauseBeforeRetry()
{
    const int savedErrno = errno;
    timespec deadline{};
    if (::clock_gettime(CLOCK_MONOTONIC, &deadline) == 0) {
        deadline.tv_nsec += kPauseNanoseconds;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
    errno = savedErrno;
}

// Reads the first line of the file into line, without its newline: through
// pread(2) from offset 0, or, when the file cannot seek, with read(2) where
// it stands (sequential is then set for good). Returns 0 when a line was
// read, the failing call's errno, ENODATA when the file held nothing, or EFBIG
// when kMaxLineBytes bytes hold no newline; nothing beyond them is read.
int readLine(int fd, bool& sequential, std::string& line)
{
    return readFirstLineWith(
        [fd, &sequential](char* buffer, std::size_t size, off_t offset) -> ssize_t {
            if (!sequential) {
                const ssize_t n = ::pread(fd, buffer, size, offset);
                if (n >= 0 || errno != ESPIPE || offset != 0)
                    return n;
                sequential = true;
            }
            return ::read(fd, buffer, size);
        },
        line);
}

} // namespace

InfoReader::InfoReader(const std::string& path)
    : path_(path), fd_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)), failed_(false),
      sequential_(false)
{
    if (fd_ < 0) {
        const int error = errno;
        throw std::system_error(error, std::generic_category(), "Unable to open file: " + path_);
    }
}

InfoReader::~InfoReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

InfoReader::InfoReader(InfoReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), failed_(other.failed_),
      sequential_(other.sequential_)
{
}

InfoReader& InfoReader::operator=(InfoReader&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        failed_ = other.failed_;
        sequential_ = other.sequential_;
    }
    return *this;
}

double InfoReader::read()
{
    if (fd_ < 0)
        throw std::logic_error("InfoReader::read() on a moved-from InfoReader");

    std::string line;
    // A reader that failed before goes straight to the retry.
    int error = failed_ ? EIO : readLine(fd_, sequential_, line);
    if (error != 0) {
        failed_ = true;
        pauseBeforeRetry();
        // A file read where it stands is rewound first; pread needs no seek.
        if (sequential_ && ::lseek(fd_, 0, SEEK_SET) < 0) {
            error = errno;
            throw InfoIOException(error, "Failed to seek in retry:" + path_);
        }
        error = readLine(fd_, sequential_, line);
        if (error != 0)
            throw InfoIOException(error, "Failed to read:" + path_);
    }
    if (sequential_ && ::lseek(fd_, 0, SEEK_SET) < 0) {
        failed_ = true;
        error = errno;
        throw InfoIOException(error, "Failed to seek:" + path_);
    }
    failed_ = false;
    return decimalToDouble(line);
}

} // namespace iio
