// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// One channel of an IIO device and its attributes.

#include <iio/Export.hpp>
#include <iio/InfoReader.hpp>
#include <iio/InfoWriter.hpp>

#include <string>
#include <vector>

namespace iio {

class SysfsDir;

namespace detail {
/// False for every type; makes the static_assert of Channel::get depend on T.
template <typename T>
inline constexpr bool unsupportedValueType = false;
} // namespace detail

/// One channel of an IIO device: the attribute files whose names begin with
/// the channel name, such as in_voltage for in_voltage0_raw, in_voltage1_raw
/// and in_voltage_scale.
///
/// A channel refers to a SysfsDir that it does not own and that must outlive
/// it; every file access goes through that object. Attribute file names are
/// the channel name, the decimal index unless it is -1, then "_" and each
/// attribute word: index 0 and "raw" give in_voltage0_raw, index -1 and
/// "scale" give in_voltage_scale.
///
/// A channel name or attribute word that holds a NUL byte would address
/// another file (raw\\0zz would name in_voltage0_raw): every member refuses it
/// with std::invalid_argument, the member's name ("Channel::get",
/// "Channel::set", ...), ": NUL byte in the name: " and the word (each NUL
/// shown as \\x00), before the directory is asked for anything; exists()
/// answers false.
class MERROW_EXPORT Channel {
public:
    /// The direction of a channel, from the start of its name.
    enum Direction {
        IN = 0, ///< The name begins with "in".
        OUT = 1 ///< The name begins with "out".
    };

    /// One attribute file of the channel, split by the naming rule:
    /// composing the channel name, @c index and @c words gives @c file again
    /// (in_voltage0_raw is index 0 and the word raw; in_accel_x_raw index -1
    /// and the words x and raw). Words past the second may be joined with
    /// "_" into one, so every attribute is reachable through get(), set()
    /// and exists().
    struct Attribute {
        std::string file;               ///< The file name, as listed.
        int index = -1;                 ///< The index, -1 when the name has none.
        std::vector<std::string> words; ///< The attribute words, in order.
    };

    /// Builds the channel @p name over @p dir and records the highest index
    /// among the entries that begin with the name.
    /// @throws std::logic_error "No entries found for the channel " and the
    ///         name when no entry begins with it.
    /// @throws std::logic_error "Unsupported direction in: " and the name when
    ///         it begins with neither "in" nor "out".
    /// @throws std::invalid_argument "Channel: NUL byte in the name: " and the
    ///         name when it holds a NUL byte.
    /// @throws what dir.listFiles() throws.
    Channel(SysfsDir& dir, const std::string& name);

    /// Returns IN for a name that begins with "in", OUT for one that begins
    /// with "out".
    /// @throws std::logic_error "Unsupported direction in: " and the name
    ///         otherwise.
    Direction getDirection() const;

    /// Returns the name without its "in_" or "out_" prefix (voltage for
    /// in_voltage).
    /// @throws std::logic_error as getDirection() does.
    /// @throws std::out_of_range for the names "in" and "out" themselves.
    std::string getType() const;

    /// Returns the channel name as given to the constructor (in_voltage).
    /// Throws nothing.
    const std::string& getName() const noexcept;

    /// Returns the highest index found when the channel was built, -1 when no
    /// entry carried one. Every entry that begins with the channel name
    /// counts, including those of other channels (in_voltage0-voltage1_raw
    /// gives in_voltage the index 1); getIndices() gives the indices that
    /// carry files of this channel. Throws nothing.
    int getMaxIndex() const noexcept;

    /// Lists the directory afresh and returns the channel's attribute files
    /// in directory order: the entries that the device's grouping gives to
    /// this channel and whose names compose back from an index and words
    /// (entries with an index beyond int or with a leading zero are left
    /// out). The file in_voltage0_label, where a driver has one, is the
    /// label of index 0.
    /// @throws what SysfsDir::listFiles() throws.
    std::vector<Attribute> getAttributes() const;

    /// Returns the indices that carry at least one attribute file of the
    /// channel, ascending and each once: 1 and 3 where in_voltage1_raw and
    /// in_voltage3_raw are the only indexed files. Lists the directory
    /// afresh, as getAttributes() does.
    /// @throws what SysfsDir::listFiles() throws.
    std::vector<int> getIndices() const;

    /// Returns whether the attribute file @p attr of @p index exists (any kind
    /// of entry counts). Throws nothing derived from std::exception.
    bool exists(int index, const std::string& attr);
    /// Returns whether the attribute file @p attr1 _ @p attr2 of @p index
    /// exists. Throws nothing derived from std::exception.
    bool exists(int index, const std::string& attr1, const std::string& attr2);

    /// Reads the attribute @p attr of @p index and returns it as an int
    /// (std::stoi), a double (std::stod) or the line itself (std::string).
    /// Numbers are read as std::stoi and std::stod read them in the "C"
    /// locale (a '.' for the point), whatever the global C++ locale, the C
    /// library's locale or the thread's locale. Other types are rejected at
    /// compile time.
    /// @throws what SysfsDir::readValue() throws.
    /// @throws std::invalid_argument or std::out_of_range ("stoi", "stod")
    ///         when the line is not a number in range.
    template <typename T>
    T get(int index, const std::string& attr);
    /// Reads the attribute @p attr1 _ @p attr2 of @p index, as get(int, const
    /// std::string&) does.
    /// @throws the same exceptions.
    template <typename T>
    T get(int index, const std::string& attr1, const std::string& attr2);

    /// Writes @p value (std::to_string) into the attribute @p attr of @p index.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr, int value);
    /// Writes @p value in fixed-point notation with six decimals in the C
    /// form (1234.500000: a '.' and no grouping, whatever the global C++
    /// locale or the C library's locale) into the attribute @p attr.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr, double value);
    /// Writes @p value unchanged into the attribute @p attr of @p index.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr, const std::string& value);
    /// Writes @p value (std::to_string) into the attribute @p attr1 _ @p attr2.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr1, const std::string& attr2, int value);
    /// Writes @p value with six decimals into the attribute @p attr1 _ @p attr2.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr1, const std::string& attr2, double value);
    /// Writes @p value unchanged into the attribute @p attr1 _ @p attr2.
    /// @throws what SysfsDir::writeValue() throws.
    void set(int index, const std::string& attr1, const std::string& attr2,
             const std::string& value);

    /// Returns the line of the attribute @p attr _ available of @p index,
    /// unsplit.
    /// @throws what SysfsDir::readValue() throws.
    std::string getAvailableValues(int index, const std::string& attr);
    /// Returns the line of the attribute @p attr1 _ @p attr2 _ available.
    /// @throws what SysfsDir::readValue() throws.
    std::string getAvailableValues(int index, const std::string& attr1, const std::string& attr2);

    /// Opens a reader on the attribute @p attr of @p index. The reader does
    /// not refer to the channel and may outlive it.
    /// @throws what SysfsDir::getFilePath() throws when the file is missing,
    ///         before anything is opened.
    /// @throws std::system_error "Unable to open file: " and the path.
    InfoReader getInfoReader(int index, const std::string& attr);
    /// Opens a reader on the attribute @p attr1 _ @p attr2 of @p index.
    /// @throws the same exceptions as the one-word form.
    InfoReader getInfoReader(int index, const std::string& attr1, const std::string& attr2);

    /// Opens a writer on the existing attribute @p attr of @p index; a missing
    /// file is reported, never created. The writer may outlive the channel.
    /// @throws what SysfsDir::getFilePath() throws when the file is missing.
    /// @throws std::system_error "Unable to open file: " and the path.
    InfoWriter getInfoWriter(int index, const std::string& attr);
    /// Opens a writer on the existing attribute @p attr1 _ @p attr2.
    /// @throws the same exceptions as the one-word form.
    InfoWriter getInfoWriter(int index, const std::string& attr1, const std::string& attr2);

    /// Returns the value of @p index in the unit of the channel type: the
    /// file _input at the index when it exists, read as it is; otherwise
    /// (raw + offset) x scale from the file _raw at the index, taking offset
    /// and scale at the index first and then the ones shared by the channel
    /// (index -1), offset 0 and scale 1 where neither exists. For
    /// in_voltage and index 0: in_voltage0_input, else in_voltage0_raw with
    /// in_voltage0_offset or in_voltage_offset and in_voltage0_scale or
    /// in_voltage_scale. The units of the kernel's types: voltage and
    /// altvoltage mV, current mA, power mW, temp milli-degrees Celsius,
    /// accel m/s^2, anglvel rad/s, magn Gauss, pressure kPa,
    /// humidityrelative milli-percent, illuminance lux, resistance ohm,
    /// incli degrees.
    /// @throws what SysfsDir::readValue() throws, naming the raw file when
    ///         neither _input nor _raw exists.
    /// @throws std::system_error from SysfsDir::getFilePath() when an
    ///         existence test fails other than with ENOENT or ENOTDIR.
    /// @throws std::invalid_argument or std::out_of_range ("stod") when a
    ///         file is not a number.
    double getConverted(int index);
    /// As getConverted(int), for the files with the word @p word between
    /// the index and the info word: a modifier (x for in_accel_x_raw) or a
    /// name extension (thermistor for in_temp0_thermistor_raw). The scale
    /// and offset at the index carry the word too (in_accel_x_scale); the
    /// shared ones do not (in_accel_scale).
    /// @throws the same exceptions as getConverted(int).
    double getConverted(int index, const std::string& word);

private:
    friend class Device;

    // A channel whose entries the device has already read from its one
    // listing of the directory.
    Channel(SysfsDir& dir, std::string name, int maxIndex) noexcept;

    SysfsDir* dir_;
    std::string name_;
    int maxIndex_;
};

template <typename T>
T Channel::get(int, const std::string&)
{
    static_assert(detail::unsupportedValueType<T>,
                  "Channel::get<T>: T must be int, double or std::string");
}

template <typename T>
T Channel::get(int, const std::string&, const std::string&)
{
    static_assert(detail::unsupportedValueType<T>,
                  "Channel::get<T>: T must be int, double or std::string");
}

/// Reads the attribute as an int with std::stoi.
template <>
int Channel::get<int>(int index, const std::string& attr);
/// Reads the attribute as an int with std::stoi.
template <>
int Channel::get<int>(int index, const std::string& attr1, const std::string& attr2);
/// Reads the attribute as a double with std::stod.
template <>
double Channel::get<double>(int index, const std::string& attr);
/// Reads the attribute as a double with std::stod.
template <>
double Channel::get<double>(int index, const std::string& attr1, const std::string& attr2);
/// Returns the attribute's first line unchanged.
template <>
std::string Channel::get<std::string>(int index, const std::string& attr);
/// Returns the attribute's first line unchanged.
template <>
std::string Channel::get<std::string>(int index, const std::string& attr1,
                                      const std::string& attr2);

} // namespace iio
