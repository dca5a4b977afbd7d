// SPDX-License-Identifier: MIT
#include "ls/Listing.hpp"

#include "ls/Details.hpp"
#include "ls/NaturalOrder.hpp"

#include <iio/merrow.hpp>

#include <algorithm>
#include <exception>

namespace merrowls {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The channel that the library files an attribute under: the first two pieces
// of the name split at '_', joined by '_', with the digits that end the second
// piece removed (unless it consists of digits only). in_voltage0-voltage1_raw
// belongs to in_voltage0-voltage, not to in_voltage.
std::string owningChannel(const std::string& file)
{
    const std::vector<std::string> pieces = iio::splitString(file, '_');
    if (pieces.size() < 2)
        return {};
    std::string second = pieces[1];
    const std::size_t end = second.find_last_not_of("0123456789");
    if (end != std::string::npos)
        second.erase(end + 1);
    return pieces[0] + "_" + second;
}

// Each channel's files out of one listing of the directory, compared by name
// with the grouping rule: a channel name is never turned into a pattern.
void readAttributes(iio::SysfsDir& dir, std::vector<ChannelInfo>& channels)
{
    std::vector<std::string> files = dir.listFiles("*");
    std::sort(files.begin(), files.end(), naturalLess);
    for (const std::string& file : files) {
        const std::string channelName = owningChannel(file);
        const auto channel = std::find_if(channels.begin(), channels.end(),
                                          [&](const ChannelInfo& c) { return c.name == channelName; });
        if (channel == channels.end())
            continue;
        Attribute attribute;
        attribute.file = file;
        try {
            attribute.value = dir.readValue(file);
        } catch (const std::exception& error) {
            attribute.error = error.what();
        }
        channel->attributes.push_back(std::move(attribute));
    }
}

Entry buildEntry(const std::string& devicesDir, const std::string& name, iio::Device::DevType type,
                 bool values, bool converted)
{
    const std::string path = devicesDir + name;
    iio::Device device(path, type);
    Entry entry;
    entry.entry = name;
    entry.index = device.getIdx();
    entry.name = device.getName();
    for (const iio::Channel& channel : device.getChannels()) {
        ChannelInfo info;
        info.direction = channel.getDirection() == iio::Channel::IN ? "in" : "out";
        info.type = channel.getType();
        info.name = channel.getName();
        info.maxIndex = channel.getMaxIndex();
        entry.channels.push_back(std::move(info));
    }
    std::sort(entry.channels.begin(), entry.channels.end(),
              [](const ChannelInfo& a, const ChannelInfo& b) { return naturalLess(a.name, b.name); });
    if (values) {
        iio::SysfsDir dir(path);
        readAttributes(dir, entry.channels);
    }
    addDetails(device, entry, values, converted);
    return entry;
}

} // namespace

Listing gatherListing(const std::string& root, bool values, bool converted)
{
    const std::string devicesDir = root + "/bus/iio/devices/";
    std::vector<std::string> names = iio::getFileList(devicesDir, "*");
    std::sort(names.begin(), names.end(), naturalLess);

    Listing listing;
    for (const std::string& name : names) {
        // The prefixes of the library's own patterns iio:device* and trigger*.
        const bool isDevice = startsWith(name, "iio:device");
        if (!isDevice && !startsWith(name, "trigger"))
            continue;
        try {
            const iio::Device::DevType type = isDevice ? iio::Device::DEVICE : iio::Device::TRIGGER;
            Entry entry = buildEntry(devicesDir, name, type, values && isDevice, converted);
            (isDevice ? listing.devices : listing.triggers).push_back(std::move(entry));
        } catch (const std::exception& error) {
            listing.failures.push_back({devicesDir + name, error.what()});
        }
    }
    return listing;
}

} // namespace merrowls
