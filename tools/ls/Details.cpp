// SPDX-License-Identifier: MIT
#include "ls/Details.hpp"

#include "ls/NaturalOrder.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace merrowls {

namespace {

// Completes an entry whose channels are already listed with what the device object itself can
// report. addDetails takes the label first, then the current trigger and the device's own files,
// then goes through the channels, matching each to the entry's by name and filling that one in
// place. Past the label, a failed read leaves the value empty and puts its message in the error
// field beside it, so the other values still get listed.
constexpr const char* kCurrentTrigger = "trigger/current_trigger";

void addDeviceAttributes(iio::Device& device, Entry& entry)
{
    std::vector<std::string> files = device.getAttributes();
    std::sort(files.begin(), files.end(), naturalLess);
    for (std::string& file : files) {
        if (file == "name" || file == "label")
            continue; // shown with the entry itself
        Attribute attribute;
        try {
            attribute.value = device.getAttribute<std::string>(file);
        } catch (const std::exception& error) {
            attribute.error = error.what();
        }
        // Moved only after the read above, which still needs the name.
        attribute.file = std::move(file);
        entry.attributes.push_back(std::move(attribute));
    }
}

void addCurrentTrigger(iio::Device& device, Entry& entry)
{
    // Without the file both trigger fields stay unset, which is distinct from a failed read.
    if (!device.hasAttribute(kCurrentTrigger))
        return;
    try {
        entry.currentTrigger = device.getCurrentTrigger();
    } catch (const std::exception& error) {
        entry.currentTriggerError = error.what();
    }
}

// The index and words of each listed file that the channel names so.
void addWords(const iio::Channel& channel, ChannelInfo& info)
{
    // The pointers refer into the vector below, which must stay alive and unchanged until the
    // lookups are done.
    std::map<std::string, const iio::Channel::Attribute*> byFile;
    const std::vector<iio::Channel::Attribute> attributes = channel.getAttributes();
    for (const iio::Channel::Attribute& attribute : attributes)
        byFile[attribute.file] = &attribute;
    for (Attribute& attribute : info.attributes) {
        const auto found = byFile.find(attribute.file);
        if (found == byFile.end())
            continue;
        attribute.named = true;
        attribute.index = found->second->index;
        attribute.words = found->second->words;
    }
}

// One converted value for every file that ends in the word raw or input,
// keyed by its index and the words before that one.
void addConverted(iio::Channel& channel, ChannelInfo& info)
{
    // Keyed by stem, so a channel with both a raw and an input file for one stem gets a single
    // conversion; emplace keeps the first.
    std::map<std::string, std::pair<int, std::string>> stems;
    for (const iio::Channel::Attribute& attribute : channel.getAttributes()) {
        const std::string& last = attribute.words.back();
        if (last != "raw" && last != "input")
            continue;
        std::string word;
        for (std::size_t i = 0; i + 1 < attribute.words.size(); ++i)
            word += (i == 0 ? "" : "_") + attribute.words[i];
        // Cuts the last word and the underscore before it: in_voltage0_raw has 15 characters, less
        // 3 and 1 leaves in_voltage0.
        const std::string stem =
            attribute.file.substr(0, attribute.file.size() - last.size() - 1);
        stems.emplace(stem, std::make_pair(attribute.index, word));
    }
    std::vector<std::string> names;
    for (const auto& stem : stems)
        names.push_back(stem.first);
    // The map iterates in byte order, which would put in_voltage10 before in_voltage2.
    std::sort(names.begin(), names.end(), naturalLess);
    for (const std::string& name : names) {
        Converted converted;
        converted.name = name;
        converted.index = stems[name].first;
        converted.word = stems[name].second;
        try {
            converted.value = converted.word.empty()
                                  ? channel.getConverted(converted.index)
                                  : channel.getConverted(converted.index, converted.word);
        } catch (const std::exception& error) {
            converted.error = error.what();
        }
        info.converted.push_back(std::move(converted));
    }
}

} // namespace

void addDetails(iio::Device& device, Entry& entry, bool values, bool converted)
{
    // Outside any try block, so an exception here leaves addDetails and the caller loses the whole
    // entry.
    entry.label = device.getLabel();
    if (values) {
        addCurrentTrigger(device, entry);
        addDeviceAttributes(device, entry);
    }
    if (!values && !converted)
        return;
    for (iio::Channel& channel : device.getChannels()) {
        // Matched by name because the entry's channels may be sorted differently from the
        // device's.
        const auto info = std::find_if(entry.channels.begin(), entry.channels.end(),
                                       [&](const ChannelInfo& c) { return c.name == channel.getName(); });
        if (info == entry.channels.end())
            continue;
        // One try covers both steps: if addWords throws, the conversions are skipped too and a
        // single failed item stands for them.
        try {
            if (values)
                addWords(channel, *info);
            if (converted)
                addConverted(channel, *info);
        } catch (const std::exception& error) {
            // A listing that fails now: the channel keeps what it had.
            if (!converted)
                continue;
            Converted failed;
            failed.name = channel.getName();
            failed.error = error.what();
            info->converted.push_back(std::move(failed));
        }
    }
}

} // namespace merrowls
