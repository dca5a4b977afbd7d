// SPDX-License-Identifier: MIT
// merrow-ls: lists the IIO devices and triggers below a sysfs root, with each
// device's channels and, on request, their attribute files and values.
//
// Built on libmerrow's public API alone. The listing is gathered completely
// before anything is printed, so a library error leaves stdout empty.
#include <iio/merrow.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const usageText =
    "Usage: merrow-ls [--root DIR] [--values] [--json]\n"
    "List the IIO devices and triggers below a sysfs root.\n"
    "\n"
    "  --root DIR  the sysfs root to read (default /sys); also --root=DIR\n"
    "  --values    show each channel's attribute files and their values\n"
    "  --json      print one JSON document instead of text\n"
    "  --help      print this help and exit\n"
    "\n"
    "Exit status: 0 success, 1 an error while reading, 2 bad usage.\n";

struct Options {
    std::string root = "/sys";
    bool values = false;
    bool json = false;
};

struct Attribute {
    std::string file;
    std::optional<std::string> value; // empty when the read failed
    std::string error;                // what() of the failed read
};

struct ChannelInfo {
    std::string name;
    std::string direction;
    std::string type;
    int maxIndex = -1;
    std::vector<Attribute> attributes;
};

struct Entry {
    unsigned int index = 0;
    std::string name;
    std::vector<ChannelInfo> channels;
};

struct Listing {
    std::vector<Entry> devices;
    std::vector<Entry> triggers;
};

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

std::vector<Attribute> readAttributes(iio::SysfsDir& dir, const std::string& channel)
{
    std::vector<std::string> files = dir.listFiles(channel + "*");
    std::sort(files.begin(), files.end());
    std::vector<Attribute> attributes;
    for (const std::string& file : files) {
        if (owningChannel(file) != channel)
            continue;
        Attribute attribute;
        attribute.file = file;
        try {
            attribute.value = dir.readValue(file);
        } catch (const std::exception& error) {
            attribute.error = error.what();
        }
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::vector<Entry> listEntries(const std::string& root, iio::Device::DevType type, bool values)
{
    const std::string devicesDir = root + "/bus/iio/devices/";
    const char* pattern = type == iio::Device::DEVICE ? "iio:device*" : "trigger*";
    std::vector<Entry> entries;
    for (const std::string& entryName : iio::getFileList(devicesDir, pattern)) {
        const std::string path = devicesDir + entryName;
        iio::Device device(path, type);
        iio::SysfsDir dir(path);
        Entry entry;
        entry.index = device.getIdx();
        entry.name = device.getName();
        for (const iio::Channel& channel : device.getChannels()) {
            ChannelInfo info;
            info.direction = channel.getDirection() == iio::Channel::IN ? "in" : "out";
            info.type = channel.getType();
            // Channel has no name accessor; every grouped channel name is
            // its direction prefix, "_" and its type.
            info.name = info.direction + "_" + info.type;
            info.maxIndex = channel.getMaxIndex();
            if (values)
                info.attributes = readAttributes(dir, info.name);
            entry.channels.push_back(std::move(info));
        }
        std::sort(entry.channels.begin(), entry.channels.end(),
                  [](const ChannelInfo& a, const ChannelInfo& b) { return a.name < b.name; });
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    return entries;
}

void printText(std::ostream& out, const Listing& listing, bool values)
{
    for (const Entry& device : listing.devices) {
        out << "device " << device.index << ": " << device.name << '\n';
        for (const ChannelInfo& channel : device.channels) {
            out << "  channel " << channel.name << ": direction " << channel.direction
                << ", type " << channel.type << ", max index " << channel.maxIndex << '\n';
            if (!values)
                continue;
            for (const Attribute& attribute : channel.attributes) {
                if (attribute.value)
                    out << "    " << attribute.file << " = " << *attribute.value << '\n';
                else
                    out << "    " << attribute.file << ": error: " << attribute.error << '\n';
            }
        }
    }
    for (const Entry& trigger : listing.triggers)
        out << "trigger " << trigger.index << ": " << trigger.name << '\n';
}

nlohmann::ordered_json toJson(const Listing& listing, const std::string& root, bool values)
{
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const Entry& device : listing.devices) {
        nlohmann::ordered_json channels = nlohmann::ordered_json::array();
        for (const ChannelInfo& channel : device.channels) {
            nlohmann::ordered_json item = {{"name", channel.name},
                                   {"direction", channel.direction},
                                   {"type", channel.type},
                                   {"maxIndex", channel.maxIndex}};
            if (values) {
                nlohmann::ordered_json attributes = nlohmann::ordered_json::array();
                for (const Attribute& attribute : channel.attributes) {
                    if (attribute.value)
                        attributes.push_back({{"file", attribute.file}, {"value", *attribute.value}});
                    else
                        attributes.push_back({{"file", attribute.file}, {"error", attribute.error}});
                }
                item["attributes"] = std::move(attributes);
            }
            channels.push_back(std::move(item));
        }
        devices.push_back({{"index", device.index}, {"name", device.name}, {"channels", channels}});
    }
    nlohmann::ordered_json triggers = nlohmann::ordered_json::array();
    for (const Entry& trigger : listing.triggers)
        triggers.push_back({{"index", trigger.index}, {"name", trigger.name}});
    return {{"root", root}, {"devices", devices}, {"triggers", triggers}};
}

int usageError(const std::string& message)
{
    std::cerr << "merrow-ls: " << message << "\nTry 'merrow-ls --help' for more information.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usageText;
            return std::cout.flush() ? 0 : 1;
        } else if (arg == "--values") {
            options.values = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--root") {
            if (i + 1 == args.size())
                return usageError("option '--root' needs a directory");
            options.root = args[++i];
        } else if (arg.rfind("--root=", 0) == 0) {
            options.root = arg.substr(7);
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            return usageError("unexpected argument '" + arg + "'");
        }
    }
    if (options.root.empty())
        return usageError("the root directory must not be empty");

    Listing listing;
    try {
        listing.devices = listEntries(options.root, iio::Device::DEVICE, options.values);
        listing.triggers = listEntries(options.root, iio::Device::TRIGGER, false);
    } catch (const std::exception& error) {
        std::cerr << "merrow-ls: " << error.what() << '\n';
        return 1;
    }

    if (options.json) {
        // Names and values are byte strings; bytes that are not UTF-8 become
        // U+FFFD rather than failing the whole document.
        std::cout << toJson(listing, options.root, options.values)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    } else {
        printText(std::cout, listing, options.values);
    }
    if (!std::cout.flush()) {
        std::cerr << "merrow-ls: cannot write to standard output\n";
        return 1;
    }
    return 0;
}
