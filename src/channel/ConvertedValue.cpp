// SPDX-License-Identifier: MIT
// A channel value in the unit of its type, from _input or raw, offset, scale.
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"
#include "sysfs/NumberText.hpp"
#include "sysfs/NulByte.hpp"
#include "sysfs/SystemError.hpp"

#include <cerrno>
#include <system_error>
#include <typeinfo>

#include <sys/stat.h>

namespace iio {

namespace {

// Whether the file @p name exists; a failure other than a missing entry
// passes, so that a file that cannot be examined never turns into a
// default.
bool present(SysfsDir& dir, const std::string& name)
{
    // The library's own directory answers with stat() alone: a missing file
    // is the common case here and costs no exception.
    if (typeid(dir) == typeid(SysfsDir)) {
        const std::string path = dir.getPath() + '/' + name;
        refuseNulByte("SysfsDir::getFilePath", path);
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0)
            return true;
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throwSystemError("File does not exist: ", path);
    }
    try {
        dir.getFilePath(name);
        return true;
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory ||
            error.code() == std::errc::not_a_directory)
            return false;
        throw;
    }
}

// The scale or offset (@p info) of the file at @p index with @p word, else
// the one shared by the channel, else @p absent.
double factor(SysfsDir& dir, const std::string& channel, int index, std::string_view word,
              std::string_view info, double absent)
{
    const std::string own = word.empty() ? composeAttributeName(channel, index, {info})
                                         : composeAttributeName(channel, index, {word, info});
    if (present(dir, own))
        return decimalToDouble(dir.readValue(own));
    if (index != -1 || !word.empty()) {
        const std::string shared = composeAttributeName(channel, -1, {info});
        if (present(dir, shared))
            return decimalToDouble(dir.readValue(shared));
    }
    return absent;
}

double converted(SysfsDir& dir, const std::string& channel, int index, std::string_view word)
{
    const std::string input = word.empty() ? composeAttributeName(channel, index, {"input"})
                                           : composeAttributeName(channel, index, {word, "input"});
    if (present(dir, input))
        return decimalToDouble(dir.readValue(input));
    const std::string raw = word.empty() ? composeAttributeName(channel, index, {"raw"})
                                         : composeAttributeName(channel, index, {word, "raw"});
    const double value = decimalToDouble(dir.readValue(raw));
    const double offset = factor(dir, channel, index, word, "offset", 0.0);
    const double scale = factor(dir, channel, index, word, "scale", 1.0);
    return (value + offset) * scale;
}

} // namespace

double Channel::getConverted(int index)
{
    return converted(*dir_, name_, index, {});
}

double Channel::getConverted(int index, const std::string& word)
{
    refuseNulByte("Channel::getConverted", word);
    return converted(*dir_, name_, index, word);
}

} // namespace iio
