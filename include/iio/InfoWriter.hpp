// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// An attribute file held open for repeated writing.

#include <iio/Export.hpp>

#include <string>

namespace iio {

/// Keeps one attribute file open and writes a number at its start again and
/// again.
///
/// Each write() is one pwrite(2) of the whole text at offset 0, which on
/// sysfs is one store of the value; an ordinary file is then cut to the
/// text's length, so that it holds exactly the value.
///
/// Move-only. A moved-from writer holds no file and may only be destroyed or
/// assigned to; write() on it throws std::logic_error.
class MERROW_EXPORT InfoWriter {
public:
    /// Opens @p path for writing (write-only, closed on exec): created if
    /// missing, emptied if it exists.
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
    /// exponent: 2, 0.5, 123.457, 1000000, 2412345678, 0.00001. It is the C
    /// form (a '.' and no grouping) whatever the global C++ locale or the C
    /// library's locale, as the kernel reads numbers. An ordinary
    /// file then holds exactly that text. A value that failed is never
    /// written later.
    /// @throws InfoIOException "Failed to write:" directly followed by the
    ///         path when the file refuses the value (the write's code) or
    ///         takes only part of it, or none (EIO); "Failed to seek:" and the
    ///         path when a file that cannot seek is not rewound, and on every
    ///         call after a failed one, with the code of the failure that
    ///         broke the writer.
    /// @throws std::logic_error on a moved-from writer.
    void write(double value);

private:
    std::string path_;
    int fd_;    // -1 once moved from
    int error_; // 0 while good; the code of the failure that broke the writer
    bool trim_; // an ordinary file outside sysfs: cut it to the text's length
};

} // namespace iio
