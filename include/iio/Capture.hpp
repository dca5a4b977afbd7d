// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// A running capture from a device's buffer.

#include <iio/Buffer.hpp>
#include <iio/Export.hpp>
#include <iio/ScanLayout.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace iio {

/// Captures scans from a device's buffer for as long as it lives.
///
/// The constructor opens the buffer's character device (which claims it: a
/// second opener gets EBUSY), enables exactly the chosen elements, sets the
/// length and watermark where asked, attaches a trigger where asked and
/// enables the buffer. stop(), the destructor and a constructor that fails
/// half-way disable the buffer again and give each element it switched its
/// former enabled state back; length, watermark and trigger stay as set.
///
/// read() returns whole scans only, as many as fit and are there, in one
/// read(2) where the device has them (poll(2) only when it has none); bytes of a scan that a file or a FIFO
/// delivers in parts are kept until the scan is whole. The node may be a
/// recording instead of the device: a regular file or a FIFO holding scans of
/// the same layout, which ends at its end.
///
/// Move-only; a moved-from or stopped Capture throws std::logic_error
/// "Capture is stopped" from the reading members.
class MERROW_EXPORT Capture {
public:
    /// What the constructor sets besides the elements.
    struct Options {
        unsigned long length = 0;    ///< Buffer length in scans; 0 leaves it as it is.
        unsigned long watermark = 0; ///< Watermark in scans; 0 leaves it as it is.
        std::string trigger;         ///< Trigger to attach; empty leaves the trigger as it is.
        std::string node;            ///< Node to read; empty takes Buffer::findNode().
    };

    /// Starts capturing the elements named @p elements (ScanElement::name,
    /// any order; the scan order is the index order) from @p buffer.
    /// @throws std::invalid_argument "No scan element named " and the name,
    ///         or "No scan elements chosen" for an empty list.
    /// @throws std::system_error "Unable to open file: " and the node's path
    ///         (EBUSY when another user holds the buffer).
    /// @throws what the Buffer members throw, naming the file; the buffer
    ///         and the elements are then restored as far as they were changed.
    Capture(const Buffer& buffer, const std::vector<std::string>& elements, const Options& options);

    /// As the form with options, with the default Options.
    /// @throws the same exceptions.
    Capture(const Buffer& buffer, const std::vector<std::string>& elements);

    /// Replays scans of @p layout from the file or FIFO @p node without
    /// touching any sysfs file.
    /// @throws std::invalid_argument "No scan elements chosen" for a layout
    ///         without elements, std::system_error "Unable to open file: " and
    ///         @p node.
    Capture(ScanLayout layout, const std::string& node);

    /// Stops as stop() does and ignores its errors.
    ~Capture();

    Capture(Capture&& other) noexcept;            ///< Takes over the node, the layout and what to restore.
    Capture& operator=(Capture&& other) noexcept; ///< Stops this capture, then takes over @p other.
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    /// Returns the layout of the scans that read() returns. Throws nothing.
    const ScanLayout& getLayout() const noexcept;

    /// Returns the bytes of one scan, getLayout().getScanSize(). Throws nothing.
    std::size_t getScanSize() const noexcept;

    /// Returns the path of the node read. Throws nothing.
    const std::string& getNodePath() const noexcept;

    /// Waits up to @p timeoutMs milliseconds (-1: without limit) until read()
    /// would not block. Returns false when the time ran out or a signal
    /// interrupted the wait.
    /// @throws std::logic_error "Capture is stopped", std::system_error
    ///         "Unable to poll: " and the node's path.
    bool wait(int timeoutMs);

    /// Reads up to @p maxScans whole scans into @p scans (room for maxScans *
    /// getScanSize() bytes) and returns how many; waits up to @p timeoutMs
    /// milliseconds (-1: without limit) for the first. Returns 0 only at the
    /// end of a recording (and for @p maxScans 0).
    /// @throws std::system_error with ETIMEDOUT "Timed out waiting for scans: "
    ///         and the node's path; "Unable to read from: " and the path when
    ///         read(2) fails; "Unable to poll: " and the path.
    /// @throws std::runtime_error "Incomplete scan at the end of: " and the
    ///         path when a recording ends within a scan.
    /// @throws std::logic_error "Capture is stopped".
    std::size_t read(void* scans, std::size_t maxScans, int timeoutMs);

    /// As the pointer form, into a new vector of whole scans (size = scans
    /// read * getScanSize()).
    /// @throws the same exceptions.
    std::vector<std::uint8_t> read(std::size_t maxScans, int timeoutMs);

    /// Disables the buffer, restores the elements' enabled states it changed
    /// and closes the node; does nothing when already stopped. Every step is
    /// tried; the first failure is thrown afterwards.
    /// @throws std::system_error from Buffer::setEnabled() and
    ///         Buffer::setElementEnabled(), naming the file.
    void stop();

    /// Returns whether the capture is running (not stopped, not moved from).
    /// Throws nothing.
    bool isActive() const noexcept;

private:
    struct Change {
        ScanElement element;
        bool wasEnabled;
    };

    void start(const std::vector<std::string>& elements, const Options& options);
    void restore();
    void checkActive() const;

    std::optional<Buffer> buffer_; // none for a replay
    ScanLayout layout_;
    std::string node_;
    int fd_ = -1;
    bool pollFirst_ = false; // a FIFO: poll(2) before the first read(2)
    bool enabled_ = false;
    std::vector<Change> changes_;
    std::vector<std::uint8_t> partial_;
};

} // namespace iio
