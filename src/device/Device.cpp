// SPDX-License-Identifier: MIT
#include <iio/Device.hpp>
#include <iio/Utils.hpp>

#include "sysfs/NamePieces.hpp"
#include "sysfs/NulByte.hpp"

#include <set>
#include <stdexcept>

namespace iio {

namespace {

bool isChannelFile(const std::string& name)
{
    return name.compare(0, 3, "in_") == 0 || name.compare(0, 4, "out_") == 0;
}

} // namespace

Device::Device(SysfsDir* dir, DevType type, unsigned int idx)
    : Device(std::unique_ptr<SysfsDir>(dir), type, idx)
{
}

Device::Device(std::unique_ptr<SysfsDir> dir, DevType type, unsigned int idx)
    : dir_(std::move(dir)), type_(type), idx_(idx)
{
    if (!dir_)
        throw std::invalid_argument("No directory given for the device");
    name_ = dir_->readValue("name");
    if (type_ == DEVICE)
        findChannels();
}

Device::Device(const std::string& path, DevType type)
    : Device(std::make_unique<SysfsDir>(path), type, parseIndex(path))
{
}

Device::~Device() = default;
Device::Device(Device&& other) noexcept = default;
Device& Device::operator=(Device&& other) noexcept = default;

const std::string& Device::getName() const noexcept
{
    return name_;
}

unsigned int Device::getIdx() const noexcept
{
    return idx_;
}

Device::DevType Device::getDevType() const noexcept
{
    return type_;
}

std::vector<Channel>& Device::getChannels() noexcept
{
    return channels_;
}

Channel& Device::getChannel(const std::string& type)
{
    refuseNulByte("Device::getChannel", type);
    for (Channel& channel : channels_) {
        if (channel.getType() == type)
            return channel;
    }
    throw std::logic_error("No channel named " + type);
}

bool Device::hasChannel(const std::string& type)
{
    try {
        getChannel(type);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Device::findChannels()
{
    if (!dir_)
        throw std::logic_error("Device has no directory");

    // Each channel once, in the order in which its first file is listed: the
    // first piece of the file name, "_", and the second piece without the
    // digits that end it (in_voltage0_raw belongs to in_voltage).
    // A later call rebuilds the list from the directory as it is then; the
    // old list stays as it was when the listing or a channel fails.
    std::vector<Channel> channels;
    std::set<std::string> created;
    for (const std::string& file : dir_->listFiles("*_*_*")) {
        if (!isChannelFile(file))
            continue;
        // The first two pieces of splitString(file, '_').
        std::string_view first;
        std::string_view kind;
        if (!firstTwoPieces(file, '_', first, kind))
            continue;
        const std::size_t last = kind.find_last_not_of("0123456789");
        if (last != std::string_view::npos)
            kind = kind.substr(0, last + 1);
        std::string name;
        name.reserve(first.size() + 1 + kind.size());
        name.append(first).append(1, '_').append(kind);
        if (created.count(name) != 0)
            continue;
        channels.emplace_back(*dir_, name);
        created.insert(std::move(name));
    }
    channels_ = std::move(channels);
}

} // namespace iio
