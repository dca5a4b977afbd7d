// SPDX-License-Identifier: MIT
// The channel's own files: listing them with their indices and words.
#include <iio/Channel.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"

#include <algorithm>

namespace iio {

// The pattern also lists files of longer-named channels, such as in_voltage0-voltage1_raw for
// in_voltage; splitAttributeFile() drops them.
std::vector<Channel::Attribute> Channel::getAttributes() const
{
    std::vector<Attribute> attributes;
    for (std::string& entry : dir_->listFiles(name_ + "*")) {
        Attribute attribute;
        if (!splitAttributeFile(name_, entry, attribute.index, attribute.words))
            continue;
        // Moved only after the split, which still reads the entry.
        attribute.file = std::move(entry);
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::vector<int> Channel::getIndices() const
{
    std::vector<int> indices;
    std::vector<std::string> words;
    for (const std::string& entry : dir_->listFiles(name_ + "*")) {
        int index = -1;
        // Files shared by the whole channel come back with -1 and are left out.
        if (splitAttributeFile(name_, entry, index, words) && index >= 0)
            indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    // unique() removes only neighbouring duplicates, hence the sort before it: 3, 0, 3 becomes 0,
    // 3.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

} // namespace iio
