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

/// Reads a first line into @p line, without its newline, from chunks that
/// @p readChunk gives: readChunk(buffer, size, offset) reads at most size
/// bytes that stand at offset from the start of the line, and returns their
/// count, 0 at the end of the file, or -1 with errno set, as read(2) does.
/// Reading ends at the first newline, the end of the file or kMaxLineBytes
/// bytes, whichever comes first; EINTR is retried. A value fits in one page,
/// so one chunk usually suffices.
template <typename ReadChunk>
LineResult readFirstLineWith(ReadChunk&& readChunk, std::string& line)
{
    line.clear();
    char buffer[4096];
    off_t offset = 0;
    bool gotAny = false;
    for (;;) {
        const std::size_t room = kMaxLineBytes - line.size();
        const ssize_t n = readChunk(buffer, room < sizeof buffer ? room : sizeof buffer, offset);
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
        offset += static_cast<off_t>(count);
    }
}

/// Reads the first line of @p fd from where it stands into @p line, without
/// its newline, with read(2) (see readFirstLineWith()).
inline LineResult readFirstLine(int fd, std::string& line)
{
    return readFirstLineWith([fd](char* buffer, std::size_t size, off_t) { return ::read(fd, buffer, size); },
                             line);
}

} // namespace iio
