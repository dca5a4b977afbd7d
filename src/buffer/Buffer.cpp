// SPDX-License-Identifier: MIT
#include <iio/Buffer.hpp>
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include "buffer/BufferFiles.hpp"
#include "device/CurrentTrigger.hpp"
#include "sysfs/SystemError.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace iio {

namespace {

// Finds a device's buffer in sysfs, reads and writes its settings, lists its scan elements and
// works out its character device node. The constructor settles which directory layout the device
// has and stores the paths; the other methods build on these and go to the files anew on each
// call, so nothing read is cached. Setters are const because they change sysfs, not the object.
// isDirectory supports the layout choice and gives the reason for a false result as an errno
// value.
bool isDirectory(const std::string& path, int& error)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    // Set before the type is known, so it is also left behind on success; callers may use it only
    // after a false result.
    error = ENOTDIR;
    return S_ISDIR(status.st_mode);
}

// Cuts by length without comparing, so name must end in suffix. The pattern in getElements ensures
// that: in_voltage0_index less six characters is in_voltage0.
std::string withoutSuffix(const std::string& name, const std::string& suffix)
{
    return name.substr(0, name.size() - suffix.size());
}

// The file names that may hold the @p info attribute (scale, offset) of the
// element with the stem @p stem, most specific first: in_voltage0_scale, the
// one shared by the type (in_voltage_scale; in_voltage-voltage_scale for a
// differential element; in_accel_scale for in_accel_x), then in_scale.
std::vector<std::string> attributeCandidates(const std::string& stem, const std::string& info)
{
    std::vector<std::string> names{stem + "_" + info};
    const std::size_t directionEnd = stem.find('_');
    if (directionEnd == std::string::npos)
        return names;
    // For in_voltage0-voltage1 and scale, direction is in and type starts as voltage0-voltage1;
    // without its digits it is voltage-voltage, giving in_voltage-voltage_scale and then in_scale.
    const std::string direction = stem.substr(0, directionEnd);
    std::string type = stem.substr(directionEnd + 1);
    const std::size_t modifier = type.find('_');
    // Drops the modifier with its underscore: accel_x becomes accel.
    if (modifier != std::string::npos)
        type.resize(modifier);
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c >= '0' && c <= '9'; }),
               type.end());
    std::string sharedByType = direction;
    sharedByType.append("_").append(type).append("_").append(info);
    std::string sharedByDirection = direction;
    sharedByDirection.append("_").append(info);
    for (const std::string& name : {sharedByType, sharedByDirection}) {
        // A stem without number or modifier already has the shared name: in_temp gives
        // in_temp_scale twice, and it is kept once, in first place.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// The first of the candidates that exists, as a number; @p fallback when none.
double readChannelAttribute(SysfsDir& device, const std::string& stem, const std::string& info,
                            double fallback)
{
    for (const std::string& name : attributeCandidates(stem, info)) {
        std::string text;
        try {
            text = device.readValue(name);
        } catch (const std::system_error& error) {
            // Only a missing file leads on to the next name. Any other failure, such as denied
            // permission, is passed up, because falling back would hide a value that exists.
            if (error.code() == std::errc::no_such_file_or_directory)
                continue;
            throw;
        }
        // The first file that can be read decides: if its text does not parse, the less specific
        // names are not tried.
        return parseDecimalValue(text, device.getPath() + "/" + name);
    }
    return fallback;
}

} // namespace

Buffer::Buffer(const std::string& devicePath, unsigned int index) : devicePath_(devicePath), index_(index)
{
    const std::string numbered = devicePath + "/buffer" + std::to_string(index);
    int error = 0;
    // The numbered directory is preferred, and it serves both for the buffer's settings and for
    // the scan element files.
    if (isDirectory(numbered, error)) {
        bufferPath_ = numbered;
        elementsPath_ = numbered;
        return;
    }
    int olderError = 0;
    // The older layout has a single buffer, so it can only stand for index 0, and both of its
    // directories must be present. Its errors go to a separate variable, so that the one reported
    // below still belongs to the numbered path.
    if (index == 0 && isDirectory(devicePath + "/buffer", olderError) &&
        isDirectory(devicePath + "/scan_elements", olderError)) {
        bufferPath_ = devicePath + "/buffer";
        elementsPath_ = devicePath + "/scan_elements";
        return;
    }
    throwSystemError(error, "Device has no buffer: ", numbered);
}

const std::string& Buffer::getDevicePath() const noexcept
{
    return devicePath_;
}

unsigned int Buffer::getIndex() const noexcept
{
    return index_;
}

const std::string& Buffer::getPath() const noexcept
{
    return bufferPath_;
}

const std::string& Buffer::getElementsPath() const noexcept
{
    return elementsPath_;
}

std::vector<ScanElement> Buffer::getElements() const
{
    SysfsDir elements(elementsPath_);
    SysfsDir device(devicePath_);
    const std::string indexSuffix = "_index";
    std::vector<ScanElement> found;
    // Only input elements match, in whatever order the directory lists them.
    for (const std::string& file : elements.listFiles("in_*_index")) {
        ScanElement element;
        element.fileStem = withoutSuffix(file, indexSuffix);
        // Drops the leading in_, which the pattern guarantees: in_voltage0 becomes voltage0.
        element.name = element.fileStem.substr(3);
        const unsigned long index = readUnsigned(elements, file);
        element.index = static_cast<unsigned int>(index);
        // Catches an index too large for unsigned int: where unsigned long has 64 bits, 4294967296
        // narrows to 0 and no longer equals the value read.
        if (element.index != index)
            throw std::invalid_argument("Unable to parse number in: " + elementsPath_ + "/" + file);
        element.enabled = readUnsigned(elements, element.fileStem + "_en") != 0;
        const std::string typeFile = element.fileStem + "_type";
        const std::string typeText = elements.readValue(typeFile);
        // The parser sees only the text, so its exception is replaced by one that names the file.
        try {
            element.type = ScanType::parse(typeText);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("Unable to parse scan type: " + elementsPath_ + "/" + typeFile);
        }
        // Scale and offset lie in the device directory, not beside the element files. The defaults
        // 1.0 and 0.0 leave a raw value unchanged.
        element.scale = readChannelAttribute(device, element.fileStem, "scale", 1.0);
        element.offset = readChannelAttribute(device, element.fileStem, "offset", 0.0);
        found.push_back(std::move(element));
    }
    // Scans hold their elements in index order, so callers can work out the data layout from this
    // list. Elements with equal indexes keep their listing order.
    std::stable_sort(found.begin(), found.end(),
                     [](const ScanElement& a, const ScanElement& b) { return a.index < b.index; });
    return found;
}

// Uses only the element's fileStem; the enabled field of the caller's copy keeps its old value
// until getElements() is called again.
void Buffer::setElementEnabled(const ScanElement& element, bool enabled) const
{
    SysfsDir(elementsPath_).writeValue(element.fileStem + "_en", enabled ? "1" : "0");
}

bool Buffer::isEnabled() const
{
    SysfsDir buffer(bufferPath_);
    return readUnsigned(buffer, "enable") != 0;
}

// The kernel refuses changes to scan elements and length while the buffer runs, so set those
// before enabling.
void Buffer::setEnabled(bool enabled) const
{
    SysfsDir(bufferPath_).writeValue("enable", enabled ? "1" : "0");
}

unsigned long Buffer::getLength() const
{
    SysfsDir buffer(bufferPath_);
    return readUnsigned(buffer, "length");
}

void Buffer::setLength(unsigned long scans) const
{
    SysfsDir buffer(bufferPath_);
    writeUnsigned(buffer, "length", scans);
}

unsigned long Buffer::getWatermark() const
{
    SysfsDir buffer(bufferPath_);
    return readUnsigned(buffer, "watermark");
}

void Buffer::setWatermark(unsigned long scans) const
{
    SysfsDir buffer(bufferPath_);
    writeUnsigned(buffer, "watermark", scans);
}

unsigned long Buffer::getDataAvailable() const
{
    SysfsDir buffer(bufferPath_);
    return readUnsigned(buffer, "data_available");
}

// The trigger belongs to the device, so this and setTrigger() start from the device directory
// rather than the buffer's.
std::string Buffer::getTrigger() const
{
    SysfsDir device(devicePath_);
    return readCurrentTrigger(device);
}

void Buffer::setTrigger(const std::string& name) const
{
    SysfsDir device(devicePath_);
    writeCurrentTrigger(device, name);
}

std::string Buffer::findNode() const
{
    std::string entry = devicePath_;
    // Trailing slashes would hide the number that parseIndex needs at the end: a path ending in
    // iio:device3/ gives /dev/iio:device3. A lone slash is kept.
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    std::string node = "/dev/iio:device" + std::to_string(parseIndex(entry));

    std::string numbers;
    try {
        numbers = SysfsDir(devicePath_).readValue("dev");
    } catch (const std::system_error&) {
        return node; // no "dev" file to check against
    }
    // The file holds major:minor, so 247:3 gives major 247 and minor 3. Text of another form
    // leaves nothing to compare, and the conventional name is returned unchecked.
    const std::size_t colon = numbers.find(':');
    if (colon == std::string::npos)
        return node;
    unsigned long major = 0;
    unsigned long minor = 0;
    try {
        major = parseUnsignedValue(numbers.substr(0, colon), devicePath_ + "/dev");
        minor = parseUnsignedValue(numbers.substr(colon + 1), devicePath_ + "/dev");
    } catch (const std::invalid_argument&) {
        return node;
    }
    const auto wanted = makedev(static_cast<unsigned int>(major), static_cast<unsigned int>(minor));
    struct stat status {};
    // The name alone proves little, so the node must be a character device with the same numbers.
    if (::stat(node.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == wanted)
        return node;
    // Tries the path made from the numbers, such as /dev/char/247:3; stat follows a symbolic link
    // there to the real node.
    std::string byNumbers = "/dev/char/" + numbers;
    if (::stat(byNumbers.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == wanted)
        return byNumbers;
    // Neither path matched, so the conventional name is returned after all. A result is therefore
    // no proof that the node exists; opening it will tell.
    return node;
}

} // namespace iio
