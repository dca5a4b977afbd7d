// SPDX-License-Identifier: MIT
#include <iio/Discovery.hpp>
#include <iio/Utils.hpp>

#include "sysfs/NulByte.hpp"

#include <stdexcept>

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

} // namespace

std::vector<Device> Discovery::getList(Device::DevType type, const std::string& root)
{
    refuseNulByte("Discovery::getList", root);
    const std::string pattern = std::string(prefixOf(type)) + '*';
    const std::string devicesDir = root + kDevicesDir;

    std::vector<Device> devices;
    const std::vector<std::string> names = getFileList(devicesDir, pattern);
    devices.reserve(names.size());
    for (const std::string& name : names)
        devices.emplace_back(devicesDir + name, type);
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
