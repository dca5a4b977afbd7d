// SPDX-License-Identifier: MIT
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include "channel/ChannelFiles.hpp"
#include "sysfs/NumberText.hpp"
#include "sysfs/NulByte.hpp"

#include <stdexcept>
#include <utility>

namespace iio {

namespace {

// The length must be that of the whole prefix: compare() sets exactly that many characters of the
// text against the full C string, so a smaller length would never match.
bool startsWith(const std::string& text, const char* prefix, std::size_t length)
{
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

// The attribute file name of @p words, after refusing a word with a NUL byte
// in the name of @p operation.
std::string fileName(const char* operation, const std::string& channel, int index,
                     std::initializer_list<std::string_view> words)
{
    // The words are copied by length, so a NUL inside one would survive into the name and end the
    // path early once it is used as a C string.
    for (const std::string_view word : words)
        refuseNulByte(operation, word);
    return composeAttributeName(channel, index, words);
}

} // namespace

// Keeps a pointer to the directory, which must therefore outlive the channel. The highest index
// comes from one listing made here: in_voltage0_raw and in_voltage3_raw give 3, while in_temp_raw
// alone leaves -1.
Channel::Channel(SysfsDir& dir, const std::string& name)
    : dir_(&dir), name_(name), maxIndex_(-1)
{
    refuseNulByte("Channel", name_);
    const std::vector<std::string> entries = dir_->listFiles(name_ + "*");
    if (entries.empty())
        throw std::logic_error("No entries found for the channel " + name_);
    // Called for its exception alone: a name that begins with neither direction is refused here,
    // so the result is dropped.
    getDirection();

    for (const std::string& entry : entries) {
        // The index is read from the entry's second piece, not from what follows name_, so longer
        // names that share the beginning count too: for in_volt, in_voltage7_raw gives 7.
        const int index = entryIndex(entry);
        if (index > maxIndex_)
            maxIndex_ = index;
    }
}

// The name is taken by value and moved in: the one-pass grouping hands over a
// string it no longer needs.
// cppcheck-suppress passedByValue
Channel::Channel(SysfsDir& dir, std::string name, int maxIndex) noexcept
    : dir_(&dir), name_(std::move(name)), maxIndex_(maxIndex)
{
}

Channel::Direction Channel::getDirection() const
{
    if (startsWith(name_, "in", 2))
        return IN;
    if (startsWith(name_, "out", 3))
        return OUT;
    throw std::logic_error("Unsupported direction in: " + name_);
}

// Drops the direction and the character after it, 3 for "in_" and 4 for "out_": in_voltage gives
// voltage. The digits of a name such as in_voltage0-voltage stay.
std::string Channel::getType() const
{
    return name_.substr(getDirection() == IN ? 3 : 4);
}

const std::string& Channel::getName() const noexcept
{
    return name_;
}

// The value found at construction, -1 when no entry carried an index; files that appear later do
// not change it.
int Channel::getMaxIndex() const noexcept
{
    return maxIndex_;
}

// Relies on getFilePath() throwing for a missing file. Every standard exception becomes false, a
// refused NUL byte included, so false does not prove that the file is absent.
bool Channel::exists(int index, const std::string& attr)
{
    try {
        dir_->getFilePath(fileName("Channel::exists", name_, index, {attr}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Channel::exists(int index, const std::string& attr1, const std::string& attr2)
{
    try {
        dir_->getFilePath(fileName("Channel::exists", name_, index, {attr1, attr2}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// For the channel in_voltage, index 2 and "raw" read in_voltage2_raw, and index -1 reads
// in_voltage_raw. Unlike in exists(), failures reach the caller.
template <>
int Channel::get<int>(int index, const std::string& attr)
{
    return decimalToInt(dir_->readValue(fileName("Channel::get", name_, index, {attr})));
}

template <>
int Channel::get<int>(int index, const std::string& attr1, const std::string& attr2)
{
    return decimalToInt(dir_->readValue(fileName("Channel::get", name_, index, {attr1, attr2})));
}

template <>
double Channel::get<double>(int index, const std::string& attr)
{
    return decimalToDouble(dir_->readValue(fileName("Channel::get", name_, index, {attr})));
}

template <>
double Channel::get<double>(int index, const std::string& attr1, const std::string& attr2)
{
    return decimalToDouble(
        dir_->readValue(fileName("Channel::get", name_, index, {attr1, attr2})));
}

// Returns the text as readValue() gives it, with no number conversion that could fail.
template <>
std::string Channel::get<std::string>(int index, const std::string& attr)
{
    return dir_->readValue(fileName("Channel::get", name_, index, {attr}));
}

template <>
std::string Channel::get<std::string>(int index, const std::string& attr1,
                                      const std::string& attr2)
{
    return dir_->readValue(fileName("Channel::get", name_, index, {attr1, attr2}));
}

void Channel::set(int index, const std::string& attr, int value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr}), std::to_string(value));
}

void Channel::set(int index, const std::string& attr, double value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr}), fixedText(value));
}

// With three arguments the last string is the value; with four, the third is a second word of the
// file name. On in_voltage, (0, "a", "b") writes b to in_voltage0_a, and (0, "a", "b", 1) writes 1
// to in_voltage0_a_b.
void Channel::set(int index, const std::string& attr, const std::string& value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr}), value);
}

void Channel::set(int index, const std::string& attr1, const std::string& attr2, int value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr1, attr2}),
                     std::to_string(value));
}

void Channel::set(int index, const std::string& attr1, const std::string& attr2, double value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr1, attr2}), fixedText(value));
}

void Channel::set(int index, const std::string& attr1, const std::string& attr2,
                  const std::string& value)
{
    dir_->writeValue(fileName("Channel::set", name_, index, {attr1, attr2}), value);
}

// Adds "available" as the last word, so index -1 and "scale" read in_voltage_scale_available. The
// list comes back as one unsplit string.
std::string Channel::getAvailableValues(int index, const std::string& attr)
{
    return dir_->readValue(
        fileName("Channel::getAvailableValues", name_, index, {attr, "available"}));
}

std::string Channel::getAvailableValues(int index, const std::string& attr1,
                                        const std::string& attr2)
{
    return dir_->readValue(
        fileName("Channel::getAvailableValues", name_, index, {attr1, attr2, "available"}));
}

// The path is resolved first, so a missing file fails in getFilePath() before any reader is built.
InfoReader Channel::getInfoReader(int index, const std::string& attr)
{
    return InfoReader(dir_->getFilePath(fileName("Channel::getInfoReader", name_, index, {attr})));
}

InfoReader Channel::getInfoReader(int index, const std::string& attr1, const std::string& attr2)
{
    return InfoReader(
        dir_->getFilePath(fileName("Channel::getInfoReader", name_, index, {attr1, attr2})));
}

// As for the reader, the file must already exist when the writer is asked for.
InfoWriter Channel::getInfoWriter(int index, const std::string& attr)
{
    return InfoWriter(dir_->getFilePath(fileName("Channel::getInfoWriter", name_, index, {attr})));
}

InfoWriter Channel::getInfoWriter(int index, const std::string& attr1, const std::string& attr2)
{
    return InfoWriter(
        dir_->getFilePath(fileName("Channel::getInfoWriter", name_, index, {attr1, attr2})));
}

} // namespace iio
