// A device over an in-memory directory whose entries and file contents come
// from the input: one entry per line, "name=value" for a readable file and a
// bare name for an entry that cannot be read. The device groups its channels,
// and every attribute file of every channel is tested and read as int, double
// and string. Only the documented exceptions may come out.

#include <iio/merrow.hpp>

#include "FuzzCheck.hpp"
#include "support/FakeDir.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

template <typename Call>
void readTolerantly(Call&& call)
{
    try {
        call();
    } catch (const std::logic_error&) {
        // std::invalid_argument and std::out_of_range of the conversions
    } catch (const std::system_error&) {
        // an entry without content
    }
}

void exercise(const Entries& entries)
{
    auto dir = std::make_unique<iio::test::FakeDir>(entries.names);
    for (const auto& [name, value] : entries.values)
        dir->with(name, value);
    iio::Device device(std::move(dir), iio::Device::DEVICE, 0);
    std::set<std::string> channelNames;
    for (iio::Channel& channel : device.getChannels()) {
        const std::string type = channel.getType();
        const std::string name =
            (channel.getDirection() == iio::Channel::IN ? "in_" : "out_") + type;
        MERROW_FUZZ_CHECK(channelNames.insert(name).second);
        MERROW_FUZZ_CHECK(channel.getMaxIndex() >= -1);
        MERROW_FUZZ_CHECK(device.hasChannel(type));
        MERROW_FUZZ_CHECK(device.getChannel(type).getType() == type);

        std::size_t files = 0;
        for (const std::string& file : entries.names) {
            int index = -1;
            std::string attribute;
            if (!splitAttribute(file, name, index, attribute))
                continue;
            if (++files > kFilesPerChannel)
                break;
            MERROW_FUZZ_CHECK(channel.exists(index, attribute));
            const auto value = entries.values.find(file);
            if (value != entries.values.end())
                MERROW_FUZZ_CHECK(channel.get<std::string>(index, attribute) == value->second);
            readTolerantly([&] { channel.get<std::string>(index, attribute); });
            readTolerantly([&] { channel.get<int>(index, attribute); });
            readTolerantly([&] { channel.get<double>(index, attribute); });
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
        // pattern, and the conversion errors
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
