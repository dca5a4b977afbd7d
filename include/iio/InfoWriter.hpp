// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// An attribute file held open for repeated writing.

#include <iio/Export.hpp>

#include <iosfwd>
#include <memory>
#include <string>

namespace iio {

/// Keeps one attribute file open and writes a number at its start again and
/// again.
///
/// Move-only. A moved-from writer holds no file and may only be destroyed or
/// assigned to.
class MERROW_EXPORT InfoWriter {
public:
    /// Opens @p path for writing: created if missing, emptied if it exists.
    /// Numbers are written in the global locale in force at this call.
    /// @throws std::system_error "Unable to open file: " and the path (not an
    ///         InfoIOException) when the file cannot be opened.
    explicit InfoWriter(const std::string& path);

    /// Closes the file.
    ~InfoWriter();

    InfoWriter(InfoWriter&& other) noexcept;            ///< Takes over the open file.
    InfoWriter& operator=(InfoWriter&& other) noexcept; ///< Takes over the open file.
    InfoWriter(const InfoWriter&) = delete;
    InfoWriter& operator=(const InfoWriter&) = delete;

    /// Writes @p value at the start of the file and hands it to the file at
    /// once, in one write. The text has at most six significant digits and no
    /// exponent: 2, 0.5, 123.457, 1000000, 2412345678, 0.00001. An ordinary
    /// file then holds exactly that text.
    /// @throws InfoIOException "Failed to seek:" directly followed by the path
    ///         when the rewind fails (also on every call after a failed one),
    ///         "Failed to write:" and the path when the file refuses the value.
    void write(double value);

private:
    std::string path_;
    std::unique_ptr<std::ofstream> stream_;
};

} // namespace iio
