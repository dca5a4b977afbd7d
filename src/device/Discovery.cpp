// SPDX-License-Identifier: MIT
#include <iio/Discovery.hpp>
#include <iio/Utils.hpp>

#include "sysfs/NulByte.hpp"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace iio {

namespace {

// Entry-name prefixes, indexed by Device::DevType.
constexpr const char* kPrefixes[2] = {"iio:device", "trigger"};

constexpr const char* kDevicesDir = "/bus/iio/devices/";

const char* prefixOf(Device::DevType type)
{
    const auto value = static_cast<std::uint32_t>(type);
    if (value >= sizeof kPrefixes / sizeof kPrefixes[0])
        throw std::invalid_argument("Unsupported device type: " + std::to_string(value));
    return kPrefixes[value];
}

// Whether the devices-directory entry path no longer exists (or leads
// nowhere, as the link of a removed device does).
bool entryIsGone(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0 && errno == ENOENT;
}

} // namespace

std::vector<Device> Discovery::getList(Device::DevType type, const std::string& root)
{
    refuseNulByte("Discovery::getList", root);
    const std::string pattern = std::string(prefixOf(type)) + '*';
    const std::string devicesDir = root + kDevicesDir;

    std::vector<Device> devices;
    const std::vector<std::string> names = getFileList(devicesDir, pattern);
    devices.reserve(names.size());
    for (const std::string& name : names) {
        const std::string path = devicesDir + name;
        try {
            devices.emplace_back(path, type);
        } catch (const std::system_error& error) {
            // A device removed since the listing: its entry is gone, so it is
            // no longer part of the list. Any other failure is the caller's.
            if (error.code() != std::errc::no_such_file_or_directory || !entryIsGone(path))
                throw;
        }
    }
    return devices;
}

Device Discovery::findByName(const std::string& name, Device::DevType type,
                             const std::string& root)
{
    refuseNulByte("Discovery::findByName", root);
    std::vector<Device> devices = getList(type, root);
    for (Device& device : devices) {
        if (device.getName() == name)
            return std::move(device);
    }
    throw std::runtime_error("No such device: " + name);
}

Device Discovery::findByLabel(const std::string& label, Device::DevType type,
                              const std::string& root)
{
    refuseNulByte("Discovery::findByLabel", root);
    std::vector<Device> devices = getList(type, root);
    if (!label.empty()) {
        for (Device& device : devices) {
            if (device.getLabel() == label)
                return std::move(device);
        }
    }
    throw std::runtime_error("No such device: " + label);
}

} // namespace iio
