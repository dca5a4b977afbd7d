// SPDX-License-Identifier: MIT
// The one-pass grouping of a Device over the library's own SysfsDir against
// the calls of the seam: the entries of an in-memory directory come from the
// input, one name per line. A Device over that directory (a SysfsDir
// subclass) lists "*_*_*" and builds each channel with its own listing; the
// one pass groups the same listing in memory. Both must give the same
// channels, order and highest indices, or the same exception.

#include <iio/merrow.hpp>

#include "FuzzCheck.hpp"
#include "device/ChannelGrouping.hpp"
#include "support/FakeDir.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::vector<std::string> parseNames(const std::string& input)
{
    std::vector<std::string> names;
    std::set<std::string> seen; // a directory holds each name once
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        // Names a directory cannot hold.
        if (line.empty() || line == "." || line == ".." || line == "name" ||
            line.find('/') != std::string::npos || line.find('\0') != std::string::npos)
            continue;
        if (seen.insert(line).second)
            names.push_back(std::move(line));
    }
    return names;
}

std::string describe(const std::exception& error)
{
    return std::string("threw ") + typeid(error).name() + ": " + error.what();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> names =
        parseNames(std::string(reinterpret_cast<const char*>(data), size));

    std::string seam;
    try {
        auto dir = std::make_unique<iio::test::FakeDir>(names);
        dir->with("name", "fuzz");
        iio::Device device(std::move(dir), iio::Device::DEVICE, 0);
        for (const iio::Channel& channel : device.getChannels())
            seam += channel.getName() + " " + std::to_string(channel.getMaxIndex()) + "\n";
    } catch (const std::exception& error) {
        seam = describe(error);
    }

    std::string onePass;
    try {
        iio::test::FakeDir listing(names);
        listing.with("name", "fuzz");
        for (const iio::GroupedChannel& channel : iio::groupChannels(listing.listFiles("*")))
            onePass += channel.name + " " + std::to_string(channel.maxIndex) + "\n";
    } catch (const std::exception& error) {
        onePass = describe(error);
    }
    MERROW_FUZZ_CHECK(seam == onePass);
    return 0;
}
