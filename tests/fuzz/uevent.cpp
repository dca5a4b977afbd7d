// SPDX-License-Identifier: MIT
// parseUevent on any bytes: it never throws, and what it accepts is a whole
// kernel message of the iio subsystem whose event matches its header.

#include "monitor/Uevent.hpp"

#include "FuzzCheck.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    std::optional<iio::DeviceEvent> event;
    try {
        event = iio::parseUevent(message);
    } catch (...) {
        std::fprintf(stderr, "parseUevent threw\n");
        std::abort();
    }
    if (!event)
        return 0;

    MERROW_FUZZ_CHECK(size <= iio::kMaxUeventSize && message.back() == '\0');
    MERROW_FUZZ_CHECK(message.find(std::string_view("\0SUBSYSTEM=iio\0", 15)) != std::string_view::npos);
    MERROW_FUZZ_CHECK(event->kind == iio::DeviceEvent::ADDED || event->kind == iio::DeviceEvent::REMOVED);
    MERROW_FUZZ_CHECK(event->path.empty());

    // The header is ACTION@DEVPATH, and the entry ends DEVPATH.
    const std::string_view header = message.substr(0, message.find('\0'));
    const std::string action = event->kind == iio::DeviceEvent::ADDED ? "add@" : "remove@";
    MERROW_FUZZ_CHECK(header.substr(0, action.size()) == action);
    MERROW_FUZZ_CHECK(header.size() > event->entry.size() &&
                      header.substr(header.size() - event->entry.size()) == event->entry);
    const char* prefix = event->type == iio::Device::DEVICE ? "iio:device" : "trigger";
    MERROW_FUZZ_CHECK(event->entry == prefix + std::to_string(event->idx));
    return 0;
}
