// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// An attribute file held open for repeated reading.

#include <iio/Export.hpp>

#include <iosfwd>
#include <memory>
#include <string>

namespace iio {

/// Keeps one attribute file open and reads its first line as a number again
/// and again, from the start of the file each time.
///
/// Move-only. A moved-from reader holds no file and may only be destroyed or
/// assigned to.
class MERROW_EXPORT InfoReader {
public:
    /// Opens @p path for reading.
    /// @throws std::system_error "Unable to open file: " and the path (not an
    ///         InfoIOException) when the file cannot be opened.
    explicit InfoReader(const std::string& path);

    /// Closes the file.
    ~InfoReader();

    InfoReader(InfoReader&& other) noexcept;            ///< Takes over the open file.
    InfoReader& operator=(InfoReader&& other) noexcept; ///< Takes over the open file.
    InfoReader(const InfoReader&) = delete;
    InfoReader& operator=(const InfoReader&) = delete;

    /// Reads the file's first line, rewinds the file and returns the line
    /// converted as std::stod does. When the first attempt fails (an empty
    /// file, a read error, or a failure left by an earlier call), it pauses
    /// 10 ms and tries once more.
    /// @throws InfoIOException "Failed to seek in retry:", "Failed to read:" or
    ///         "Failed to seek:" directly followed by the path, with errno.
    /// @throws std::invalid_argument or std::out_of_range ("stod") when the
    ///         line is not a number in the range of double; the reader stays
    ///         ready for the next call.
    double read();

private:
    std::string path_;
    std::unique_ptr<std::istream> stream_;
};

} // namespace iio
