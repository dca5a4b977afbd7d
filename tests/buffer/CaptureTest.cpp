// SPDX-License-Identifier: MIT
#include <iio/Capture.hpp>

#include "buffer/BufferTree.hpp"
#include "support/SystemErrors.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using iio::Buffer;
using iio::Capture;
using iio::test::BufferTree;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::inaScans;

// Ending a capture switches the buffer off and writes the element flags back. Two copies would
// both do so for one device, so that duty can be handed over by a move but not duplicated.
static_assert(!std::is_copy_constructible_v<Capture> && !std::is_copy_assignable_v<Capture>);
static_assert(std::is_nothrow_move_constructible_v<Capture> && std::is_nothrow_move_assignable_v<Capture>);

// Listed in neither index order nor scan order, so a layout that kept the order given would fail
// the column checks below. Together they take 2 + 2 + 4 padding + 8 = 16 bytes, the scan that
// inaScans() builds.
const std::vector<std::string> kInaElements = {"current3", "timestamp", "voltage1"};

// The enabled flags of the five elements, in index order.
std::string flags(const BufferTree& fixture)
{
    // Reading 01011 means voltage1, current3 and timestamp are on, voltage0 and power2 off. Taking
    // the first character makes a flag read the same with the fixture's newline or without it, so
    // this string shows a flag's state but not whether it was rewritten.
    std::string all;
    for (const char* name : {"voltage0", "voltage1", "power2", "current3", "timestamp"})
        all += fixture.enabled(name).substr(0, 1);
    return all;
}

TEST(Capture, EnablesExactlyTheChosenElementsAndRestoresThemAfterwards)
{
    BufferTree fixture;
    fixture.element("voltage0", "_en", "1\n"); // left on by someone: switched off for the capture
    fixture.element("timestamp", "_en", "1\n");
    Capture::Options options;
    options.length = 256;
    options.watermark = 4;
    options.trigger = "ads1015-dev0";
    options.node = fixture.recording(inaScans(1));
    {
        Capture capture(Buffer(fixture.device), kInaElements, options);
        // voltage0 was on but not chosen, so it is off now; timestamp was on already and stays on.
        EXPECT_EQ(flags(fixture), "01011");
        EXPECT_EQ(fixture.controlValue("enable"), "1");
        EXPECT_EQ(fixture.controlValue("length"), "256");
        EXPECT_EQ(fixture.controlValue("watermark"), "4");
        EXPECT_EQ(fixture.read("trigger/current_trigger"), "ads1015-dev0");
        EXPECT_EQ(capture.getNodePath(), options.node);
        EXPECT_EQ(capture.getScanSize(), 16U);
        EXPECT_EQ(capture.getLayout().getColumnNames(),
                  (std::vector<std::string>{"voltage1", "current3", "timestamp"}));
        EXPECT_TRUE(capture.isActive());
    }
    // The end of the block has destroyed the capture. The missing newline shows that this 0 was
    // written by it, since the fixture starts with a 0 and a newline.
    EXPECT_EQ(fixture.controlValue("enable"), "0");
    EXPECT_EQ(flags(fixture), "10001"); // as found
    EXPECT_EQ(fixture.controlValue("length"), "256"); // settings stay
}

TEST(Capture, LeavesLengthWatermarkAndTriggerAloneUnlessAsked)
{
    BufferTree fixture;
    // The newline serves as a marker: the test above shows that a capture writes its settings
    // without one, so finding it again below means the file was left alone.
    fixture.file("trigger/current_trigger", "other\n");
    Capture::Options options;
    options.node = fixture.recording(inaScans(1));
    Capture capture(Buffer(fixture.device), {"voltage0"}, options);
    EXPECT_EQ(fixture.controlValue("length"), "128\n");
    EXPECT_EQ(fixture.controlValue("watermark"), "1\n");
    EXPECT_EQ(fixture.read("trigger/current_trigger"), "other\n");
    // A single 16-bit element needs no padding, so a scan is 2 bytes although the recording was
    // made of 16-byte scans.
    EXPECT_EQ(capture.getScanSize(), 2U);
}

TEST(Capture, RestoresWhenTheStartFailsHalfWay)
{
    struct Case {
        const char* what;
        // Runs on a fresh fixture before the capture is built, so that one step of the start fails
        // and the cases do not affect each other.
        std::function<void(BufferTree&)> breakIt;
        std::string file; // below the device directory
        int code;
    };
    const Case cases[] = {
        {"no trigger directory",
         [](BufferTree& f) { std::filesystem::remove_all(f.tree.path("bus/iio/devices/iio:device3/trigger")); },
         "trigger/current_trigger", ENOENT},
        {"enable refuses",
         [](BufferTree& f) {
             // A directory in place of the file makes opening it for writing fail with EISDIR,
             // even for root, whom a missing write permission would not stop. The file has to go
             // first, because a directory cannot be created over it.
             std::filesystem::remove(f.tree.path("bus/iio/devices/iio:device3/buffer0/enable"));
             f.tree.dir("bus/iio/devices/iio:device3/buffer0/enable");
         },
         "buffer0/enable", EISDIR},
        {"length refuses",
         [](BufferTree& f) {
             std::filesystem::remove(f.tree.path("bus/iio/devices/iio:device3/buffer0/length"));
             f.tree.dir("bus/iio/devices/iio:device3/buffer0/length");
         },
         "buffer0/length", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferTree fixture;
        // One flag on beforehand tells restoring from mere clearing: an undo that switched
        // everything off would leave 00000 instead of 10000.
        fixture.element("voltage0", "_en", "1\n");
        c.breakIt(fixture);
        Capture::Options options;
        options.length = 64;
        options.trigger = "ads1015-dev0";
        options.node = fixture.recording(inaScans(1));
        // The constructor itself throws, so the caller never holds a capture that could be
        // stopped. The flags must be back before the exception gets out.
        expectSystemError([&] { Capture(Buffer(fixture.device), kInaElements, options); },
                          "Unable to open file: " + fixture.device + "/" + c.file, c.code);
        EXPECT_EQ(flags(fixture), "10000");
        // In the enable case that path is a directory now and has no content to compare.
        if (c.file != "buffer0/enable") {
            EXPECT_EQ(fixture.controlValue("enable"), "0\n"); // never enabled
        }
    }
}

TEST(Capture, ChangesNothingWhenAnElementOrTheNodeIsMissing)
{
    BufferTree fixture;
    fixture.element("voltage0", "_en", "1\n");
    Capture::Options options;
    options.node = fixture.recording(inaScans(1));
    // A valid name comes before the unknown one: voltage1 must not stay switched on when voltage7
    // is refused.
    expectError<std::invalid_argument>([&] { Capture(Buffer(fixture.device), {"voltage1", "voltage7"}, options); },
                                       "No scan element named voltage7");
    expectError<std::invalid_argument>([&] { Capture(Buffer(fixture.device), {}, options); },
                                       "No scan elements chosen");
    options.node = fixture.tree.path("no-such-node");
    expectSystemError([&] { Capture(Buffer(fixture.device), kInaElements, options); },
                      "Unable to open file: " + options.node, ENOENT);
    // This would also hold after a change that was undone; the newline still present in enable,
    // checked next, is the stricter sign.
    EXPECT_EQ(flags(fixture), "10000");
    EXPECT_EQ(fixture.controlValue("enable"), "0\n"); // never written
}

TEST(Capture, ReadsARecordingInBlocksOfWholeScans)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = fixture.recording(inaScans(10));
    Capture capture(Buffer(fixture.device), kInaElements, options);
    std::vector<std::uint8_t> block(4 * capture.getScanSize());
    std::vector<std::int64_t> currents;
    std::vector<std::int64_t> timestamps;
    std::vector<std::size_t> counts;
    for (;;) {
        // Room for four scans of 16 bytes. Ten recorded scans therefore arrive as 4, 4 and 2, and
        // the 0 that follows marks the end; it is counted before the loop is left.
        const std::size_t n = capture.read(block.data(), 4, 1000);
        counts.push_back(n);
        if (n == 0)
            break;
        std::vector<std::int64_t> values(n);
        // Field numbers follow the scan indices, not kInaElements: 0 is voltage1, 1 is current3, 2
        // is the timestamp.
        capture.getLayout().extract(1, block.data(), n, values.data());
        currents.insert(currents.end(), values.begin(), values.end());
        capture.getLayout().extract(2, block.data(), n, values.data());
        timestamps.insert(timestamps.end(), values.begin(), values.end());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 4, 2, 0}));
    EXPECT_EQ(currents, (std::vector<std::int64_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(timestamps.front(), 1000);
    EXPECT_EQ(timestamps.back(), 10000);
    EXPECT_EQ(capture.read(block.data(), 4, 0), 0U); // stays at the end
    EXPECT_EQ(capture.read(block.data(), 0, 0), 0U);
}

TEST(Capture, ReturnsAllScansThereInOneRead)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = fixture.recording(inaScans(1000));
    Capture capture(Buffer(fixture.device), kInaElements, options);
    // Asks for more than there is: the result is cut to the 1000 scans present, not filled up to
    // 5000.
    const std::vector<std::uint8_t> scans = capture.read(5000, 1000);
    EXPECT_EQ(scans.size(), 1000U * 16U);
    // 0x1234 is 4660, and the last current is 100 + 999 = 1099. Both scales are exact in binary,
    // so comparing doubles for equality holds.
    EXPECT_EQ(capture.getLayout().extractScaled(0, scans).front(), 4660 * 1.25);
    EXPECT_EQ(capture.getLayout().extractScaled(1, scans).back(), 1099 * 0.25);
}

// A FIFO below the fixture's tree.
std::string makeFifo(BufferTree& fixture)
{
    const std::string path = fixture.tree.path("scans.fifo");
    // Throws because the ASSERT macros need a function that returns void.
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
    return path;
}

// Writes @p bytes to the FIFO in pieces of @p piece bytes with pauses, then
// closes it.
std::thread feed(const std::string& fifo, std::vector<std::uint8_t> bytes, std::size_t piece)
{
    return std::thread([fifo, bytes = std::move(bytes), piece] {
        // This open blocks until the FIFO has a reader, so the capture must exist before the
        // thread is joined, or the join would hang.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += piece) {
            // The last piece may be shorter: 112 bytes in pieces of 5 make 22 full pieces and one
            // of 2.
            const std::size_t n = std::min(piece, bytes.size() - at);
            if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Closing the last writing end is what tells the reader that the data is over; while it
        // stays open, a reader can only wait.
        if (fd >= 0)
            ::close(fd);
    });
}

TEST(Capture, JoinsScansThatAFifoDeliversInPieces)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = makeFifo(fixture);
    // No writer exists yet, so the capture's own open must not wait for one.
    Capture capture(Buffer(fixture.device), kInaElements, options);
    std::thread writer = feed(options.node, inaScans(7), 5);
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> block(3 * 16);
    try {
        // A read may return fewer than three scans, so just n * 16 bytes of the block are new. The
        // pieces of 5 bytes never line up with a 16-byte scan until the last one.
        while (const std::size_t n = capture.read(block.data(), 3, 5000))
            all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * 16));
    } catch (...) {
        // Destroying a thread that was not joined ends the program, which would hide the exception
        // on its way out.
        writer.join();
        throw;
    }
    writer.join();
    EXPECT_EQ(all, inaScans(7));
}

TEST(Capture, ReportsARecordingThatEndsWithinAScan)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = makeFifo(fixture);
    Capture capture(Buffer(fixture.device), kInaElements, options);
    std::vector<std::uint8_t> bytes = inaScans(2);
    // 24 bytes are one whole scan and 8 bytes of the second.
    bytes.resize(24);
    std::thread writer = feed(options.node, bytes, 24);
    std::vector<std::uint8_t> block(4 * 16);
    std::size_t first = 0;
    try {
        // The whole scan is delivered first; the leftover 8 bytes become an error at the next
        // read, when the end is reached.
        first = capture.read(block.data(), 4, 5000);
        expectError<std::runtime_error>([&] { capture.read(block.data(), 4, 5000); },
                                        "Incomplete scan at the end of: " + options.node);
    } catch (...) {
        writer.join();
        throw;
    }
    writer.join();
    EXPECT_EQ(first, 1U);
}

TEST(Capture, TimesOutWhenNoScanComes)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = makeFifo(fixture);
    Capture capture(Buffer(fixture.device), kInaElements, options);
    // A writer that stays and writes nothing yet.
    const int writer = ::open(options.node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // Opened with O_NONBLOCK, a FIFO without a reader refuses a writer with ENXIO, so the capture
    // has to be built before this.
    ASSERT_GE(writer, 0);
    std::vector<std::uint8_t> block(16);
    EXPECT_FALSE(capture.wait(0));
    expectSystemError([&] { capture.read(block.data(), 1, 30); }, "Timed out waiting for scans: " + options.node,
                      ETIMEDOUT);
    // Half a scan is not a scan: still a timeout, and the half is kept.
    const std::vector<std::uint8_t> scans = inaScans(1);
    ASSERT_EQ(::write(writer, scans.data(), 8), 8);
    expectSystemError([&] { capture.read(block.data(), 1, 30); }, "Timed out waiting for scans: " + options.node,
                      ETIMEDOUT);
    ASSERT_EQ(::write(writer, scans.data() + 8, 8), 8);
    EXPECT_TRUE(capture.wait(1000));
    EXPECT_EQ(capture.read(block.data(), 1, 1000), 1U);
    // Both halves are there in order, so the read that timed out neither dropped nor repeated the
    // first 8 bytes.
    EXPECT_EQ(block, scans);
    ::close(writer);
}

TEST(Capture, StoppedAndMovedFromCapturesThrow)
{
    BufferTree fixture;
    Capture::Options options;
    options.node = fixture.recording(inaScans(2));
    Capture first(Buffer(fixture.device), {"voltage0"}, options);
    Capture second(std::move(first));
    EXPECT_FALSE(first.isActive()); // NOLINT(bugprone-use-after-move)
    std::vector<std::uint8_t> block(16);
    // A stopped capture throws rather than returning 0, which would look like the end of a
    // recording.
    expectError<std::logic_error>([&] { first.read(block.data(), 1, 0); }, "Capture is stopped");
    EXPECT_NO_THROW(first.stop());
    EXPECT_EQ(flags(fixture), "10000"); // the moved-from one restored nothing
    EXPECT_EQ(second.read(block.data(), 1, 0), 1U);

    second.stop();
    EXPECT_EQ(flags(fixture), "00000");
    EXPECT_EQ(fixture.controlValue("enable"), "0");
    EXPECT_FALSE(second.isActive());
    expectError<std::logic_error>([&] { second.wait(0); }, "Capture is stopped");
    expectError<std::logic_error>([&] { second.read(1, 0); }, "Capture is stopped");
    EXPECT_NO_THROW(second.stop());
}

TEST(Capture, MoveAssignmentStopsTheTargetFirst)
{
    BufferTree one;
    BufferTree two;
    Capture::Options onesNode;
    onesNode.node = one.recording(inaScans(1));
    Capture::Options twosNode;
    twosNode.node = two.recording(inaScans(1));
    Capture target(Buffer(one.device), {"voltage0"}, onesNode);
    Capture source(Buffer(two.device), {"voltage1"}, twosNode);
    // Two separate devices show which one is acted on. If the target just took over the new state,
    // the first device would stay enabled with nobody left to switch it off.
    target = std::move(source);
    EXPECT_EQ(flags(one), "00000");
    EXPECT_EQ(one.controlValue("enable"), "0");
    EXPECT_EQ(flags(two), "01000");
    EXPECT_EQ(target.getNodePath(), twosNode.node);
    // The duty to restore came along with the move: stopping the target now acts on the second
    // device.
    target.stop();
    EXPECT_EQ(flags(two), "00000");
    EXPECT_EQ(two.controlValue("enable"), "0");
}

TEST(Capture, ReplaysARecordingWithoutTouchingSysfs)
{
    BufferTree fixture;
    std::vector<iio::ScanElement> elements = Buffer(fixture.device).getElements();
    // The later position goes first; after removing voltage0, position 2 would be current3.
    elements.erase(elements.begin() + 2); // power2
    elements.erase(elements.begin());     // voltage0
    const std::string node = fixture.recording(inaScans(3));
    Capture replay(iio::ScanLayout(elements), node);
    const std::vector<std::uint8_t> scans = replay.read(10, 0);
    EXPECT_EQ(replay.getLayout().extract(1, scans), (std::vector<std::int64_t>{100, 101, 102}));
    EXPECT_EQ(flags(fixture), "00000");
    // The newline is still there, so the replay wrote nothing to enable, not even the same value.
    EXPECT_EQ(fixture.controlValue("enable"), "0\n");
    // An empty layout is valid by itself with a scan size of 0, but bytes cannot be divided into
    // scans of that size, so the capture refuses it.
    expectError<std::invalid_argument>([&] { Capture(iio::ScanLayout({}), node); }, "No scan elements chosen");
    expectSystemError([&] { Capture(iio::ScanLayout(elements), node + ".missing"); },
                      "Unable to open file: " + node + ".missing", ENOENT);
}

} // namespace
