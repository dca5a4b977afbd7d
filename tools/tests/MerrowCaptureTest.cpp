// SPDX-License-Identifier: MIT
// merrow-capture run as a separate process on a device tree whose node is a
// recording: the three formats, scaled values, restoring the elements, and
// its errors and exit status.
#include "RunTool.hpp"
#include "buffer/BufferTree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using iio::test::BufferTree;
using iio::test::inaScans;
using merrow::tooltest::Result;

// The arguments shared by most tests: a device and three of its five scan elements. What varies is
// appended through with().
const std::vector<std::string> kIna = {"--device", "ina226", "--channels", "voltage1,current3,timestamp"};

// Points the tool at the fixture's tree and, with --dev, at a node of the test's choice, so the
// scans come from a recorded file or a FIFO instead of a device node.
Result capture(BufferTree& fixture, const std::string& node, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--root", fixture.tree.root(), "--dev", node});
    return merrow::tooltest::runTool(MERROW_CAPTURE, args);
}

// Both the list and the result are copies, so the shared kIna stays as it is.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Sums up which elements are enabled as one digit for each name, in the order of the list below.
// Only the first character of a flag is taken, which drops a newline. "01000" means that voltage1
// alone is on.
std::string flags(const BufferTree& fixture)
{
    std::string all;
    for (const char* name : {"voltage0", "voltage1", "power2", "current3", "timestamp"})
        all += fixture.enabled(name).substr(0, 1);
    return all;
}

TEST(MerrowCapture, PrintsCsvRowsAndRestoresTheBuffer)
{
    BufferTree fixture;
    // voltage0 is on before the capture but is not among the channels asked for. It has to be off
    // during the capture, or the rows would not fit the header, and on again afterwards, which
    // gives the flags "10000".
    fixture.element("voltage0", "_en", "1\n");
    // Five scans are recorded and three are asked for, so the capture must stop at the count and
    // not at the end of the recording.
    const std::string node = fixture.recording(inaScans(5));
    const Result result = capture(fixture, node, with(kIna, {"--samples", "3"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "voltage1,current3,timestamp\n4660,100,1000\n4660,101,2000\n4660,102,3000\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(flags(fixture), "10000");
    EXPECT_EQ(fixture.controlValue("enable"), "0");

    // The same by entry, with the buffer's settings.
    const Result byEntry = capture(fixture, node,
                                   {"--device=iio:device3", "--channels=timestamp,current3,voltage1", "--samples=1",
                                    "--buffer-length", "512", "--watermark", "8", "--trigger", "trig0"});
    EXPECT_EQ(byEntry.status, 0) << byEntry.err;
    EXPECT_EQ(byEntry.out, "voltage1,current3,timestamp\n4660,100,1000\n"); // index order
    // Unlike the element flags, the length, watermark and trigger given on the command line are
    // still in the files after the capture.
    EXPECT_EQ(fixture.controlValue("length"), "512");
    EXPECT_EQ(fixture.controlValue("watermark"), "8");
    EXPECT_EQ(fixture.read("trigger/current_trigger"), "trig0");
}

TEST(MerrowCapture, ScaledValuesUseEachChannelsScaleAndOffset)
{
    BufferTree fixture;
    // The recording counts current3 up from 100, so this offset makes the first value 0 and the
    // second a single step of the scale.
    fixture.file("in_current3_offset", "-100\n");
    const Result result = capture(fixture, fixture.recording(inaScans(2)), with(kIna, {"--samples", "2", "--scaled"}));
    EXPECT_EQ(result.status, 0) << result.err;
    // (4660 + 0) * 1.25, (100 - 100) * 0.25 and (101 - 100) * 0.25, the timestamp as it is.
    EXPECT_EQ(result.out, "voltage1,current3,timestamp\n5825,0,1000\n5825,0.25,2000\n");
}

TEST(MerrowCapture, PrintsOneJsonDocument)
{
    BufferTree fixture;
    const Result result =
        capture(fixture, fixture.recording(inaScans(3)), with(kIna, {"--samples", "3", "--format", "json"}));
    // An ASSERT ends the test here when the tool failed, as parsing text that is not JSON would
    // throw.
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["device"], "ina226");
    EXPECT_EQ(document["node"], fixture.tree.path("scans.bin"));
    EXPECT_EQ(document["scaled"], false);
    EXPECT_EQ(document["columns"], nlohmann::json({"voltage1", "current3", "timestamp"}));
    // The values are compared as JSON numbers, so a scan printed with strings would not be equal.
    EXPECT_EQ(document["scans"], nlohmann::json({{4660, 100, 1000}, {4660, 101, 2000}, {4660, 102, 3000}}));
}

TEST(MerrowCapture, RawOutputIsTheScansAsRead)
{
    BufferTree fixture;
    const std::vector<std::uint8_t> scans = inaScans(10);
    const Result result = capture(fixture, fixture.recording(scans), with(kIna, {"--samples", "7", "--format", "raw"}));
    EXPECT_EQ(result.status, 0) << result.err;
    // One scan of these elements takes 16 bytes: two values of 2 bytes, padding up to 8, and the 8
    // byte timestamp. Seven scans make 112 of the 160 recorded bytes, with no header and no
    // newline added.
    EXPECT_EQ(result.out, std::string(scans.begin(), scans.begin() + 7 * 16));
}

TEST(MerrowCapture, AllTakesEveryElement)
{
    BufferTree fixture;
    // voltage0, voltage1, power2, current3 (2 bytes each) and the timestamp at 8.
    const std::vector<std::uint8_t> scan = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    // The samples are little-endian, so the bytes 1, 0 give 1. The fixture starts with all
    // elements off, and they must be off again at the end although the capture turned on all five.
    const Result result =
        capture(fixture, fixture.recording(scan), {"--device", "ina226", "--channels", "all", "--samples", "1"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "voltage0,voltage1,power2,current3,timestamp\n1,2,3,4,5\n");
    EXPECT_EQ(flags(fixture), "00000");
}

TEST(MerrowCapture, ErrorsAreOneLineNamingTheFile)
{
    BufferTree fixture;
    const std::string node = fixture.recording(inaScans(2));
    // The node has its own field because capture() passes it as --dev, and one case needs a path
    // that does not exist. The expected text leaves out the program name and the newline.
    struct Case {
        std::vector<std::string> args;
        std::string node;
        std::string err;
    };
    const std::string device = fixture.device;
    // The first case asks for 5 scans of a recording that holds 2, so it fails in the middle of a
    // capture. The others fail before a scan is read.
    const Case cases[] = {
        {with(kIna, {"--samples", "5"}), node, "Recording ended after 2 of 5 scans: " + node},
        {with(kIna, {"--samples", "1"}), node + ".none",
         "Unable to open file: " + node + ".none: No such file or directory"},
        {{"--device", "ina226", "--channels", "voltage9", "--samples", "1"}, node, "No scan element named voltage9"},
        {{"--device", "nope", "--channels", "voltage1", "--samples", "1"}, node, "No such device: nope"},
        {{"--device", "iio:device9", "--channels", "voltage1", "--samples", "1"}, node,
         "Unable to open file: " + fixture.tree.root() + "/bus/iio/devices/iio:device9/name: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Result result = capture(fixture, c.node, c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "merrow-capture: " + c.err + "\n");
    }
    // One fixture serves all the cases, so this shows that none of the failures left an element or
    // the buffer enabled.
    EXPECT_EQ(flags(fixture), "00000");
    EXPECT_EQ(fixture.controlValue("enable"), "0");

    // This tree has a device with no buffer0 directory. The tool is started directly because
    // capture() needs a BufferTree.
    iio::test::TempTree bare;
    bare.entry("iio:device0", "adc");
    const Result noBuffer = merrow::tooltest::runTool(
        MERROW_CAPTURE, {"--root", bare.root(), "--device", "adc", "--channels", "voltage0", "--samples", "1"});
    EXPECT_EQ(noBuffer.status, 1);
    EXPECT_EQ(noBuffer.err, "merrow-capture: Device has no buffer: " + bare.entryPath("iio:device0") +
                                "/buffer0: No such file or directory\n");
}

TEST(MerrowCapture, TimesOutWhenNoScanComes)
{
    BufferTree fixture;
    const std::string fifo = fixture.tree.path("scans.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With a writer present the FIFO has no end of file, so the tool has to wait until its 250 ms
    // have passed. Opening with O_RDWR does not block on Linux, while O_WRONLY would wait for a
    // reader.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC); // holds the FIFO open, writes nothing
    ASSERT_GE(writer, 0);
    const Result result = capture(fixture, fifo, with(kIna, {"--samples", "1", "--timeout", "250"}));
    ::close(writer);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "merrow-capture: Timed out waiting for scans: " + fifo + ": Connection timed out\n");
    EXPECT_EQ(fixture.controlValue("enable"), "0");
}

TEST(MerrowCapture, ASignalEndsTheCaptureAndRestoresTheBuffer)
{
    BufferTree fixture;
    // power2 is on beforehand and voltage1 is what the capture takes, so the flags differ between
    // the running capture, "01000", and the restored state, "00100".
    fixture.element("power2", "_en", "1\n");
    const std::string fifo = fixture.tree.path("scans.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string err = fixture.tree.path("err");
    // The test forks by itself because it needs the process id to send a signal while the tool is
    // still running.
    const pid_t child = ::fork();
    if (child == 0) {
        // The messages go to a file that is read once the child has ended. If execl fails, _exit
        // ends the copy of the test process without running its exit handlers or flushing its
        // buffers a second time.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 2);
        ::dup2(out, 1);
        ::execl(MERROW_CAPTURE, MERROW_CAPTURE, "--root", fixture.tree.root().c_str(), "--dev", fifo.c_str(),
                "--device", "ina226", "--channels", "voltage1", "--samples", "5", "--timeout", "20000",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Wait until the capture runs (the buffer enabled), then interrupt it.
    for (int i = 0; i < 500 && fixture.controlValue("enable") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 500 waits of 10 ms, about five seconds, so a tool that never
    // starts cannot hang the test. Once enable reads 1, the elements have already been chosen.
    EXPECT_EQ(flags(fixture), "01000");
    ::kill(child, SIGINT);
    int status = 0;
    // The files are checked only after the child has ended, since restoring the elements is part
    // of its way out. The writer stays open until then, so the FIFO cannot end the capture first.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(writer);
    // A process killed by SIGINT would not count as exited. The tool has to catch the signal,
    // restore the buffer and return status 1 by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(merrow::tooltest::slurp(err), "merrow-capture: Interrupted after 0 of 5 scans from: " + fifo + "\n");
    EXPECT_EQ(flags(fixture), "00100");
    EXPECT_EQ(fixture.controlValue("enable"), "0");
}

TEST(MerrowCapture, BadUsageExitsWithTwo)
{
    // The message is the part between the program name and the closing hint, both of which are
    // added in the comparison.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // No tree is given, so these results rest on the command line alone. The first three cases
    // also fix the order in which missing options are reported: device, channels, samples.
    const Case cases[] = {
        {{}, "--device is required"},
        {{"--device", "ina226", "--samples", "1"}, "--channels is required"},
        {{"--device", "ina226", "--channels", "voltage0"}, "--samples is required"},
        {with(kIna, {"--samples", "0"}), "--samples needs a number of at least 1: 0"},
        {with(kIna, {"--samples", "ten"}), "--samples needs a number of at least 1: ten"},
        {with(kIna, {"--samples", "-1"}), "--samples needs a number of at least 1: -1"},
        {with(kIna, {"--samples", "1", "--format", "xml"}), "--format must be csv, json or raw: xml"},
        {with(kIna, {"--samples", "1", "--timeout", "1s"}), "--timeout needs a number of milliseconds: 1s"},
        {with(kIna, {"--samples", "1", "--buffer-length", "0"}), "--buffer-length needs a number of at least 1: 0"},
        {with(kIna, {"--samples", "1", "--bogus"}), "unknown option --bogus"},
        {with(kIna, {"--samples", "1", "extra"}), "unexpected argument extra"},
        {{"--device", "ina226", "--channels", "voltage0,,timestamp", "--samples", "1"},
         "--channels has an empty element name: voltage0,,timestamp"},
        {with(kIna, {"--samples"}), "--samples needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result result = merrow::tooltest::runTool(MERROW_CAPTURE, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "merrow-capture: " + c.message + "\nTry 'merrow-capture --help' for more information.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(MerrowCapture, HelpDescribesEveryOption)
{
    const Result result = merrow::tooltest::runTool(MERROW_CAPTURE, {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("Usage: merrow-capture ", 0), 0U);
    // The last string is not an option but the heading words of the part on exit status, looked up
    // in the same way.
    for (const char* option : {"--device", "--channels", "--samples", "--root", "--dev", "--buffer-length",
                               "--watermark", "--trigger", "--timeout", "--scaled", "--format", "--help",
                               "Exit status"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

} // namespace
