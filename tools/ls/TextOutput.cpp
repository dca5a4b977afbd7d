// SPDX-License-Identifier: MIT
#include "ls/TextOutput.hpp"

#include "ls/Escape.hpp"

#include <string>

namespace merrowls {

// Writes devices first, each followed by its own attributes and its channels, then the triggers;
// indentation alone shows what belongs to what. It neither flushes nor checks the stream, which is
// left to the caller.
void printText(std::ostream& out, const Listing& listing, bool values, bool escape, bool converted)
{
    const auto text = [escape](const std::string& s) { return escape ? escapeControls(s) : s; };
    // An attribute without a value prints its error in place, so a failed read still takes up its
    // line, as "file: error: reason" instead of "file = value".
    const auto printAttribute = [&](const char* indent, const char* prefix,
                                    const Attribute& attribute) {
        out << indent << prefix << text(attribute.file);
        if (attribute.value)
            out << " = " << text(*attribute.value) << '\n';
        else
            out << ": error: " << text(attribute.error) << '\n';
    };
    for (const Entry& device : listing.devices) {
        out << "device " << device.index << ": " << text(device.name) << '\n';
        if (!device.label.empty())
            out << "  label: " << text(device.label) << '\n';
        if (values) {
            // Four cases: a trigger name is printed, an empty one becomes "(none)", a failed read
            // shows its error, and with neither a value nor an error the line is left out.
            if (device.currentTrigger)
                out << "  current trigger: "
                    << (device.currentTrigger->empty() ? "(none)" : text(*device.currentTrigger))
                    << '\n';
            else if (!device.currentTriggerError.empty())
                out << "  current trigger: error: " << text(device.currentTriggerError) << '\n';
            for (const Attribute& attribute : device.attributes)
                printAttribute("  ", "attribute ", attribute);
        }
        for (const ChannelInfo& channel : device.channels) {
            out << "  channel " << text(channel.name) << ": direction " << channel.direction
                << ", type " << text(channel.type) << ", max index " << channel.maxIndex << '\n';
            if (values) {
                for (const Attribute& attribute : channel.attributes)
                    printAttribute("    ", "", attribute);
            }
            // Independent of values: with converted alone, a channel shows its converted lines
            // without the raw attributes.
            if (converted) {
                for (const Converted& value : channel.converted) {
                    out << "    converted " << text(value.name);
                    if (value.value)
                        out << " = " << *value.value << '\n';
                    else
                        out << ": error: " << text(value.error) << '\n';
                }
            }
        }
    }
    for (const Entry& trigger : listing.triggers)
        out << "trigger " << trigger.index << ": " << text(trigger.name) << '\n';
}

} // namespace merrowls
