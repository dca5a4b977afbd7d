// SPDX-License-Identifier: MIT
// A device over an in-memory directory whose entries and file contents come
// from the input: one entry per line, "name=value" for a readable file and a
// bare name for an entry that cannot be read. The device groups its channels,
// and every attribute file of every channel is tested and read as int, double
// and string, each compared with std::stoi and std::stod of the content; a
// number read back is written again and compared with the stream's text.
// The channels and their highest indices are compared with a grouping made
// here from splitString and parseIndex by the documented rule. Only the
// documented exceptions may come out. Each channel's listing of its own
// files and the device's own files are compared with the same rule.

#include <iio/merrow.hpp>

#include "FuzzCheck.hpp"
#include "support/FakeDir.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fnmatch.h>

namespace {

// At most this many attribute files are read per channel, to keep each input
// fast.
constexpr std::size_t kFilesPerChannel = 64;

struct Entries {
    std::vector<std::string> names;
    std::map<std::string, std::string> values;
};

Entries parseEntries(const std::string& input)
{
    Entries entries;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            entries.names.push_back(line);
        } else {
            const std::string name = line.substr(0, equals);
            entries.names.push_back(name);
            entries.values[name] = line.substr(equals + 1);
        }
    }
    if (entries.values.count("name") == 0)
        entries.values["name"] = "fuzz";
    return entries;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Takes the file name apart as the channel composes it: the channel name,
// the index unless there is none, "_" and the attribute. False for a file
// that no index and attribute of this channel name.
bool splitAttribute(const std::string& file, const std::string& channel, int& index,
                    std::string& attribute)
{
    if (file.compare(0, channel.size(), channel) != 0)
        return false;
    std::size_t at = channel.size();
    std::size_t digitsEnd = at;
    while (digitsEnd < file.size() && isDigit(file[digitsEnd]))
        ++digitsEnd;
    index = -1;
    if (digitsEnd > at) {
        const std::string digits = file.substr(at, digitsEnd - at);
        if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
            return false;
        index = std::stoi(digits);
        at = digitsEnd;
    }
    if (at >= file.size() || file[at] != '_')
        return false;
    attribute = file.substr(at + 1);
    return true;
}

// The text of a double in the stream's fixed format with six decimals.
std::string fixedText(double value)
{
    std::ostringstream text;
    text.setf(std::ios_base::fixed, std::ios_base::floatfield);
    text << value;
    return text.str();
}

// Reads the file as int and double through the channel and compares the
// results with the standard conversions of its content; writes what could be
// read back and compares the text written.
void checkNumbers(iio::Channel& channel, iio::test::FakeDir& dir, int index,
                  const std::string& attribute, const std::string& file,
                  const std::string& content)
{
    const auto asInt = convert<int>([&] { return channel.get<int>(index, attribute); });
    const auto expectedInt = convert<int>([&] { return std::stoi(content); });
    MERROW_FUZZ_CHECK(asInt.kind == expectedInt.kind);
    MERROW_FUZZ_CHECK(asInt.value == expectedInt.value);

    const auto asDouble = convert<double>([&] { return channel.get<double>(index, attribute); });
    const auto expectedDouble = convert<double>([&] { return std::stod(content); });
    MERROW_FUZZ_CHECK(asDouble.kind == expectedDouble.kind);
    MERROW_FUZZ_CHECK(sameDouble(asDouble.value, expectedDouble.value));

    if (asInt.kind == Conversion<int>::Value) {
        channel.set(index, attribute, asInt.value);
        MERROW_FUZZ_CHECK(dir.written[file] == std::to_string(asInt.value));
    }
    if (asDouble.kind == Conversion<double>::Value) {
        channel.set(index, attribute, asDouble.value);
        MERROW_FUZZ_CHECK(dir.written[file] == fixedText(asDouble.value));
    }
}

bool matches(const std::string& pattern, const std::string& name)
{
    return ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

// The channel names a device over these entries groups, in order: for each
// listed name that matches "*_*_*" and begins with "in_" or "out_", the first
// piece, "_" and the second piece without the digits that end it (whole when
// it is all digits); each name once.
std::vector<std::string> expectedChannels(const std::vector<std::string>& names)
{
    std::vector<std::string> channels;
    for (const std::string& file : names) {
        if (!matches("*_*_*", file) || (file.rfind("in_", 0) != 0 && file.rfind("out_", 0) != 0))
            continue;
        const std::vector<std::string> pieces = iio::splitString(file, '_');
        if (pieces.size() < 2)
            continue;
        std::string kind = pieces[1];
        const std::size_t last = kind.find_last_not_of("0123456789");
        if (last != std::string::npos)
            kind.erase(last + 1);
        const std::string name = pieces[0] + "_" + kind;
        if (std::find(channels.begin(), channels.end(), name) == channels.end())
            channels.push_back(name);
    }
    return channels;
}

// The highest index of the channel: the largest parseIndex of the second
// piece of the entries that begin with the name, -1 when none has one.
int expectedMaxIndex(const std::vector<std::string>& names, const std::string& channel)
{
    int highest = -1;
    for (const std::string& entry : names) {
        if (!matches(channel + "*", entry))
            continue;
        const std::vector<std::string> pieces = iio::splitString(entry, '_');
        if (pieces.size() < 2)
            continue;
        try {
            highest = std::max(highest, static_cast<int>(iio::parseIndex(pieces[1])));
        } catch (const std::logic_error&) {
            // no index
        }
    }
    return highest;
}

// The channel's listing of its own files: each composes back from its index
// and words, is a listed entry that the grouping gives this channel, and
// every entry that the reference takes apart for this channel is there; the
// indices are those of the listing.
void checkAttributeListing(const iio::Channel& channel, const std::vector<std::string>& names,
                           const std::string& name)
{
    const std::vector<iio::Channel::Attribute> attributes = channel.getAttributes();
    std::set<std::string> listed;
    std::set<int> indices;
    for (const iio::Channel::Attribute& attribute : attributes) {
        MERROW_FUZZ_CHECK(!attribute.words.empty());
        std::string composed = name;
        if (attribute.index != -1) {
            MERROW_FUZZ_CHECK(attribute.index >= 0);
            composed += std::to_string(attribute.index);
            indices.insert(attribute.index);
        }
        for (const std::string& word : attribute.words)
            composed += "_" + word;
        MERROW_FUZZ_CHECK(composed == attribute.file);
        MERROW_FUZZ_CHECK(std::find(names.begin(), names.end(), attribute.file) != names.end());
        MERROW_FUZZ_CHECK(expectedChannels({attribute.file}) == std::vector<std::string>{name});
        listed.insert(attribute.file); // a listing may repeat a name
    }
    const std::vector<int> ascending(indices.begin(), indices.end());
    MERROW_FUZZ_CHECK(channel.getIndices() == ascending);
    for (const std::string& file : names) {
        int index = -1;
        std::string attribute;
        if (!matches(name + "*", file) || !splitAttribute(file, name, index, attribute) ||
            attribute.empty() || expectedChannels({file}) != std::vector<std::string>{name})
            continue;
        MERROW_FUZZ_CHECK(listed.count(file) == 1);
    }
}

void exercise(const Entries& entries)
{
    auto owned = std::make_unique<iio::test::FakeDir>(entries.names);
    for (const auto& [name, value] : entries.values)
        owned->with(name, value);
    iio::test::FakeDir& dir = *owned;
    iio::Device device(std::move(owned), iio::Device::DEVICE, 0);
    const std::vector<std::string> expected = expectedChannels(entries.names);
    MERROW_FUZZ_CHECK(device.getChannels().size() == expected.size());
    // The device's own files: every listed name but "." and ".." that no
    // channel groups, in listing order.
    std::vector<std::string> listing = entries.names;
    if (std::find(listing.begin(), listing.end(), "name") == listing.end())
        listing.push_back("name"); // as FakeDir::with lists it
    // Names with a NUL byte, which no directory holds, are left out: the
    // patterns of this in-memory directory see them end at the NUL.
    const auto hasNul = [](const std::string& file) { return file.find('\0') != std::string::npos; };
    std::vector<std::string> own;
    for (const std::string& file : listing) {
        if (file != "." && file != ".." && !hasNul(file) && expectedChannels({file}).empty())
            own.push_back(file);
    }
    std::vector<std::string> attributes = device.getAttributes();
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(), hasNul), attributes.end());
    MERROW_FUZZ_CHECK(attributes == own);
    std::size_t position = 0;
    std::set<std::string> channelNames;
    for (iio::Channel& channel : device.getChannels()) {
        const std::string type = channel.getType();
        const std::string name =
            (channel.getDirection() == iio::Channel::IN ? "in_" : "out_") + type;
        MERROW_FUZZ_CHECK(channelNames.insert(name).second);
        MERROW_FUZZ_CHECK(name == expected[position++]);
        MERROW_FUZZ_CHECK(channel.getMaxIndex() == expectedMaxIndex(entries.names, name));
        MERROW_FUZZ_CHECK(device.hasChannel(type));
        MERROW_FUZZ_CHECK(device.getChannel(type).getType() == type);
        MERROW_FUZZ_CHECK(channel.getName() == name);
        MERROW_FUZZ_CHECK(device.getChannel(type, channel.getDirection()).getName() ==
                          (channel.getDirection() == iio::Channel::IN ? "in_" : "out_") + type);
        checkAttributeListing(channel, entries.names, name);

        std::size_t files = 0;
        for (const std::string& file : entries.names) {
            int index = -1;
            std::string attribute;
            if (!splitAttribute(file, name, index, attribute))
                continue;
            if (++files > kFilesPerChannel)
                break;
            if (attribute.find('\0') != std::string::npos) {
                // A system call would see the name end at the NUL: refused.
                MERROW_FUZZ_CHECK(!channel.exists(index, attribute));
                bool refused = false;
                try {
                    channel.get<std::string>(index, attribute);
                } catch (const std::invalid_argument&) {
                    refused = true;
                }
                MERROW_FUZZ_CHECK(refused);
                continue;
            }
            MERROW_FUZZ_CHECK(channel.exists(index, attribute));
            const auto value = entries.values.find(file);
            if (value == entries.values.end()) {
                // Listed but without content: every read fails as the
                // directory's readValue does.
                bool failed = false;
                try {
                    channel.get<std::string>(index, attribute);
                } catch (const std::system_error&) {
                    failed = true;
                }
                MERROW_FUZZ_CHECK(failed);
                continue;
            }
            MERROW_FUZZ_CHECK(channel.get<std::string>(index, attribute) == value->second);
            checkNumbers(channel, dir, index, attribute, file, value->second);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Entries entries = parseEntries(std::string(reinterpret_cast<const char*>(data), size));
    try {
        exercise(entries);
    } catch (const std::logic_error&) {
        // "No entries found for the channel " for a name that is special as a
        // pattern, a channel name with a NUL byte, and the conversion errors
    } catch (const std::system_error&) {
        // an unreadable "name"
    } catch (const std::exception& error) {
        std::fprintf(stderr, "undocumented exception: %s\n", error.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "undocumented exception of unknown type\n");
        std::abort();
    }
    return 0;
}
