// SPDX-License-Identifier: MIT
// The device's own files: attributes outside the channels, the label and the
// current trigger; and the lookup of a channel by type and direction.
#include <iio/Device.hpp>

#include "channel/ChannelFiles.hpp"
#include "device/CurrentTrigger.hpp"
#include "sysfs/NumberText.hpp"
#include "sysfs/DirectoryEntries.hpp"
#include "sysfs/NulByte.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

namespace iio {

namespace {

constexpr const char* kCurrentTrigger = "trigger/current_trigger";

// The library's own directory class, as opposed to a caller's subclass, whose
// files are served through its virtual members alone.
bool isPlainSysfsDir(const SysfsDir& dir)
{
    return typeid(dir) == typeid(SysfsDir);
}

} // namespace

SysfsDir& Device::directory()
{
    if (!dir_)
        throw std::logic_error("Device has no directory");
    return *dir_;
}

Channel& Device::getChannel(const std::string& type, Channel::Direction direction)
{
    refuseNulByte("Device::getChannel", type);
    for (Channel& channel : channels_) {
        if (channel.getDirection() == direction && channel.getType() == type)
            return channel;
    }
    throw std::logic_error(std::string("No channel named ") +
                           (direction == Channel::IN ? "in_" : "out_") + type);
}

bool Device::hasChannel(const std::string& type, Channel::Direction direction)
{
    try {
        getChannel(type, direction);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> Device::getAttributes()
{
    SysfsDir& dir = directory();
    std::vector<std::string> names;
    if (isPlainSysfsDir(dir)) {
        names = listRegularFiles(dir.getPath());
    } else {
        names = dir.listFiles("*");
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& name) { return name == "." || name == ".."; }),
                    names.end());
    }
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return belongsToChannel(name); }),
                names.end());
    return names;
}

bool Device::hasAttribute(const std::string& attr)
{
    try {
        refuseNulByte("Device::hasAttribute", attr);
        directory().getFilePath(attr);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <>
int Device::getAttribute<int>(const std::string& attr)
{
    refuseNulByte("Device::getAttribute", attr);
    return decimalToInt(directory().readValue(attr));
}

template <>
double Device::getAttribute<double>(const std::string& attr)
{
    refuseNulByte("Device::getAttribute", attr);
    return decimalToDouble(directory().readValue(attr));
}

template <>
std::string Device::getAttribute<std::string>(const std::string& attr)
{
    refuseNulByte("Device::getAttribute", attr);
    return directory().readValue(attr);
}

void Device::setAttribute(const std::string& attr, int value)
{
    refuseNulByte("Device::setAttribute", attr);
    directory().writeValue(attr, std::to_string(value));
}

void Device::setAttribute(const std::string& attr, double value)
{
    refuseNulByte("Device::setAttribute", attr);
    directory().writeValue(attr, fixedText(value));
}

void Device::setAttribute(const std::string& attr, const std::string& value)
{
    refuseNulByte("Device::setAttribute", attr);
    directory().writeValue(attr, value);
}

std::string Device::getAvailableValues(const std::string& attr)
{
    refuseNulByte("Device::getAvailableValues", attr);
    return directory().readValue(attr + "_available");
}

std::string Device::getLabel()
{
    SysfsDir& dir = directory();
    try {
        return dir.readValue("label");
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory)
            return {};
        throw;
    }
}

std::string readCurrentTrigger(SysfsDir& dir)
{
    // The file is empty while no trigger is attached, which readValue()
    // reports as a failed read; the library's own directory reads it here.
    if (isPlainSysfsDir(dir))
        return readLineOrEmpty(dir.getPath() + '/' + kCurrentTrigger);
    return dir.readValue(kCurrentTrigger);
}

void writeCurrentTrigger(SysfsDir& dir, const std::string& name)
{
    // The kernel ignores a trailing newline; a lone newline names no trigger
    // and so detaches, where an empty write would not reach the driver.
    dir.writeValue(kCurrentTrigger, name.empty() ? std::string("\n") : name);
    // An unknown name makes the kernel attach nothing, without an error. The
    // file reads the name without the newline that the caller may have
    // ended it with, as echo does.
    const std::size_t end = !name.empty() && name.back() == '\n' ? name.size() - 1 : name.size();
    if (readCurrentTrigger(dir).compare(0, std::string::npos, name, 0, end) != 0) {
        throw std::system_error(EINVAL, std::generic_category(),
                                "Unable to write to: " + dir.getPath() + '/' + kCurrentTrigger);
    }
}

std::string Device::getCurrentTrigger()
{
    return readCurrentTrigger(directory());
}

void Device::setCurrentTrigger(const std::string& name)
{
    writeCurrentTrigger(directory(), name);
}

} // namespace iio
