// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace iio {

/// The most that is read for the first line of a file, its newline included.
/// A sysfs value never exceeds one page; a first line of 1 MiB or more (a
/// link to /dev/zero, a runaway file) is a failure, found without reading any
/// further.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

/// The outcome of readFirstLine() besides the line: 0 for a line, ENODATA for
/// a file that held nothing, EFBIG for a first line of kMaxLineBytes or more,
/// or the errno of the failing read(2).
using LineResult = int;

/// Reads the first line of @p fd from where it stands into @p line, without
/// its newline: up to the first newline, the end of the file or
/// kMaxLineBytes bytes, whichever comes first. A value fits in one page, so
/// one read(2) usually suffices; EINTR is retried.
inline LineResult readFirstLine(int fd, std::string& line)
{
    line.clear();
    char buffer[4096];
    bool gotAny = false;
    for (;;) {
        const std::size_t room = kMaxLineBytes - line.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return gotAny ? 0 : ENODATA;
        gotAny = true;
        const auto count = static_cast<std::size_t>(n);
        const void* newline = std::memchr(buffer, '\n', count);
        if (newline != nullptr) {
            line.append(buffer, static_cast<std::size_t>(static_cast<const char*>(newline) - buffer));
            return 0;
        }
        line.append(buffer, count);
        if (line.size() == kMaxLineBytes)
            return EFBIG;
    }
}

} // namespace iio
