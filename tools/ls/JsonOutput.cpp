// SPDX-License-Identifier: MIT
#include "ls/JsonOutput.hpp"

#include <nlohmann/json.hpp>

namespace merrowls {

namespace {

using Json = nlohmann::ordered_json;

Json channelJson(const ChannelInfo& channel, bool values)
{
    Json item = {{"name", channel.name},
                 {"direction", channel.direction},
                 {"type", channel.type},
                 {"maxIndex", channel.maxIndex}};
    if (values) {
        Json attributes = Json::array();
        for (const Attribute& attribute : channel.attributes) {
            if (attribute.value)
                attributes.push_back({{"file", attribute.file}, {"value", *attribute.value}});
            else
                attributes.push_back({{"file", attribute.file}, {"error", attribute.error}});
        }
        item["attributes"] = std::move(attributes);
    }
    return item;
}

} // namespace

void printJson(std::ostream& out, const Listing& listing, const std::string& root, bool values)
{
    Json devices = Json::array();
    for (const Entry& device : listing.devices) {
        Json channels = Json::array();
        for (const ChannelInfo& channel : device.channels)
            channels.push_back(channelJson(channel, values));
        devices.push_back({{"index", device.index}, {"name", device.name}, {"channels", channels}});
    }
    Json triggers = Json::array();
    for (const Entry& trigger : listing.triggers)
        triggers.push_back({{"index", trigger.index}, {"name", trigger.name}});
    const Json document = {{"root", root}, {"devices", devices}, {"triggers", triggers}};
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace merrowls
