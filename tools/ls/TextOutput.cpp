// SPDX-License-Identifier: MIT
#include "ls/TextOutput.hpp"

#include "ls/Escape.hpp"

#include <string>

namespace merrowls {

void printText(std::ostream& out, const Listing& listing, bool values, bool escape)
{
    const auto text = [escape](const std::string& s) { return escape ? escapeControls(s) : s; };
    for (const Entry& device : listing.devices) {
        out << "device " << device.index << ": " << text(device.name) << '\n';
        for (const ChannelInfo& channel : device.channels) {
            out << "  channel " << text(channel.name) << ": direction " << channel.direction
                << ", type " << text(channel.type) << ", max index " << channel.maxIndex << '\n';
            if (!values)
                continue;
            for (const Attribute& attribute : channel.attributes) {
                if (attribute.value)
                    out << "    " << text(attribute.file) << " = " << text(*attribute.value) << '\n';
                else
                    out << "    " << text(attribute.file) << ": error: " << text(attribute.error) << '\n';
            }
        }
    }
    for (const Entry& trigger : listing.triggers)
        out << "trigger " << trigger.index << ": " << text(trigger.name) << '\n';
}

} // namespace merrowls
