// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The buffer of an IIO device: its scan elements and its control files.

#include <iio/Export.hpp>
#include <iio/ScanElement.hpp>

#include <string>
#include <vector>

namespace iio {

/// One buffer of an IIO device, seen through its sysfs files.
///
/// Kernels since 5.11 keep each buffer's control files and scan elements
/// together in `bufferN/`; older ones have `buffer/` for the control files and
/// `scan_elements/` for the elements. The constructor takes `bufferN/` where
/// it exists and, for buffer 0, the older pair otherwise. Every member reads
/// or writes its files when called; nothing is cached. Copyable; a Buffer
/// only holds paths.
class MERROW_EXPORT Buffer {
public:
    /// Finds buffer @p index of the device directory @p devicePath (such as
    /// /sys/bus/iio/devices/iio:device0).
    /// @throws std::system_error "Device has no buffer: " and the path of
    ///         `bufferN` (ENOENT, or the errno of stat()) when neither layout
    ///         is there.
    explicit Buffer(const std::string& devicePath, unsigned int index = 0);

    /// Returns the device directory as given. Throws nothing.
    const std::string& getDevicePath() const noexcept;

    /// Returns the buffer's index. Throws nothing.
    unsigned int getIndex() const noexcept;

    /// Returns the directory of the control files (`bufferN` or `buffer`).
    /// Throws nothing.
    const std::string& getPath() const noexcept;

    /// Returns the directory of the scan elements (`bufferN` or
    /// `scan_elements`). Throws nothing.
    const std::string& getElementsPath() const noexcept;

    /// Reads every input scan element: name, index, enabled state, type, and
    /// the scale and offset of its channel (`<stem>_scale`, else the one
    /// shared by the channel type such as `in_voltage_scale`, else
    /// `in_scale`; likewise offset; 1 and 0 when none exists). Sorted by
    /// index.
    /// @throws std::system_error from SysfsDir::readValue() naming the file.
    /// @throws std::invalid_argument "Unable to parse scan type: " and the
    ///         path of a "_type" file that ScanType::parse() refuses, and
    ///         "Unable to parse number in: " and the path of an "_index",
    ///         "_en", scale or offset file that holds no number.
    std::vector<ScanElement> getElements() const;

    /// Writes 1 or 0 to the element's "_en" file.
    /// @throws std::system_error from SysfsDir::writeValue() naming the file
    ///         (EBUSY from the kernel while the buffer is enabled).
    void setElementEnabled(const ScanElement& element, bool enabled) const;

    /// Returns whether the "enable" file reads 1.
    /// @throws std::system_error naming the file, or std::invalid_argument
    ///         "Unable to parse number in: " and its path.
    bool isEnabled() const;

    /// Writes 1 or 0 to "enable".
    /// @throws std::system_error naming the file (EINVAL when the driver
    ///         needs a trigger and has none, EBUSY while another user holds
    ///         the buffer).
    void setEnabled(bool enabled) const;

    /// Returns "length", the scans the kernel keeps.
    /// @throws as isEnabled().
    unsigned long getLength() const;

    /// Writes "length".
    /// @throws std::system_error naming the file.
    void setLength(unsigned long scans) const;

    /// Returns "watermark", the scans that make poll(2) report data.
    /// @throws as isEnabled().
    unsigned long getWatermark() const;

    /// Writes "watermark".
    /// @throws std::system_error naming the file.
    void setWatermark(unsigned long scans) const;

    /// Returns "data_available", the scans waiting to be read.
    /// @throws as isEnabled().
    unsigned long getDataAvailable() const;

    /// Returns the name in the device's `trigger/current_trigger` without its
    /// newline; empty when no trigger is attached.
    /// @throws std::system_error "Unable to open file: " or "Unable to read
    ///         from: " and the file's path (ENOENT when the device takes no
    ///         trigger).
    std::string getTrigger() const;

    /// Writes @p name to `trigger/current_trigger` (a newline for an empty
    /// name, which detaches the trigger) and reads it back.
    /// @throws std::system_error naming the file when the write fails, and
    ///         with EINVAL "Unable to write to: " and the file's path when the
    ///         device then reports another trigger (the kernel takes an
    ///         unknown name without error and detaches the trigger).
    void setTrigger(const std::string& name) const;

    /// Returns the path of the device's character device: /dev/iio:deviceN
    /// for the directory's index N when that is the character device that
    /// the device's "dev" file (MAJOR:MINOR) names, else /dev/char/MAJOR:MINOR
    /// where that exists, else /dev/iio:deviceN, whose opening then reports
    /// what is missing.
    /// @throws std::invalid_argument or std::out_of_range from parseIndex()
    ///         when the device path does not end in an index.
    std::string findNode() const;

private:
    std::string devicePath_;
    std::string bufferPath_;
    std::string elementsPath_;
    unsigned int index_;
};

} // namespace iio
