// SPDX-License-Identifier: MIT
// The uevent message parser, as a table of recorded and damaged messages,
// and the sender check.
#include "monitor/Uevent.hpp"
#include "monitor/UeventMessages.hpp"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using iio::Device;
using iio::DeviceEvent;
using iio::kMaxUeventSize;
using iio::parseUevent;
using iio::test::i2cDevPath;
using iio::test::iioDeviceMessage;
using iio::test::ueventMessage;

// The fields a parsed event must carry. DeviceEvent's path is left out because the table test
// expects the same value for it, an empty string, in every accepted row.
struct Expected {
    DeviceEvent::Kind kind;
    std::string entry;
    Device::DevType type;
    // Unsigned like the literals it is compared with: trigger0 gives 0, and the largest accepted
    // index in the table is 2147483647, while 2147483648 is expected to be skipped.
    unsigned int idx;
};

// One row of the parser table. The text in what goes into the failure trace, so it should tell the
// row apart from its neighbours.
struct Case {
    const char* what;
    // A std::string with its own length, since the pieces are separated by NUL bytes and a plain C
    // string would end after the header.
    std::string message;
    std::optional<Expected> expected; // nothing: the message is skipped
};

// Used for both the header and DEVPATH of the trigger rows, which have to agree for the message to
// be accepted. Its last component, trigger0, is the entry name and gives index 0.
const std::string kTriggerPath = "/devices/trigger0";

// Takes the text by value, so the caller's string keeps its last byte. The text must not be empty,
// because pop_back() on an empty string is undefined. Applied to a device message it removes the
// final NUL, which leaves the SEQNUM pair unterminated.
std::string withoutLastByte(std::string text)
{
    text.pop_back();
    return text;
}

// A valid device "add" grown past the largest message taken by a long key.
std::string oversized(std::size_t size)
{
    // This message is complete by itself, with all the keys the parser asks for, so the size is
    // the only thing that can decide between accepting and skipping the padded result.
    std::string message = iioDeviceMessage("add", "iio:device0");
    // The base message is 192 bytes long, so a size of 200 gives 200 - 192 - 3 = 5 filler bytes,
    // and 192 + 2 + 5 + 1 is 200 again. The size must be at least the base length plus 3: the
    // subtraction is unsigned and would wrap to a huge count below that.
    const std::size_t filler = size - message.size() - 3; // "X=" and its NUL
    message += "X=" + std::string(filler, 'x');
    // Ends the padding pair like any other piece. Without this NUL the message would be skipped as
    // truncated, whatever its size.
    message.push_back('\0');
    return message;
}

// Builds the rows afresh on each call. A row with an Expected value must parse to exactly that, a
// row with std::nullopt must be skipped. To add a skipped row, start from an accepted message and
// change one thing, so that no second defect hides the rule under test.
std::vector<Case> cases()
{
    // Shared by the header and the DEVPATH pair of the hand-written device messages, so that the
    // two differ only in the row that tests for it.
    const std::string dev = i2cDevPath("iio:device3");
    // Some rows depend on exact bytes. The udev row passes the length 12 (7 letters, a NUL and 4
    // bytes), as the literal would otherwise stop at its NUL. The row cut before SUBSYSTEM keeps
    // 127 bytes and ends on a NUL, so its pieces are whole and only keys are missing, unlike the
    // row cut inside the last pair.
    return {
        {"device add, as the kernel sends it", iioDeviceMessage("add", "iio:device3"),
         Expected{DeviceEvent::ADDED, "iio:device3", Device::DEVICE, 3}},
        {"device remove", iioDeviceMessage("remove", "iio:device3"),
         Expected{DeviceEvent::REMOVED, "iio:device3", Device::DEVICE, 3}},
        {"trigger add (no DEVNAME)",
         ueventMessage("add@" + kTriggerPath, {"ACTION=add", "DEVPATH=" + kTriggerPath,
                                               "SUBSYSTEM=iio", "DEVTYPE=iio_trigger", "SEQNUM=7"}),
         Expected{DeviceEvent::ADDED, "trigger0", Device::TRIGGER, 0}},
        {"trigger remove",
         ueventMessage("remove@" + kTriggerPath, {"ACTION=remove", "DEVPATH=" + kTriggerPath,
                                                  "SUBSYSTEM=iio", "DEVTYPE=iio_trigger",
                                                  "SEQNUM=8"}),
         Expected{DeviceEvent::REMOVED, "trigger0", Device::TRIGGER, 0}},
        {"keys in another order, unknown keys around them",
         ueventMessage("add@" + dev, {"SEQNUM=1", "DEVTYPE=iio_device", "OF_NAME=adc",
                                      "SUBSYSTEM=iio", "DEVPATH=" + dev, "ACTION=add"}),
         Expected{DeviceEvent::ADDED, "iio:device3", Device::DEVICE, 3}},
        {"the largest index the kernel hands out", iioDeviceMessage("add", "iio:device2147483647"),
         Expected{DeviceEvent::ADDED, "iio:device2147483647", Device::DEVICE, 2147483647U}},
        {"a message of exactly the largest size", oversized(kMaxUeventSize),
         Expected{DeviceEvent::ADDED, "iio:device0", Device::DEVICE, 0}},

        // Other subsystems and actions.
        {"another subsystem",
         ueventMessage("add@/devices/virtual/net/tap0",
                       {"ACTION=add", "DEVPATH=/devices/virtual/net/tap0", "SUBSYSTEM=net",
                        "INTERFACE=tap0", "IFINDEX=5", "SEQNUM=4"}),
         std::nullopt},
        {"an i2c client named like an IIO device",
         ueventMessage("add@/devices/x/iio:device0",
                       {"ACTION=add", "DEVPATH=/devices/x/iio:device0", "SUBSYSTEM=i2c",
                        "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"a subsystem that only begins with iio",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio2",
                                      "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"change", iioDeviceMessage("change", "iio:device3"), std::nullopt},
        {"bind", iioDeviceMessage("bind", "iio:device3"), std::nullopt},
        {"the udev daemon's message", std::string("libudev\0\xfe\xed\xca\xfe", 12) + "ACTION=add" +
                                          std::string(1, '\0'),
         std::nullopt},

        // Truncated.
        {"empty", "", std::nullopt},
        {"header only, without its NUL", "add@" + dev, std::nullopt},
        {"cut inside the last pair", withoutLastByte(iioDeviceMessage("add", "iio:device3")),
         std::nullopt},
        {"cut before SUBSYSTEM",
         iioDeviceMessage("add", "iio:device3").substr(0, iioDeviceMessage("add", "iio:device3").find("SUBSYSTEM")),
         std::nullopt},

        // Missing or contradictory keys.
        {"no SUBSYSTEM",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"no ACTION",
         ueventMessage("add@" + dev, {"DEVPATH=" + dev, "SUBSYSTEM=iio", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"no DEVPATH",
         ueventMessage("add@" + dev, {"ACTION=add", "SUBSYSTEM=iio", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"no DEVTYPE",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio", "SEQNUM=1"}),
         std::nullopt},
        {"no SEQNUM",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio",
                                      "DEVTYPE=iio_device"}),
         std::nullopt},
        {"a SEQNUM that is no number",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio",
                                      "DEVTYPE=iio_device", "SEQNUM=12a"}),
         std::nullopt},
        {"no header", ueventMessage("ACTION=add", {"DEVPATH=" + dev, "SUBSYSTEM=iio", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"header without an action",
         ueventMessage("@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"header action differs from ACTION",
         ueventMessage("remove@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio",
                                         "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"header path differs from DEVPATH",
         ueventMessage("add@" + i2cDevPath("iio:device4"),
                       {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"a key given twice with different values",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio",
                                      "SUBSYSTEM=net", "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"a piece without '='",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio", "GARBAGE",
                                      "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"an empty piece",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "", "SUBSYSTEM=iio",
                                      "DEVTYPE=iio_device", "SEQNUM=1"}),
         std::nullopt},
        {"DEVTYPE of a trigger on a device entry",
         ueventMessage("add@" + dev, {"ACTION=add", "DEVPATH=" + dev, "SUBSYSTEM=iio",
                                      "DEVTYPE=iio_trigger", "SEQNUM=1"}),
         std::nullopt},

        // Entry names the library cannot address.
        {"entry without a number", iioDeviceMessage("add", "iio:device"), std::nullopt},
        {"entry with a leading zero", iioDeviceMessage("add", "iio:device03"), std::nullopt},
        {"entry number beyond int", iioDeviceMessage("add", "iio:device2147483648"), std::nullopt},
        {"entry with a sign", iioDeviceMessage("add", "iio:device-1"), std::nullopt},
        {"entry with a suffix", iioDeviceMessage("add", "iio:device3x"), std::nullopt},
        {"entry of another kind", iioDeviceMessage("add", "iio_sysfs_trigger"), std::nullopt},
        {"DEVPATH ending in a slash", iioDeviceMessage("add", ""), std::nullopt},

        // Oversized.
        {"one byte over the largest size", oversized(kMaxUeventSize + 1), std::nullopt},
        {"far over the largest size", oversized(4 * kMaxUeventSize), std::nullopt},
    };
}

// Runs each row through parseUevent() and compares presence first, then the fields.
TEST(UeventParse, TableOfMessages)
{
    for (const Case& c : cases()) {
        // Adds the row's description to any failure below, since the line numbers are the same for
        // all rows.
        SCOPED_TRACE(c.what);
        const std::optional<DeviceEvent> event = parseUevent(c.message);
        // An ASSERT, because the code below dereferences both optionals. A mismatch here leaves
        // the test at once, so the rows after it are not run.
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        // Past the assertion both sides are empty together, so a skipped row has nothing more to
        // compare.
        if (!event)
            continue;
        EXPECT_EQ(event->kind, c.expected->kind);
        EXPECT_EQ(event->entry, c.expected->entry);
        EXPECT_EQ(event->type, c.expected->type);
        EXPECT_EQ(event->idx, c.expected->idx);
        // The parser sees only the message and no sysfs root, so it leaves the path empty. The
        // reader's tests expect the entry's path below their root in the events that receive()
        // returns.
        EXPECT_EQ(event->path, "");
    }
}

// Every prefix of a valid message is skipped: none of them is complete.
TEST(UeventParse, EveryTruncationIsSkipped)
{
    // The message has 192 bytes, so the loop tries the lengths 0 to 191. Some cuts fall right
    // after a NUL: the first 180 bytes are whole pieces that lack only SEQNUM. The last one, 191
    // bytes, lacks nothing but the final NUL.
    const std::string message = iioDeviceMessage("add", "iio:device3");
    // Makes sure the full message is accepted; otherwise the loop would pass for a message that is
    // skipped for some other reason.
    ASSERT_TRUE(parseUevent(message));
    for (std::size_t size = 0; size < message.size(); ++size)
        EXPECT_FALSE(parseUevent(std::string_view(message.data(), size))) << "first " << size << " bytes";
}

// Starts from an address that is accepted and then changes the length, the port and the family one
// at a time, so each rejection has a single cause.
TEST(UeventSender, OnlyNetlinkPortZero)
{
    sockaddr_storage address{};
    // Value-initialised, so nl_pid is 0, the port that netlink reserves for the kernel.
    sockaddr_nl netlink{};
    netlink.nl_family = AF_NETLINK;
    // The address is copied into the generic storage, not aliased through a cast. The storage is a
    // separate object, so each later change to the source struct needs another copy to take
    // effect.
    std::memcpy(&address, &netlink, sizeof netlink);
    EXPECT_TRUE(iio::isKernelSender(address, sizeof netlink));
    // The bytes still hold a valid kernel address here and in the next check; only the reported
    // length speaks against it.
    EXPECT_FALSE(iio::isKernelSender(address, 0)) << "no address";
    EXPECT_FALSE(iio::isKernelSender(address, sizeof netlink - 1)) << "short address";

    netlink.nl_pid = 4711;
    std::memcpy(&address, &netlink, sizeof netlink);
    EXPECT_FALSE(iio::isKernelSender(address, sizeof netlink)) << "a process's port";

    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    // Clears the storage, so no bytes of the netlink address with port 4711 remain.
    address = {};
    std::memcpy(&address, &local, sizeof local);
    // The length is kept at that of a netlink address and the bytes where nl_pid would lie are
    // zero, so AF_UNIX is the only reason left to refuse this sender.
    EXPECT_FALSE(iio::isKernelSender(address, sizeof netlink)) << "another family";
}

} // namespace
