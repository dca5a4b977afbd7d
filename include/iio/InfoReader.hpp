// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// An attribute file held open for repeated reading.

#include <iio/Export.hpp>

#include <string>

namespace iio {

/// Keeps one attribute file open and reads its first line as a number again
/// and again, from the start of the file each time.
///
/// Each read() of a file that can seek is one pread(2) at offset 0 (more only
/// for a line longer than a page or a last line without a newline); a file
/// that cannot seek, such as a pipe, is read where it stands and must be
/// rewound, which fails.
///
/// Move-only. A moved-from reader holds no file and may only be destroyed or
/// assigned to; read() on it throws std::logic_error.
class MERROW_EXPORT InfoReader {
public:
    /// Opens @p path for reading (read-only, closed on exec).
    /// @throws std::system_error "Unable to open file: " and the path (not an
    ///         InfoIOException) when the file cannot be opened.
    explicit InfoReader(const std::string& path);

    /// Closes the file.
    ~InfoReader();

    InfoReader(InfoReader&& other) noexcept;            ///< Takes over the open file.
    InfoReader& operator=(InfoReader&& other) noexcept; ///< Takes over the open file.
    InfoReader(const InfoReader&) = delete;
    InfoReader& operator=(const InfoReader&) = delete;

    /// Reads the file's first line from its start and returns the line
    /// converted as std::stod does in the "C" locale, whatever the locale in
    /// force. When the first attempt fails (an empty
    /// file, a read error, or a failure left by an earlier call), it pauses
    /// at least 10 ms, whatever signals arrive, and tries once more.
    /// @throws InfoIOException "Failed to seek in retry:", "Failed to read:" or
    ///         "Failed to seek:" directly followed by the path, with the code
    ///         of the failing system call, ENODATA when the file held no
    ///         line (empty, or at its end), or EFBIG when its first line is
    ///         1 MiB or longer (at most 1 MiB is read per attempt).
    /// @throws std::logic_error on a moved-from reader.
    /// @throws std::invalid_argument or std::out_of_range ("stod") when the
    ///         line is not a number in the range of double; the reader stays
    ///         ready for the next call.
    double read();

private:
    std::string path_;
    int fd_;          // -1 once moved from
    bool failed_;     // the last call failed: the next one goes straight to its retry
    bool sequential_; // the file cannot seek (pread refused it): read where it stands
};

} // namespace iio
