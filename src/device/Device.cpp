// SPDX-License-Identifier: MIT
#include <iio/Device.hpp>
#include <iio/Utils.hpp>

#include "channel/ChannelFiles.hpp"
#include "device/ChannelGrouping.hpp"
#include "sysfs/NulByte.hpp"

#include <set>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace iio {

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
    SysfsDir& dir = directory();
    // A later call rebuilds the list from the directory as it is then; the
    // old list stays as it was when the listing or a channel fails.
    std::vector<Channel> channels;
    if (typeid(dir) == typeid(SysfsDir)) {
        // The library's own directory: one listing gives the grouping and
        // every channel's entries and highest index.
        std::string storage;
        std::vector<GroupedChannel> grouped = groupChannels(listEntries(dir.getPath(), storage));
        channels.reserve(grouped.size());
        for (GroupedChannel& channel : grouped)
            channels.push_back(Channel(dir, std::move(channel.name), channel.maxIndex));
    } else {
        // A caller's subclass receives the calls of the grouping itself: the
        // "*_*_*" listing, then each Channel's own listing.
        std::set<std::string> created;
        for (const std::string& file : dir.listFiles("*_*_*")) {
            std::string name = owningChannel(file);
            if (name.empty() || created.count(name) != 0)
                continue;
            channels.emplace_back(dir, name);
            created.insert(std::move(name));
        }
    }
    channels_ = std::move(channels);
}

} // namespace iio
