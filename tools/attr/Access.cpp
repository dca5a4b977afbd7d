// SPDX-License-Identifier: MIT
#include "attr/Access.hpp"

#include <iio/merrow.hpp>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace merrowattr {

namespace {

// Finds a device or trigger below a sysfs root and reads or writes one of its attribute files.
// access resolves the first word through findDevice, then lets the number of words choose between
// a device file and a channel file. Channel files are found by building the possible file names
// and comparing them with those that the device's channels list. After a write the same file is
// read again, and that content is the result. Failures reach the caller as exceptions, except for
// entries passed over during a search.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Whether @p text is @p prefix followed by one or more digits.
bool isPrefixAndIndex(const std::string& text, const std::string& prefix)
{
    // The size test keeps out the bare prefix: for "trigger" the digit search would start at the
    // end of the text, find nothing wrong and report a match.
    return text.size() > prefix.size() && startsWith(text, prefix.c_str()) &&
           text.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// An entry named as the devices directory names it: iio:deviceN or triggerN.
bool isEntryName(const std::string& wanted, iio::Device::DevType& type)
{
    // type is written only on a match, so the caller's initial value stays when the result is
    // false.
    if (isPrefixAndIndex(wanted, "iio:device")) {
        type = iio::Device::DEVICE;
        return true;
    }
    if (isPrefixAndIndex(wanted, "trigger")) {
        type = iio::Device::TRIGGER;
        return true;
    }
    return false;
}

// Lists paths because the entries were found under one and the same name or label, which cannot
// tell them apart.
std::string joinNames(const std::vector<FoundDevice>& found)
{
    std::string names;
    for (const FoundDevice& entry : found) {
        if (!names.empty())
            names += ", ";
        names += entry.path;
    }
    return names;
}

// One channel file that the command line names.
struct ChannelFile {
    // Not owned: it points at a channel of the device that was searched, so that device must
    // outlive this object.
    iio::Channel* channel = nullptr;
    iio::Channel::Attribute attribute;
};

// The channel files among the candidates (in_ and out_ forms of CHANNEL_ATTRIBUTE,
// or the one form when CHANNEL carries its direction), as the device's channels
// group them.
std::vector<ChannelFile> findChannelFiles(iio::Device& device, const std::string& channel,
                                          const std::string& attribute)
{
    std::vector<std::string> candidates;
    // Channel voltage0 with attribute raw gives in_voltage0_raw and out_voltage0_raw; in_voltage0
    // gives in_voltage0_raw alone.
    if (startsWith(channel, "in_") || startsWith(channel, "out_")) {
        candidates.push_back(channel + "_" + attribute);
    } else {
        candidates.push_back("in_" + channel + "_" + attribute);
        candidates.push_back("out_" + channel + "_" + attribute);
    }
    std::vector<ChannelFile> found;
    for (iio::Channel& candidateChannel : device.getChannels())
        for (iio::Channel::Attribute& file : candidateChannel.getAttributes())
            if (std::find(candidates.begin(), candidates.end(), file.file) != candidates.end())
                found.push_back({&candidateChannel, std::move(file)});
    return found;
}

// Spells the names for error messages by the same rule as findChannelFiles, so the two have to
// change together.
std::string candidateList(const std::string& channel, const std::string& attribute)
{
    if (startsWith(channel, "in_") || startsWith(channel, "out_"))
        return channel + "_" + attribute;
    return "in_" + channel + "_" + attribute + " or out_" + channel + "_" + attribute;
}

// Passes the first word on its own and joins the others with underscores: words x, y, z become x
// and y_z. With an empty list, at(1) throws std::out_of_range.
std::string readChannelFile(const ChannelFile& file)
{
    const std::vector<std::string>& words = file.attribute.words;
    if (words.size() == 1)
        return file.channel->get<std::string>(file.attribute.index, words[0]);
    std::string rest = words.at(1);
    for (std::size_t i = 2; i < words.size(); ++i)
        rest += "_" + words[i];
    return file.channel->get<std::string>(file.attribute.index, words[0], rest);
}

// Splits the words exactly as readChannelFile does, so that reading back after a write addresses
// the same file.
void writeChannelFile(const ChannelFile& file, const std::string& value)
{
    const std::vector<std::string>& words = file.attribute.words;
    if (words.size() == 1) {
        file.channel->set(file.attribute.index, words[0], value);
        return;
    }
    std::string rest = words.at(1);
    for (std::size_t i = 2; i < words.size(); ++i)
        rest += "_" + words[i];
    file.channel->set(file.attribute.index, words[0], rest, value);
}

// The one channel file, or nothing; two are an error that names both.
std::optional<ChannelFile> oneChannelFile(FoundDevice& found, const std::string& channel,
                                          const std::string& attribute)
{
    std::vector<ChannelFile> files = findChannelFiles(found.device, channel, attribute);
    if (files.empty())
        return std::nullopt;
    // A channel given without a direction can match an input and an output file. Neither is
    // preferred, so the message asks for the prefix.
    if (files.size() > 1)
        throw std::runtime_error("Both " + found.path + "/" + files[0].attribute.file + " and " +
                                 files[1].attribute.file + " exist: give the channel as in_" + channel +
                                 " or out_" + channel);
    // The move has to be written out, since an element of a local vector is not moved implicitly
    // on return.
    return std::move(files[0]);
}

[[noreturn]] void throwMissing(const std::string& path)
{
    throw std::system_error(ENOENT, std::generic_category(), "File does not exist: " + path);
}

// Reads a file back after a write; a failure says that the write was done.
template <typename Read>
std::string readBack(Read read)
{
    // The write has already taken effect here. The original exception type is given up for a
    // runtime_error, but its text is kept behind the prefix.
    try {
        return read();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Written, but not read back: ") + error.what());
    }
}

std::string writeDeviceFile(FoundDevice& found, const std::string& attribute, const std::string& value)
{
    // Checked before the write, so a name that the device lacks ends in ENOENT without
    // setAttribute being called.
    if (!found.device.hasAttribute(attribute))
        throwMissing(found.path + "/" + attribute);
    found.device.setAttribute(attribute, value);
    return readBack([&] { return found.device.getAttribute<std::string>(attribute); });
}

} // namespace

FoundDevice findDevice(const std::string& root, const std::string& wanted)
{
    const std::string devicesDir = root + "/bus/iio/devices";
    iio::Device::DevType type = iio::Device::DEVICE;
    // A word in entry form never reaches the search below, even if some device carries it as its
    // name.
    if (isEntryName(wanted, type)) {
        const std::string path = devicesDir + "/" + wanted;
        return {iio::Device(path, type), path};
    }

    // A name beats a label, but a matching name may turn up after matching labels, so both lists
    // are kept until the directory has been gone through.
    std::vector<FoundDevice> byName;
    std::vector<FoundDevice> byLabel;
    for (const std::string& entry : iio::getFileList(devicesDir, "*")) {
        const bool isDevice = startsWith(entry, "iio:device");
        // The pattern "*" also returns "." and "..", which are dropped here with everything else
        // that is neither a device nor a trigger.
        if (!isDevice && !startsWith(entry, "trigger"))
            continue;
        std::string path = devicesDir;
        path += '/';
        path += entry;
        // The try also covers getName and getLabel, so an entry that fails while these are read is
        // skipped like one that cannot be built.
        try {
            iio::Device device(path, isDevice ? iio::Device::DEVICE : iio::Device::TRIGGER);
            if (device.getName() == wanted)
                byName.push_back({std::move(device), path});
            else if (byName.empty() && device.getLabel() == wanted)
                byLabel.push_back({std::move(device), path});
        } catch (const std::exception&) {
            // An entry that cannot be built is no match; merrow-ls reports it.
        }
    }
    // Labels count only when no name matched: one device named x and two labelled x give the named
    // one, without an error.
    std::vector<FoundDevice>& found = byName.empty() ? byLabel : byName;
    if (found.size() > 1)
        throw std::runtime_error(std::string(byName.empty() ? "Several labels are " : "Several names are ") +
                                 wanted + ": " + joinNames(found) +
                                 "; give the label or the entry (iio:deviceN, triggerN)");
    if (found.empty())
        throw std::runtime_error("No such device: " + wanted + " (no name, label or entry in " +
                                 devicesDir + ")");
    return std::move(found.front());
}

std::string access(const std::string& root, const std::vector<std::string>& words)
{
    // This runs before the words are counted, so a wrong count is reported only once the device
    // has been found.
    FoundDevice found = findDevice(root, words.at(0));
    switch (words.size()) {
    case 2: // DEVICE ATTRIBUTE
        return found.device.getAttribute<std::string>(words[1]);
    case 3: { // DEVICE CHANNEL ATTRIBUTE, or DEVICE ATTRIBUTE VALUE
        // The channel reading is tried first: "voltage0 raw" reads in_voltage0_raw if it exists,
        // and only otherwise could raw be a value for a device file voltage0.
        if (const std::optional<ChannelFile> file = oneChannelFile(found, words[1], words[2]))
            return readChannelFile(*file);
        // Tested here as well as in writeDeviceFile, so that the error below can name both
        // readings of the words.
        if (found.device.hasAttribute(words[1]))
            return writeDeviceFile(found, words[1], words[2]);
        throw std::system_error(ENOENT, std::generic_category(),
                                "File does not exist: " + found.path + "/" +
                                    candidateList(words[1], words[2]) + ", nor a device file " + words[1]);
    }
    case 4: { // DEVICE CHANNEL ATTRIBUTE VALUE
        // file points into found, which lives until the function returns, so it is still valid for
        // the write and the read after it.
        const std::optional<ChannelFile> file = oneChannelFile(found, words[1], words[2]);
        if (!file)
            throwMissing(found.path + "/" + candidateList(words[1], words[2]));
        writeChannelFile(*file, words[3]);
        return readBack([&] { return readChannelFile(*file); });
    }
    default:
        throw std::invalid_argument("DEVICE [CHANNEL] ATTRIBUTE [VALUE]");
    }
}

} // namespace merrowattr
