// SPDX-License-Identifier: MIT
#include <iio/DeviceSet.hpp>
#include <iio/Utils.hpp>

#include "sysfs/NulByte.hpp"

#include <cerrno>
#include <system_error>

namespace iio {

namespace {

// Whether @p error says that the file or directory is gone: the entry was
// removed while it was being read.
bool isGone(const std::system_error& error)
{
    return error.code() == std::error_code(ENOENT, std::generic_category()) ||
           error.code() == std::error_code(ENODEV, std::generic_category());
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
            entries.emplace(name, Device(devicesDir + name, type));
    }
    entries_ = std::move(entries);
}

void DeviceSet::apply(const DeviceEvent& event)
{
    switch (event.kind) {
    case DeviceEvent::ADDED:
        try {
            Device device(root_ + "/bus/iio/devices/" + event.entry, event.type);
            entries_.insert_or_assign(event.entry, std::move(device));
        } catch (const std::system_error& error) {
            if (!isGone(error))
                throw;
            entries_.erase(event.entry);
        }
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
