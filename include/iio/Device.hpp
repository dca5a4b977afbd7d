// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// One IIO device or trigger.

#include <iio/Channel.hpp>
#include <iio/Export.hpp>
#include <iio/SysfsDir.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iio {

/// One entry of the IIO devices directory, a device or a trigger, seen through
/// the SysfsDir that it owns.
///
/// The constructor reads the entry's "name" file and, for a DEVICE, groups its
/// attribute files into channels. The channels refer to the owned directory
/// object, which lives on the heap and never moves, so they stay valid when
/// the Device is moved; they must not outlive it. Move-only; a moved-from
/// Device owns no directory and may only be destroyed or assigned to.
class MERROW_EXPORT Device {
public:
    /// The kind of a devices-directory entry.
    enum DevType : std::uint32_t {
        DEVICE = 0, ///< An entry whose name begins with "iio:device".
        TRIGGER = 1 ///< An entry whose name begins with "trigger".
    };

    /// Takes ownership of @p dir on entry, whatever happens afterwards (the
    /// caller must not delete it), reads the name and, for a DEVICE, the
    /// channels.
    /// @throws std::invalid_argument "No directory given for the device" when
    ///         @p dir is null.
    /// @throws what dir->readValue("name") and findChannels() throw; @p dir is
    ///         then destroyed.
    Device(SysfsDir* dir, DevType type, unsigned int idx);

    /// As the pointer form, with ownership handed over by the type.
    /// @throws the same exceptions.
    Device(std::unique_ptr<SysfsDir> dir, DevType type, unsigned int idx);

    /// Opens the directory @p path itself and takes the index from the digits
    /// that end it (a path ending in iio:device3 gives 3).
    /// @throws std::invalid_argument or std::out_of_range from parseIndex()
    ///         when the path does not end in an index; nothing stays allocated.
    /// @throws the exceptions of the pointer form.
    Device(const std::string& path, DevType type);

    /// Releases the directory object, then the channels, then the name.
    ~Device();

    Device(Device&& other) noexcept;            ///< Takes over directory, channels and name.
    Device& operator=(Device&& other) noexcept; ///< Takes over directory, channels and name.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    /// Returns the content of the "name" file as it was read. Throws nothing.
    const std::string& getName() const noexcept;

    /// Returns the entry's index. Throws nothing.
    unsigned int getIdx() const noexcept;

    /// Returns DEVICE or TRIGGER. Throws nothing.
    DevType getDevType() const noexcept;

    /// Returns the channel list itself, in the order the channels were found;
    /// always empty for a trigger. Throws nothing.
    std::vector<Channel>& getChannels() noexcept;

    /// Returns the first channel whose type (its name without "in_" or
    /// "out_") equals @p type: voltage finds in_voltage.
    /// @throws std::logic_error "No channel named " and @p type when there is
    ///         none.
    Channel& getChannel(const std::string& type);

    /// Returns whether getChannel(@p type) would find a channel. Throws
    /// nothing derived from std::exception.
    bool hasChannel(const std::string& type);

    /// Groups the directory's attribute files into channels and appends the
    /// new ones to the list; the constructor runs it once for a DEVICE.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::listFiles() and the Channel constructor throw.
    void findChannels();

private:
    std::string name_;
    std::vector<Channel> channels_;
    std::unique_ptr<SysfsDir> dir_;
    DevType type_;
    unsigned int idx_;
};

} // namespace iio
