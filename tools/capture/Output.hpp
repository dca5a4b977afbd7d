// SPDX-License-Identifier: MIT
#pragma once

#include "capture/Options.hpp"

#include <iio/ScanLayout.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace merrowcapture {

/// Writes blocks of scans to a stream in one of the output formats.
class ScanWriter {
public:
    virtual ~ScanWriter() = default;
    ScanWriter() = default;
    ScanWriter(const ScanWriter&) = delete;
    ScanWriter& operator=(const ScanWriter&) = delete;

    /// Writes whatever comes before the first scan.
    virtual void begin() = 0;
    /// Writes @p count whole scans.
    virtual void write(const std::uint8_t* scans, std::size_t count) = 0;
    /// Writes whatever comes after the last scan and flushes.
    /// @throws std::runtime_error when the stream could not be written.
    virtual void end() = 0;
};

/// What the JSON document names besides the scans.
struct Source {
    std::string device; ///< the device's name
    std::string node;   ///< the node read
};

/// A writer of @p format for scans of @p layout on @p out.
std::unique_ptr<ScanWriter> makeWriter(Format format, const iio::ScanLayout& layout, bool scaled,
                                       const Source& source, std::FILE* out);

/// A progress bar on a terminal: "[#####.....]  50% 500/1000 scans".
class Progress {
public:
    /// Shows nothing unless @p enabled.
    Progress(std::FILE* terminal, unsigned long total, bool enabled);
    /// Shows @p done of the total when the bar has moved.
    void update(unsigned long done);
    /// Ends the bar's line.
    void finish();

private:
    std::FILE* terminal_;
    unsigned long total_;
    bool enabled_;
    int shown_ = -1;
};

} // namespace merrowcapture
