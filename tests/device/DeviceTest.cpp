// SPDX-License-Identifier: MIT
#include <iio/Device.hpp>
#include <iio/Utils.hpp>

#include "support/FakeDir.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using iio::Channel;
using iio::Device;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::FakeDir;
using iio::test::TempTree;

// Drives Device through construction, lookup, a repeated findChannels and moves, mostly over a
// FakeDir whose names, order and contents the test sets. Construction reads the name, then for a
// DEVICE lists "*_*_*" once and groups the matches into channels; lookups afterwards work on that
// list in memory. Two means of observation recur: the fake's call log, reached through a raw
// pointer kept before ownership passes to the device, and a counter that the fake's destructor
// raises. Real directories are used for paths, indexes and removed files.
std::vector<std::string> channelNames(Device& device)
{
    std::vector<std::string> names;
    for (const Channel& channel : device.getChannels())
        names.push_back((channel.getDirection() == Channel::IN ? "in_" : "out_") +
                        channel.getType());
    return names;
}

// A FakeDir listing the given names in this order, with a "name" file.
std::unique_ptr<FakeDir> fakeDevice(std::vector<std::string> names, int* destroyed = nullptr,
                                    const std::string& name = "my-adc")
{
    // The fake's destructor raises *destroyed, so a counter passed here has to outlive the device
    // that ends up owning the fake. Null means that nobody counts.
    auto dir = std::make_unique<FakeDir>(std::move(names), destroyed);
    dir->with("name", name);
    return dir;
}

// Six of the eight names make four channels, since the first three all belong to in_voltage. The
// last two begin with neither in_ nor out_, and sampling_frequency has too few underscores even
// for the pattern "*_*_*".
const std::vector<std::string> kWorkedExample = {
    "in_voltage0_raw",         "in_voltage1_raw",           "in_voltage_scale",
    "in_accel_x_raw",          "out_altvoltage0_frequency", "in_voltage0-voltage1_raw",
    "current_timestamp_clock", "sampling_frequency"};

static_assert(sizeof(Device::DevType) == 4);
static_assert(Device::DEVICE == 0 && Device::TRIGGER == 1);
// A device owns its directory and its channels read through it, so two devices must not share one.
// Copying is ruled out at compile time.
static_assert(!std::is_copy_constructible_v<Device> && !std::is_copy_assignable_v<Device>);
// With moves that cannot throw, a std::vector<Device> can grow without the risk of failing halfway
// through the transfer.
static_assert(std::is_nothrow_move_constructible_v<Device> &&
              std::is_nothrow_move_assignable_v<Device>);

// ---------------------------------------------------------------------------
// Grouping

TEST(DeviceGrouping, WorkedExampleGivesFourChannelsInListingOrder)
{
    // release() passes ownership through the constructor that takes a plain pointer; the device
    // deletes the fake.
    Device device(fakeDevice(kWorkedExample).release(), Device::DEVICE, 0);
    EXPECT_EQ(channelNames(device),
              (std::vector<std::string>{"in_voltage", "in_accel", "out_altvoltage",
                                        "in_voltage0-voltage"}));
    std::vector<std::string> types;
    for (const Channel& channel : device.getChannels())
        types.push_back(channel.getType());
    // The type is the channel's name without its direction prefix. In voltage0-voltage only the
    // digits at the very end were dropped.
    EXPECT_EQ(types,
              (std::vector<std::string>{"voltage", "accel", "altvoltage", "voltage0-voltage"}));
    EXPECT_EQ(device.getChannels()[2].getDirection(), Channel::OUT);
}

TEST(DeviceGrouping, ListingOrderDecidesChannelOrder)
{
    struct Case {
        std::vector<std::string> listing;
        std::vector<std::string> channels;
    };
    // A channel takes the place of the first file that names it, and later files do not move it.
    // In the third case in_voltage_scale already puts in_voltage first, although out_voltage0_raw
    // comes before in_voltage0_raw.
    const Case cases[] = {
        {{"in_accel_x_raw", "in_voltage0_raw"}, {"in_accel", "in_voltage"}},
        {{"in_voltage0_raw", "in_accel_x_raw"}, {"in_voltage", "in_accel"}},
        {{"in_voltage_scale", "out_voltage0_raw", "in_voltage0_raw"},
         {"in_voltage", "out_voltage"}},
        {{"out_voltage0_raw", "in_voltage_scale", "out_voltage1_raw"},
         {"out_voltage", "in_voltage"}},
        {{"in_accel_z_raw", "in_anglvel_x_raw", "in_accel_x_raw", "in_anglvel_scale"},
         {"in_accel", "in_anglvel"}},
    };
    for (const Case& c : cases) {
        Device device(fakeDevice(c.listing).release(), Device::DEVICE, 0);
        EXPECT_EQ(channelNames(device), c.channels) << "first listed: " << c.listing.front();
    }
}

TEST(DeviceGrouping, SecondPieceRule)
{
    struct Case {
        std::string file;
        std::string channel;
    };
    // The second piece between underscores names the channel once its trailing digits are removed.
    // If that would leave nothing, as with 12, the piece stays as it is.
    const Case cases[] = {
        {"in_12_raw", "in_12"},                              // digits only: kept whole
        {"in_voltage12_raw", "in_voltage"},                  // the digits that end the piece go
        {"in_voltage0-voltage1_raw", "in_voltage0-voltage"}, // only those at the very end
        {"in_temp_input_x", "in_temp"},                      // further pieces ignored
        {"out_altvoltage0_frequency", "out_altvoltage"},
    };
    for (const Case& c : cases) {
        Device device(fakeDevice({c.file}).release(), Device::DEVICE, 0);
        EXPECT_EQ(channelNames(device), std::vector<std::string>{c.channel}) << c.file;
    }
}

TEST(DeviceGrouping, NoChannelFilesGivesEmptyListWithoutError)
{
    // The second listing holds near misses: wrong case (In_), a longer prefix (inn_, output_), no
    // prefix at all, and in_voltage, whose single underscore does not fit the pattern "*_*_*".
    const std::vector<std::string> listings[] = {
        {},
        {"sampling_frequency", "current_timestamp_clock", "buffer_enable_x", "In_voltage0_raw",
         "inn_voltage0_raw", "output_x_y", "in_voltage", "out_voltage"},
        // prefix followed by nothing but underscores: fewer than two pieces
        {"in___", "out__", "in____", "out___"},
    };
    for (const auto& listing : listings) {
        auto dir = fakeDevice(listing);
        FakeDir* fake = dir.get();
        Device device(dir.release(), Device::DEVICE, 0);
        EXPECT_TRUE(device.getChannels().empty()) << listing.size() << " names";
        // The name is read before the listing, and no further call follows: without a channel
        // there are no entries to look up.
        EXPECT_EQ(fake->calls, (std::vector<std::string>{"readValue name", "listFiles *_*_*"}));
    }
}

TEST(DeviceGrouping, UnderscoreOnlyNamesAreSkippedAmongRealChannels)
{
    Device device(fakeDevice({"in___", "in_voltage0_raw", "out__", "out_voltage0_raw"}).release(),
                  Device::DEVICE, 0);
    EXPECT_EQ(channelNames(device), (std::vector<std::string>{"in_voltage", "out_voltage"}));
}

TEST(DeviceGrouping, NameWithEmptyPieceBeforeTheLastGivesAChannelWithoutFiles)
{
    // out__x splits into out and x, so it names the channel out_x; no entry
    // begins with out_x, and the channel cannot be built.
    int destroyed = 0;
    expectError<std::logic_error>(
        [&] { Device(fakeDevice({"out__x"}, &destroyed).release(), Device::DEVICE, 0); },
        "No entries found for the channel out_x");
    // The device owned the directory before grouping began, so the failure in the constructor
    // still destroys it, and exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(DeviceGrouping, RealTreeFollowsTheOrderOfTheListing)
{
    TempTree tree;
    // Enough files that the directory's order is unlikely to be the order of
    // creation or the sorted one; the expectation follows the listing itself.
    const std::map<std::string, std::string> channelOf = {
        {"in_voltage0_raw", "in_voltage"},
        {"in_voltage1_raw", "in_voltage"},
        {"in_voltage_scale", "in_voltage"},
        {"in_accel_x_raw", "in_accel"},
        {"in_accel_y_raw", "in_accel"},
        {"out_altvoltage0_frequency", "out_altvoltage"},
        {"in_voltage0-voltage1_raw", "in_voltage0-voltage"},
        {"in_temp_input", "in_temp"},
        {"in_12_raw", "in_12"},
        {"out_voltage3_raw", "out_voltage"},
        {"in_anglvel_z_raw", "in_anglvel"},
        {"in_illuminance0_input", "in_illuminance"},
    };
    tree.file("dev/name", "my-adc\n")
        .file("dev/current_timestamp_clock", "realtime\n")
        .file("dev/sampling_frequency", "100\n");
    for (const auto& entry : channelOf)
        tree.file("dev/" + entry.first, "1\n");

    // Builds the expected order with the rule under test: walk the listing and note each channel
    // at its first file. This relies on an unchanged directory listing its entries in the same
    // order twice.
    std::vector<std::string> expected;
    for (const std::string& file : iio::getFileList(tree.path("dev"), "*_*_*")) {
        const auto it = channelOf.find(file);
        // Skips current_timestamp_clock, which fits the pattern but names no channel.
        if (it == channelOf.end())
            continue;
        if (std::find(expected.begin(), expected.end(), it->second) == expected.end())
            expected.push_back(it->second);
    }
    // The twelve channel files give nine channels: three share in_voltage and two share in_accel.
    // Checking the count first keeps an empty or partial listing from making the comparison below
    // pass for nothing.
    ASSERT_EQ(expected.size(), 9U);

    Device device(new iio::SysfsDir(tree.path("dev")), Device::DEVICE, 0);
    EXPECT_EQ(channelNames(device), expected);
}

// ---------------------------------------------------------------------------
// Triggers, lookup, name and index

TEST(DeviceTrigger, HasNoChannelsWhateverItsDirectoryHolds)
{
    // The listing would give four channels for a DEVICE, so an empty list here can only come from
    // the device type.
    auto dir = fakeDevice(kWorkedExample, nullptr, "trigger-a");
    FakeDir* fake = dir.get();
    Device trigger(dir.release(), Device::TRIGGER, 3);
    EXPECT_TRUE(trigger.getChannels().empty());
    EXPECT_EQ(trigger.getDevType(), Device::TRIGGER);
    EXPECT_EQ(trigger.getIdx(), 3U);
    EXPECT_EQ(trigger.getName(), "trigger-a");
    EXPECT_EQ(fake->calls, std::vector<std::string>{"readValue name"}); // not even listed
    // The lookup has no special case for triggers: it searches an empty list and fails with the
    // usual message.
    expectError<std::logic_error>([&] { trigger.getChannel("voltage"); },
                                  "No channel named voltage");
    EXPECT_FALSE(trigger.hasChannel("voltage"));
}

TEST(DeviceTrigger, RealTriggerDirectoryWithChannelFiles)
{
    TempTree tree;
    tree.file("trigger7/name", "sysfstrig7\n").file("trigger7/in_voltage0_raw", "5\n");
    // This constructor takes the index from the digits that end the path, here 7, and opens the
    // directory itself.
    Device trigger(tree.path("trigger7"), Device::TRIGGER);
    EXPECT_TRUE(trigger.getChannels().empty());
    EXPECT_EQ(trigger.getIdx(), 7U);
    EXPECT_EQ(trigger.getName(), "sysfstrig7");
}

TEST(DeviceLookup, ByTypeOnly)
{
    Device device(fakeDevice(kWorkedExample).release(), Device::DEVICE, 0);
    // Addresses are compared to show that the lookup returns the element of the device's own list,
    // not a copy.
    EXPECT_EQ(&device.getChannel("voltage"), &device.getChannels()[0]);
    EXPECT_EQ(&device.getChannel("accel"), &device.getChannels()[1]);
    EXPECT_EQ(&device.getChannel("altvoltage"), &device.getChannels()[2]);
    EXPECT_EQ(&device.getChannel("voltage0-voltage"), &device.getChannels()[3]);
    EXPECT_TRUE(device.hasChannel("voltage"));
    EXPECT_TRUE(device.hasChannel("voltage0-voltage"));

    // The type has to match in full. A direction prefix, other case, a trailing space, a shortened
    // type or an index, as in voltage0, all miss, and the message repeats the argument unchanged.
    for (const char* type :
         {"in_voltage", "out_altvoltage", "Voltage", "voltage ", "volt", "voltage0", "", "in"}) {
        expectError<std::logic_error>([&] { device.getChannel(type); },
                                      std::string("No channel named ") + type);
        EXPECT_FALSE(device.hasChannel(type)) << type;
    }
}

TEST(DeviceLookup, PresenceTestSwallowsEveryStandardException)
{
    // Declared before device and therefore destroyed after it, so the channel added below never
    // outlasts the directory it was built on.
    FakeDir other({"in_x_y"});
    Device device(fakeDevice({"in_voltage0_raw"}).release(), Device::DEVICE, 0);
    // A channel named just "in" has no type: asking for it throws
    // std::out_of_range, which the presence test swallows as well.
    device.getChannels().emplace_back(other, "in");
    // The search stops at in_voltage, the first element, and never asks the channel "in" for its
    // type. Looking for "x" goes past the first element and reaches it.
    EXPECT_TRUE(device.hasChannel("voltage"));
    EXPECT_THROW(device.getChannel("x"), std::out_of_range);
    EXPECT_FALSE(device.hasChannel("x"));
}

// With one type in both directions, the lookup by type alone returns whichever channel was listed
// first. A caller who needs a certain direction has to pass it.
TEST(DeviceLookup, FirstOfTwoDirectionsWins)
{
    Device outFirst(fakeDevice({"out_voltage0_raw", "in_voltage0_raw"}).release(), Device::DEVICE,
                    0);
    EXPECT_EQ(outFirst.getChannel("voltage").getDirection(), Channel::OUT);
    Device inFirst(fakeDevice({"in_voltage0_raw", "out_voltage0_raw"}).release(), Device::DEVICE,
                   0);
    EXPECT_EQ(inFirst.getChannel("voltage").getDirection(), Channel::IN);
}

// The number of calls is noted after construction and must not change, not even for a lookup that
// fails. Names and channels are kept in memory, so files added later stay unseen until
// findChannels runs again.
TEST(DeviceLookup, ReadsNothingAfterConstruction)
{
    auto dir = fakeDevice(kWorkedExample);
    FakeDir* fake = dir.get();
    Device device(dir.release(), Device::DEVICE, 0);
    const std::size_t callsAfterConstruction = fake->calls.size();
    device.getChannel("accel");
    device.hasChannel("missing");
    device.getName();
    device.getChannels();
    EXPECT_EQ(fake->calls.size(), callsAfterConstruction);
}

TEST(DeviceName, KeptAsRead)
{
    // Spaces and tabs around the name are kept, and an empty name is accepted. Code that compares
    // names has to expect them.
    for (const char* name : {"my-adc", "my-adc ", " my adc\t", ""}) {
        Device device(fakeDevice({}, nullptr, name).release(), Device::DEVICE, 0);
        EXPECT_EQ(device.getName(), name);
    }
    TempTree tree;
    // Only the first line counts, and only its newline is removed: the space before it stays.
    tree.file("iio:device2/name", "my-adc \nsecond line\n");
    Device device(tree.path("iio:device2"), Device::DEVICE);
    EXPECT_EQ(device.getName(), "my-adc ");
}

TEST(DeviceIndex, FromTheEndOfThePath)
{
    TempTree tree;
    // 2147483647 is the largest value of a 32-bit int and the highest index accepted here; the
    // next test goes one further.
    tree.file("iio:device12/name", "a\n")
        .file("trigger0/name", "b\n")
        .file("iio:device2147483647/name", "c\n");
    EXPECT_EQ(Device(tree.path("iio:device12"), Device::DEVICE).getIdx(), 12U);
    EXPECT_EQ(Device(tree.path("trigger0"), Device::TRIGGER).getIdx(), 0U);
    EXPECT_EQ(Device(tree.path("iio:device2147483647"), Device::DEVICE).getIdx(), 2147483647U);
    EXPECT_EQ(Device(tree.path("iio:device12"), Device::DEVICE).getDevType(), Device::DEVICE);
}

// Only digits at the very end of the path count. In "iio:device12/" the slash comes last, so the
// 12 is not found and the path is treated like one without a number.
TEST(DeviceIndex, TrailingSlashIsRejected)
{
    TempTree tree;
    tree.file("iio:device12/name", "a\n");
    expectError<std::invalid_argument>([&] { Device(tree.path("iio:device12/"), Device::DEVICE); },
                                       "Argument does not contain an index");
    expectError<std::invalid_argument>([&] { Device(tree.path("iio:device"), Device::DEVICE); },
                                       "Argument does not contain an index");
    // One more than the largest int. The digits are found, but std::stoi cannot hold the value and
    // throws std::out_of_range, so the exception type differs from that of a missing index.
    tree.file("iio:device2147483648/name", "a\n");
    expectError<std::out_of_range>(
        [&] { Device(tree.path("iio:device2147483648"), Device::DEVICE); }, "stoi");
}

TEST(DeviceIndex, RejectedPathLeavesNothingAllocated)
{
    TempTree tree;
    // Longer than any short-string buffer, so that a leaked SysfsDir would
    // also leak its path.
    const std::string path = tree.path("a-rather-long-directory-name/iio:device12/");
    constexpr int kRuns = 2000;
    // uordblks is the number of bytes currently allocated through malloc, so the difference across
    // the loop shows what the failed constructions left behind.
    const auto before = ::mallinfo2().uordblks;
    for (int i = 0; i < kRuns; ++i) {
        try {
            // Only the expected exception is caught; any other ends the test as a failure.
            Device device(path, Device::DEVICE);
        } catch (const std::invalid_argument&) {
        }
    }
    const auto after = ::mallinfo2().uordblks;
    // The counters are unsigned, so a plain subtraction would wrap to a huge number if memory in
    // use had shrunk.
    const std::size_t grown = after > before ? after - before : 0;
    // One lost SysfsDir per run would add at least 2000 times its size. The limit is a quarter of
    // that, 500 objects, which leaves room for unrelated allocations and still exposes a leak.
    EXPECT_LT(grown, kRuns * sizeof(iio::SysfsDir) / 4) << "bytes still allocated";
}

// ---------------------------------------------------------------------------
// Misuse

TEST(DeviceMisuse, NullDirectory)
{
    // Null is refused at the start with a message of its own, by the constructor taking a plain
    // pointer and by the one taking a unique_ptr, and for both device types.
    expectError<std::invalid_argument>(
        [] { Device(static_cast<iio::SysfsDir*>(nullptr), Device::DEVICE, 0); },
        "No directory given for the device");
    expectError<std::invalid_argument>(
        [] { Device(std::unique_ptr<iio::SysfsDir>(), Device::TRIGGER, 0); },
        "No directory given for the device");
}

// findChannels needs the directory, which went to target with the move. The source has to report
// this instead of using a null pointer, and the failed call must not disturb target.
TEST(DeviceMisuse, FindChannelsOnMovedFromDevice)
{
    Device source(fakeDevice({"in_voltage0_raw"}).release(), Device::DEVICE, 0);
    Device target(std::move(source));
    expectError<std::logic_error>([&] { source.findChannels(); }, "Device has no directory");
    EXPECT_EQ(channelNames(target), std::vector<std::string>{"in_voltage"});
}

TEST(DeviceGrouping, FindChannelsAgainRebuildsFromTheDirectoryAsItIsThen)
{
    auto dir = fakeDevice({"in_voltage0_raw", "in_accel_x_raw"});
    FakeDir* fake = dir.get();
    Device device(dir.release(), Device::DEVICE, 0);
    // Nothing has changed in the directory, so a second run has to give the same two channels.
    // Appending to the old list would show each of them twice.
    device.findChannels();
    EXPECT_EQ(channelNames(device), (std::vector<std::string>{"in_voltage", "in_accel"}));

    // New files: a new channel and a higher index; each channel once.
    fake->with("in_temp_input", "21").with("in_voltage3_raw", "1");
    device.findChannels();
    EXPECT_EQ(channelNames(device),
              (std::vector<std::string>{"in_voltage", "in_accel", "in_temp"}));
    // in_voltage existed before, yet its highest index is now 3: channels already known are built
    // anew, not just the missing ones added.
    EXPECT_EQ(device.getChannel("voltage").getMaxIndex(), 3);

    // A channel that cannot be built fails the run and leaves the list alone.
    fake->with("out__x", "1"); // names the channel out_x, which has no entry
    expectError<std::logic_error>([&] { device.findChannels(); },
                                  "No entries found for the channel out_x");
    // The three channels from the last successful run are still there. The old list may therefore
    // be replaced only once every new channel has been built.
    EXPECT_EQ(channelNames(device),
              (std::vector<std::string>{"in_voltage", "in_accel", "in_temp"}));
}

// The opposite case: files disappear. Without in_voltage5_raw the highest voltage index falls from
// 5 to 0, and without its only file the accel channel goes away.
TEST(DeviceGrouping, FindChannelsAgainSeesRemovedFiles)
{
    TempTree tree;
    tree.entry("iio:device0", "adc")
        .attr("iio:device0", "in_voltage0_raw", "1\n")
        .attr("iio:device0", "in_voltage5_raw", "1\n")
        .attr("iio:device0", "in_accel_x_raw", "2\n");
    Device device(tree.entryPath("iio:device0"), Device::DEVICE);
    EXPECT_EQ(device.getChannel("voltage").getMaxIndex(), 5);
    // A failed unlink stops the test here, because the checks below mean nothing while the files
    // still exist.
    ASSERT_EQ(::unlink((tree.entryPath("iio:device0") + "/in_accel_x_raw").c_str()), 0);
    ASSERT_EQ(::unlink((tree.entryPath("iio:device0") + "/in_voltage5_raw").c_str()), 0);
    device.findChannels();
    EXPECT_EQ(channelNames(device), std::vector<std::string>{"in_voltage"});
    EXPECT_EQ(device.getChannel("voltage").getMaxIndex(), 0);
}

// ---------------------------------------------------------------------------
// Moves and ownership

TEST(DeviceMove, MovedDeviceKeepsWorkingChannels)
{
    int destroyed = 0;
    auto dir = fakeDevice({}, &destroyed);
    dir->with("in_voltage0_raw", "42").with("in_voltage_scale", "0.25");
    FakeDir* fake = dir.get();
    Device source(dir.release(), Device::DEVICE, 4);
    // Remembers where the channel lies in memory, to be compared after the move.
    Channel* before = &source.getChannel("voltage");

    Device moved(std::move(source));
    EXPECT_EQ(moved.getName(), "my-adc");
    EXPECT_EQ(moved.getIdx(), 4U);
    EXPECT_EQ(moved.getDevType(), Device::DEVICE);
    Channel& channel = moved.getChannel("voltage");
    EXPECT_EQ(&channel, before); // the vector's buffer itself was handed over
    fake->calls.clear();
    // Index 0 reads in_voltage0_raw, while -1 on the next line leaves the index out and reads
    // in_voltage_scale. The log shows that both still go through the original directory.
    EXPECT_EQ(channel.get<int>(0, "raw"), 42);
    EXPECT_DOUBLE_EQ(channel.get<double>(-1, "scale"), 0.25);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"readValue in_voltage0_raw",
                                                     "readValue in_voltage_scale"}));

    // Starts with another type and index and with a directory of its own, so that anything the
    // assignment failed to take over would show.
    Device assigned(fakeDevice({}).release(), Device::TRIGGER, 9);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.getIdx(), 4U);
    fake->calls.clear();
    EXPECT_EQ(assigned.getChannel("voltage").get<int>(0, "raw"), 42);
    EXPECT_EQ(fake->calls, std::vector<std::string>{"readValue in_voltage0_raw"});
    // Neither the move construction nor the assignment may destroy the directory, since the
    // channels still read through it.
    EXPECT_EQ(destroyed, 0);
}

TEST(DeviceMove, GrowingVectorKeepsWorkingChannels)
{
    constexpr int kDevices = 12;
    // Sized once and never resized, because each fake keeps a pointer to its own element.
    std::vector<int> destroyed(kDevices, 0);
    // These pointers stay valid while the vector of devices grows: a move passes on ownership of a
    // fake, but the fake itself stays where it is.
    std::vector<FakeDir*> fakes;
    {
        std::vector<Device> devices;
        // Starts with little room, so that adding twelve devices forces the vector to move the
        // ones it already holds.
        devices.reserve(1);
        const auto firstCapacity = devices.capacity();
        for (int i = 0; i < kDevices; ++i) {
            auto dir =
                fakeDevice({}, &destroyed[static_cast<std::size_t>(i)], "dev" + std::to_string(i));
            dir->with("in_voltage0_raw", std::to_string(100 + i));
            fakes.push_back(dir.get());
            devices.emplace_back(dir.release(), Device::DEVICE, static_cast<unsigned int>(i));
        }
        // Confirms that the vector really did reallocate; without that, the checks below would
        // prove nothing about moves.
        ASSERT_GT(devices.capacity(), firstCapacity);
        for (int i = 0; i < kDevices; ++i) {
            Device& device = devices[static_cast<std::size_t>(i)];
            EXPECT_EQ(device.getName(), "dev" + std::to_string(i));
            FakeDir* fake = fakes[static_cast<std::size_t>(i)];
            fake->calls.clear();
            // Every fake holds its own value, 100 to 111, so a channel that reads through another
            // device's directory is noticed.
            EXPECT_EQ(device.getChannel("voltage").get<int>(0, "raw"), 100 + i);
            EXPECT_EQ(fake->calls, std::vector<std::string>{"readValue in_voltage0_raw"});
        }
        for (int count : destroyed)
            EXPECT_EQ(count, 0);
    }
    // The vector is gone by now. Each directory has been destroyed once, neither leaked nor
    // deleted again by a device it was moved out of.
    for (int count : destroyed)
        EXPECT_EQ(count, 1);
}

TEST(DeviceOwnership, DirectoryDestroyedExactlyOnce)
{
    int destroyed = 0;
    {
        Device device(fakeDevice({"in_voltage0_raw"}, &destroyed).release(), Device::DEVICE, 0);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    {
        // Three devices go out of scope here, but only the last still holds the directory. The two
        // moved-from ones must have nothing left to delete.
        Device device(fakeDevice({"in_voltage0_raw"}, &destroyed), Device::DEVICE, 0);
        Device moved(std::move(device));
        Device assigned(std::move(moved));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    int replaced = 0;
    destroyed = 0;
    {
        Device keeper(fakeDevice({}, &replaced), Device::DEVICE, 0);
        Device source(fakeDevice({}, &destroyed), Device::DEVICE, 1);
        keeper = std::move(source);
        // The assignment destroys the directory it replaces at once, not when keeper ends, so
        // pointers to the old one are invalid from here on.
        EXPECT_EQ(replaced, 1); // the directory given up by the assignment
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(destroyed, 1);
}

// Lists the device's files, but has no entries for any channel.
class NoChannelEntriesDir : public FakeDir {
public:
    using FakeDir::FakeDir;
    std::vector<std::string> listFiles(const std::string& pattern) override
    {
        // This pattern is the device's own listing. Every other one, such as the listing a channel
        // makes to find its entries, comes back empty, so building a channel fails.
        if (pattern == "*_*_*")
            return FakeDir::listFiles(pattern);
        return {};
    }
};

TEST(DeviceOwnership, CallersDirectoryDestroyedOnceWhenConstructorThrows)
{
    // Both constructors take over the directory, so each must destroy it when it throws. The
    // caller has no way to do that safely afterwards.
    for (const bool viaUniquePtr : {false, true}) {
        SCOPED_TRACE(viaUniquePtr ? "unique_ptr constructor" : "pointer constructor");
        auto build = [viaUniquePtr](iio::SysfsDir* dir) {
            if (viaUniquePtr)
                Device(std::unique_ptr<iio::SysfsDir>(dir), Device::DEVICE, 0);
            else
                Device(dir, Device::DEVICE, 0);
        };

        int destroyed = 0;
        // The name cannot be read.
        expectSystemError([&] { build(new FakeDir({"in_voltage0_raw"}, &destroyed)); },
                          "Unable to open file: /fake/name", ENOENT);
        // The device fails at its first step, reading the name, and must already own the directory
        // by then. A count of 0 would be a leak, 2 a double deletion.
        EXPECT_EQ(destroyed, 1);

        // The second channel cannot be built, after the first one was.
        destroyed = 0;
        auto* dir = new NoChannelEntriesDir({"in_voltage0_raw", "in_accel_x_raw"}, &destroyed);
        dir->with("name", "my-adc");
        expectError<std::logic_error>([&] { build(dir); },
                                      "No entries found for the channel in_voltage");
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(DeviceOwnership, PathConstructorFailures)
{
    TempTree tree;
    // iio:device0 exists without a name file, and iio:device5 does not exist at all. Both fail
    // alike when the name is opened, with ENOENT and the full path, so the message does not tell
    // the two apart.
    tree.dir("iio:device0")
        .file("iio:device1/name", "x\n")
        .file("iio:device1/in_voltage0_raw", "1\n");
    expectSystemError([&] { Device(tree.path("iio:device0"), Device::DEVICE); },
                      "Unable to open file: " + tree.path("iio:device0") + "/name", ENOENT);
    expectSystemError([&] { Device(tree.path("iio:device5"), Device::DEVICE); },
                      "Unable to open file: " + tree.path("iio:device5") + "/name", ENOENT);
    // The same constructor succeeds once the name can be read, and the channel it builds reads the
    // real file.
    Device device(tree.path("iio:device1"), Device::DEVICE);
    EXPECT_EQ(device.getChannel("voltage").get<int>(0, "raw"), 1);
}

} // namespace
