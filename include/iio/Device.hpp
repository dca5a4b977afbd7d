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
///
/// A channel type or device attribute name that holds a NUL byte is refused
/// with std::invalid_argument, the member's name ("Device::getChannel",
/// "Device::getAttribute", ...), ": NUL byte in the name: " and the name, each
/// NUL shown as \\x00, before any file is touched; hasChannel() and
/// hasAttribute() answer false.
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
    /// @throws std::invalid_argument "Device::getChannel: NUL byte in the
    ///         name: " and @p type when it holds a NUL byte.
    Channel& getChannel(const std::string& type);

    /// Returns whether getChannel(@p type) would find a channel (false for a
    /// type with a NUL byte). Throws nothing derived from std::exception.
    bool hasChannel(const std::string& type);

    /// Returns the first channel of @p direction whose type equals @p type:
    /// on a part with in_voltage and out_voltage, ("voltage", Channel::OUT)
    /// finds out_voltage whatever the directory order.
    /// @throws std::logic_error "No channel named " and the channel name
    ///         (out_voltage) when there is none.
    Channel& getChannel(const std::string& type, Channel::Direction direction);

    /// Returns whether getChannel(@p type, @p direction) would find a
    /// channel. Throws nothing derived from std::exception.
    bool hasChannel(const std::string& type, Channel::Direction direction);

    /// Lists the directory afresh and returns, in directory order, the names
    /// of its regular files that belong to no channel: sampling_frequency,
    /// sampling_frequency_available, current_timestamp_clock, name, label.
    /// A symbolic link counts when it leads to a regular file; directories
    /// (trigger, buffer, scan_elements) do not. A channel file is one that
    /// the grouping of findChannels() gives to a channel. Over a SysfsDir
    /// subclass the names come from its listFiles("*") ("." and ".." left
    /// out), which knows no file types.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws std::system_error "Unable to parse directory: " and the path.
    /// @throws what SysfsDir::listFiles() throws, over a subclass.
    std::vector<std::string> getAttributes();

    /// Returns whether the device file @p attr exists (any kind of entry
    /// counts). Throws nothing derived from std::exception.
    bool hasAttribute(const std::string& attr);

    /// Reads the device file @p attr (sampling_frequency) and returns it as
    /// an int (std::stoi), a double (std::stod), both as in the "C" locale
    /// whatever the locale in force, or the line itself (std::string); other
    /// types are rejected at compile time.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::readValue() throws.
    /// @throws std::invalid_argument or std::out_of_range ("stoi", "stod")
    ///         when the line is not a number in range.
    template <typename T>
    T getAttribute(const std::string& attr);

    /// Writes @p value (std::to_string) into the device file @p attr.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::writeValue() throws.
    void setAttribute(const std::string& attr, int value);
    /// Writes @p value in fixed-point notation with six decimals, as
    /// Channel::set does, into the device file @p attr.
    /// @throws the same exceptions as the int form.
    void setAttribute(const std::string& attr, double value);
    /// Writes @p value unchanged into the device file @p attr.
    /// @throws the same exceptions as the int form.
    void setAttribute(const std::string& attr, const std::string& value);

    /// Returns the line of the device file @p attr _ available
    /// (sampling_frequency_available for sampling_frequency), unsplit.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::readValue() throws.
    std::string getAvailableValues(const std::string& attr);

    /// Reads the "label" file (which tells identical parts apart) and returns
    /// its line; empty when the entry has no label file. Read at each call.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::readValue() throws, except a std::system_error
    ///         with ENOENT, which means no label.
    std::string getLabel();

    /// Returns the name of the trigger attached to the device, read from
    /// "trigger/current_trigger"; empty when none is attached (the file is
    /// then empty).
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws std::system_error "Unable to open file: " and the path, with
    ///         ENOENT on a device without trigger support, or "Unable to read
    ///         from: " and the path.
    /// @throws what SysfsDir::readValue() throws, over a subclass.
    std::string getCurrentTrigger();

    /// Attaches the trigger named @p name through
    /// "trigger/current_trigger"; an empty name detaches the current one (a
    /// newline is written, since an empty write never reaches the driver).
    /// A newline that ends @p name is part of no name, as the kernel reads
    /// it. The file is read back afterwards, so a name the kernel did not
    /// take is reported rather than passed over.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws std::system_error "Unable to write to: " and the path with
    ///         the kernel's errno when it refuses the trigger (EINVAL, EBUSY
    ///         while the buffer runs), or with EINVAL when the file then names
    ///         another trigger than @p name (an unknown name).
    /// @throws what SysfsDir::writeValue() throws: "Unable to open file: "
    ///         with ENOENT on a device without trigger support.
    /// @throws the exceptions of getCurrentTrigger() for the read-back.
    void setCurrentTrigger(const std::string& name);

    /// Groups the directory's attribute files into channels; the constructor
    /// runs it once for a DEVICE. A later call rebuilds the list from the
    /// directory as it is then, each channel once, and so invalidates
    /// references to the earlier channels. When it throws, the list stays as
    /// it was.
    /// @throws std::logic_error "Device has no directory" on a moved-from
    ///         Device.
    /// @throws what SysfsDir::listFiles() and the Channel constructor throw.
    void findChannels();

private:
    SysfsDir& directory();

    std::string name_;
    std::vector<Channel> channels_;
    std::unique_ptr<SysfsDir> dir_;
    DevType type_;
    unsigned int idx_;
};

template <typename T>
T Device::getAttribute(const std::string&)
{
    static_assert(detail::unsupportedValueType<T>,
                  "Device::getAttribute<T>: T must be int, double or std::string");
}

/// Reads the device file as an int with std::stoi.
template <>
int Device::getAttribute<int>(const std::string& attr);
/// Reads the device file as a double with std::stod.
template <>
double Device::getAttribute<double>(const std::string& attr);
/// Returns the device file's first line unchanged.
template <>
std::string Device::getAttribute<std::string>(const std::string& attr);

} // namespace iio
