// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// Where each element lies in a scan, and taking scans apart.

#include <iio/Export.hpp>
#include <iio/ScanElement.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iio {

/// The byte layout of the scans of a set of enabled elements, and the
/// demultiplexing of blocks of such scans into values.
///
/// A scan holds the elements in increasing index order. Each element starts
/// at the next multiple of its word size (ScanType::getWordBytes(), also for
/// repeats) and takes getBytes(); the scan is padded to a multiple of the
/// largest word size. u16, u16 and an s64 timestamp give offsets 0, 2 and 8
/// and 16 bytes per scan.
///
/// A column is one value of a scan: one per element, or repeat columns for an
/// element with a repeat. The demultiplexing members take @p count scans that
/// lie one after the other at @p scans (count * getScanSize() bytes, any
/// alignment) and throw nothing; raw values are the integers exactly as
/// stored, scaled ones (raw + offset) * scale with the element's scale and
/// offset. An unsigned 64-bit value above INT64_MAX comes out as its two's
/// complement bit pattern.
class MERROW_EXPORT ScanLayout {
public:
    /// One element with its place in the scan.
    struct Field {
        ScanElement element; ///< The element, as given.
        std::size_t offset = 0; ///< Its first byte in the scan.
        std::size_t column = 0; ///< Its first column in a demultiplexed row.
    };

    /// Lays out @p elements (their enabled flags are not looked at) in
    /// increasing index order.
    /// @throws std::invalid_argument "Duplicate scan index: " and the second
    ///         element's name when two elements share an index, "Invalid scan
    ///         type: " and the name for a type that is not ScanType::isValid().
    explicit ScanLayout(std::vector<ScanElement> elements);

    /// Returns the bytes of one scan (0 for no elements). Throws nothing.
    std::size_t getScanSize() const noexcept;

    /// Returns the fields in scan order. Throws nothing.
    const std::vector<Field>& getFields() const noexcept;

    /// Returns the number of values in one scan: the sum of the repeats.
    /// Throws nothing.
    std::size_t getColumnCount() const noexcept;

    /// Returns one name per column: the element's name, and for an element
    /// with a repeat its name followed by "[0]", "[1]", ...
    std::vector<std::string> getColumnNames() const;

    /// Returns the position in getFields() of the element named @p name.
    /// @throws std::invalid_argument "No scan element named " and @p name.
    std::size_t findField(const std::string& name) const;

    /// Writes the raw values of field @p field of @p count scans to @p out,
    /// count * repeat values, scan after scan. Throws nothing; @p field must
    /// be below getFields().size().
    void extract(std::size_t field, const void* scans, std::size_t count, std::int64_t* out) const noexcept;

    /// As extract(), with the scaled values. Throws nothing.
    void extractScaled(std::size_t field, const void* scans, std::size_t count, double* out) const noexcept;

    /// Writes the raw values of all columns of @p count scans to @p out, a
    /// row-major matrix of count rows and getColumnCount() columns. Throws
    /// nothing.
    void demultiplex(const void* scans, std::size_t count, std::int64_t* out) const noexcept;

    /// As demultiplex(), with the scaled values. Throws nothing.
    void demultiplexScaled(const void* scans, std::size_t count, double* out) const noexcept;

    /// Returns the raw values of field @p field of the whole scans in
    /// @p scans, as extract() writes them.
    /// @throws std::invalid_argument "Not a whole number of scans" when the
    ///         size of @p scans is not a multiple of getScanSize(), and
    ///         std::out_of_range "No such scan field" for a field out of range.
    std::vector<std::int64_t> extract(std::size_t field, const std::vector<std::uint8_t>& scans) const;

    /// As the vector form of extract(), with the scaled values.
    /// @throws the same exceptions.
    std::vector<double> extractScaled(std::size_t field, const std::vector<std::uint8_t>& scans) const;

private:
    // Adjacent words of one type (fields and repeats alike), which
    // demultiplex() decodes together.
    struct Run {
        ScanType type;
        std::size_t offset = 0;
        std::size_t column = 0;
        std::size_t words = 0;
    };

    std::vector<Field> fields_;
    std::vector<Run> runs_;
    std::size_t scanSize_ = 0;
    std::size_t columns_ = 0;
};

} // namespace iio
