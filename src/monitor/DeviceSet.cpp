// SPDX-License-Identifier: MIT
#include <iio/DeviceSet.hpp>
#include <iio/Utils.hpp>

#include "sysfs/NulByte.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

namespace iio {

namespace {

// The Device of the entry at @p path, or nothing when the entry itself is
// gone (removed since it was announced or listed; its departure follows).
// Any other failure is the caller's, as in Discovery::getList.
std::optional<Device> buildEntry(const std::string& path, Device::DevType type)
{
    try {
        return Device(path, type);
    } catch (const std::system_error& error) {
        struct stat status {};
        if (error.code() != std::errc::no_such_file_or_directory ||
            ::stat(path.c_str(), &status) == 0 || errno != ENOENT)
            throw;
        return std::nullopt;
    }
}

} // namespace

DeviceSet::DeviceSet(const std::string& root) : root_(root)
{
    refuseNulByte("DeviceSet", root_);
    refresh();
}

void DeviceSet::refresh()
{
    // As Discovery::getList, keeping each entry's own name.
    const std::string devicesDir = root_ + "/bus/iio/devices/";
    std::map<std::string, Device> entries;
    for (const Device::DevType type : {Device::DEVICE, Device::TRIGGER}) {
        const char* pattern = type == Device::DEVICE ? "iio:device*" : "trigger*";
        for (const std::string& name : getFileList(devicesDir, pattern))
            if (std::optional<Device> device = buildEntry(devicesDir + name, type))
                entries.emplace(name, std::move(*device));
    }
    entries_ = std::move(entries);
}

void DeviceSet::apply(const DeviceEvent& event)
{
    switch (event.kind) {
    case DeviceEvent::ADDED:
        if (std::optional<Device> device = buildEntry(root_ + "/bus/iio/devices/" + event.entry, event.type))
            entries_.insert_or_assign(event.entry, std::move(*device));
        else
            entries_.erase(event.entry);
        break;
    case DeviceEvent::REMOVED:
        entries_.erase(event.entry);
        break;
    case DeviceEvent::LOST:
        refresh();
        break;
    }
}

std::map<std::string, Device>& DeviceSet::getEntries() noexcept
{
    return entries_;
}

const std::string& DeviceSet::getRoot() const noexcept
{
    return root_;
}

} // namespace iio
