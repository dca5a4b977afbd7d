// SPDX-License-Identifier: MIT
#include "monitor/Uevent.hpp"

#include <linux/netlink.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace iio {

namespace {

struct EntryKind {
    std::string_view prefix;
    std::string_view devType;
    Device::DevType type;
};

constexpr EntryKind kEntryKinds[] = {
    {"iio:device", "iio_device", Device::DEVICE},
    {"trigger", "iio_trigger", Device::TRIGGER},
};

// The number that ends an entry name: decimal digits, no sign, no leading
// zero, within the range of int (the index type of the kernel's ids).
std::optional<unsigned int> entryNumber(std::string_view digits)
{
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || stop != end || value < 0)
        return std::nullopt;
    return static_cast<unsigned int>(value);
}

// The keys of a message that decide whether it is an IIO event.
struct Keys {
    std::optional<std::string_view> action;
    std::optional<std::string_view> devPath;
    std::optional<std::string_view> subsystem;
    std::optional<std::string_view> devType;
    std::optional<std::string_view> seqNum;
};

// Where the value of @p key goes; null for a key that decides nothing.
std::optional<std::string_view>* slotOf(Keys& keys, std::string_view key)
{
    if (key == "ACTION")
        return &keys.action;
    if (key == "DEVPATH")
        return &keys.devPath;
    if (key == "SUBSYSTEM")
        return &keys.subsystem;
    if (key == "DEVTYPE")
        return &keys.devType;
    if (key == "SEQNUM")
        return &keys.seqNum;
    return nullptr;
}

// Reads the NUL-separated "KEY=VALUE" pairs of @p pairs (no NUL after the
// last one) into @p keys. Fails on a piece without '=' and on a known key
// given twice with different values.
bool readKeys(std::string_view pairs, Keys& keys)
{
    std::size_t start = 0;
    while (start < pairs.size()) {
        const std::size_t end = std::min(pairs.find('\0', start), pairs.size());
        const std::string_view pair = pairs.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view value = pair.substr(equals + 1);
        std::optional<std::string_view>* slot = slotOf(keys, pair.substr(0, equals));
        if (slot == nullptr)
            continue;
        if (slot->has_value() && **slot != value)
            return false;
        *slot = value;
    }
    return true;
}

bool isDecimal(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The event of entry @p entry of the kind that @p devType names.
std::optional<DeviceEvent> entryEvent(DeviceEvent::Kind kind, std::string_view entry,
                                      std::string_view devType)
{
    for (const EntryKind& entryKind : kEntryKinds) {
        if (entry.substr(0, entryKind.prefix.size()) != entryKind.prefix || devType != entryKind.devType)
            continue;
        const std::optional<unsigned int> number = entryNumber(entry.substr(entryKind.prefix.size()));
        if (!number)
            return std::nullopt;
        DeviceEvent event;
        event.kind = kind;
        event.entry = std::string(entry);
        event.type = entryKind.type;
        event.idx = *number;
        return event;
    }
    return std::nullopt;
}

} // namespace

std::optional<DeviceEvent> parseUevent(std::string_view message)
{
    if (message.empty() || message.size() > kMaxUeventSize || message.back() != '\0')
        return std::nullopt;
    message.remove_suffix(1); // every piece now ends at a NUL or at the end

    const std::size_t headerEnd = std::min(message.find('\0'), message.size());
    const std::string_view header = message.substr(0, headerEnd);
    const std::size_t at = header.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == header.size())
        return std::nullopt; // also the udev daemon's "libudev" magic

    Keys keys;
    if (!readKeys(message.substr(std::min(headerEnd + 1, message.size())), keys))
        return std::nullopt;
    // The kernel ends every message with its SEQNUM: without it, the
    // message may have been cut short at a NUL.
    if (keys.subsystem != "iio" || keys.action != header.substr(0, at) ||
        keys.devPath != header.substr(at + 1) || !keys.devType || !keys.seqNum ||
        !isDecimal(*keys.seqNum))
        return std::nullopt;

    DeviceEvent::Kind kind = DeviceEvent::ADDED;
    if (*keys.action == "remove")
        kind = DeviceEvent::REMOVED;
    else if (*keys.action != "add")
        return std::nullopt;
    return entryEvent(kind, keys.devPath->substr(keys.devPath->rfind('/') + 1), *keys.devType);
}

bool isKernelSender(const sockaddr_storage& address, socklen_t length)
{
    if (length != sizeof(sockaddr_nl) || address.ss_family != AF_NETLINK)
        return false;
    sockaddr_nl netlink{};
    std::memcpy(&netlink, &address, sizeof netlink);
    return netlink.nl_pid == 0;
}

} // namespace iio
