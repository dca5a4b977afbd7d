// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// How one scan element is stored in a scan.

#include <iio/Export.hpp>

#include <cstddef>
#include <string>

namespace iio {

/// The storage of one scan element, as its "_type" file describes it:
/// `le:s12/16>>4` is a little-endian 16-bit word whose bits 4 to 15 hold a
/// signed 12-bit value; `le:s16/16X3>>0` is three such words in a row.
///
/// A value is read as the storageBits-wide word in its byte order, shifted
/// right by shift, masked to realBits and, when signed, sign-extended from
/// bit realBits - 1.
struct MERROW_EXPORT ScanType {
    bool bigEndian = false;       ///< "be" (true) or "le" (false).
    bool isSigned = false;        ///< "s" (true) or "u" (false).
    unsigned int realBits = 0;    ///< The bits that carry the value, 1 to 64.
    unsigned int storageBits = 0; ///< The word size: 8, 16, 32 or 64.
    unsigned int shift = 0;       ///< Right shift before masking, below storageBits.
    unsigned int repeat = 1;      ///< Words in a row (the "X" count), at least 1.

    /// Parses the text of a "_type" file (without its newline):
    /// `[le|be]:[s|u]REAL/STORAGE[XREPEAT]>>SHIFT`.
    /// @throws std::invalid_argument "Unable to parse scan type: " and
    ///         @p text when the text has another form or describes no valid
    ///         type (isValid()).
    static ScanType parse(const std::string& text);

    /// Returns whether the fields describe a storable element: storage 8,
    /// 16, 32 or 64 bits, real bits from 1 to storage, shift below storage,
    /// repeat at least 1. Throws nothing.
    bool isValid() const noexcept;

    /// Returns the bytes of one word, storageBits / 8. Throws nothing.
    std::size_t getWordBytes() const noexcept;

    /// Returns the bytes of the element in a scan, getWordBytes() * repeat.
    /// Throws nothing.
    std::size_t getBytes() const noexcept;

    /// Returns the text form that parse() reads, with "X" only for a repeat
    /// above 1, as the kernel writes it.
    std::string toString() const;

    /// Whether all six fields are equal. Throws nothing.
    bool operator==(const ScanType& other) const noexcept;

    /// Whether any field differs. Throws nothing.
    bool operator!=(const ScanType& other) const noexcept;
};

} // namespace iio
