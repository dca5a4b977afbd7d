// SPDX-License-Identifier: MIT
#include "ls/JsonOutput.hpp"

#include <nlohmann/json.hpp>

namespace merrowls {

namespace {

using Json = nlohmann::ordered_json;

// Turns one attribute, of a device or of a channel, into an object that carries either a value or
// an error, never both. Index and words appear only once the file has been matched to a channel's
// naming, so a device's own files go without them. Keys print in the order they are inserted here,
// because the JSON type is the ordered one.
Json attributeJson(const Attribute& attribute)
{
    Json item = {{"file", attribute.file}};
    if (attribute.named) {
        item["index"] = attribute.index;
        item["words"] = attribute.words;
    }
    if (attribute.value)
        item["value"] = *attribute.value;
    else
        item["error"] = attribute.error;
    return item;
}

// The two flags decide whether a key exists at all: with a flag set, a channel that has nothing to
// show still gets an empty array.
Json channelJson(const ChannelInfo& channel, bool values, bool converted)
{
    Json item = {{"name", channel.name},
                 {"direction", channel.direction},
                 {"type", channel.type},
                 {"maxIndex", channel.maxIndex}};
    if (values) {
        Json attributes = Json::array();
        for (const Attribute& attribute : channel.attributes)
            attributes.push_back(attributeJson(attribute));
        item["attributes"] = std::move(attributes);
    }
    if (converted) {
        Json values = Json::array();
        for (const Converted& value : channel.converted) {
            Json entry = {{"name", value.name}, {"index", value.index}, {"word", value.word}};
            // A NaN or infinite number is printed as null by the library, so null here differs
            // from a failed conversion, which has an error key.
            if (value.value)
                entry["value"] = *value.value;
            else
                entry["error"] = value.error;
            values.push_back(std::move(entry));
        }
        item["converted"] = std::move(values);
    }
    return item;
}

} // namespace

void printJson(std::ostream& out, const Listing& listing, const std::string& root, bool values,
               bool converted, bool oneLine)
{
    Json devices = Json::array();
    for (const Entry& device : listing.devices) {
        Json item = {{"index", device.index}, {"name", device.name}, {"label", device.label}};
        // A device without a trigger file gets neither trigger key; an empty string means that the
        // file was read and no trigger is attached.
        if (values) {
            if (device.currentTrigger)
                item["currentTrigger"] = *device.currentTrigger;
            else if (!device.currentTriggerError.empty())
                item["currentTriggerError"] = device.currentTriggerError;
            Json attributes = Json::array();
            for (const Attribute& attribute : device.attributes)
                attributes.push_back(attributeJson(attribute));
            item["attributes"] = std::move(attributes);
        }
        Json channels = Json::array();
        for (const ChannelInfo& channel : device.channels)
            channels.push_back(channelJson(channel, values, converted));
        item["channels"] = std::move(channels);
        devices.push_back(std::move(item));
    }
    // Starting from an explicit array makes an empty list print as [] and not as null.
    Json triggers = Json::array();
    for (const Entry& trigger : listing.triggers)
        triggers.push_back({{"index", trigger.index}, {"name", trigger.name}});
    const Json document = {{"root", root}, {"devices", devices}, {"triggers", triggers}};
    // An indent of -1 selects the compact form without line breaks. The replace handler matters
    // because the default one throws on bytes that are not UTF-8.
    out << document.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace merrowls
