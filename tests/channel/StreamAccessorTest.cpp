// SPDX-License-Identifier: MIT
#include <iio/Channel.hpp>
#include <iio/Device.hpp>
#include <iio/Discovery.hpp>
#include <iio/InfoReader.hpp>
#include <iio/InfoWriter.hpp>
#include <iio/SysfsDir.hpp>

#include "channel/ChannelFiles.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using iio::Channel;
using iio::InfoReader;
using iio::InfoWriter;
using iio::test::expectSystemError;
using iio::test::TempTree;

// One attribute of the channel in_voltage: the index, one or two words, and
// the value its file holds.
struct Attribute {
    int index;
    std::vector<std::string> words;
    // A whole number in each entry, because fillDevice() writes it through an int and would cut
    // off a fraction.
    double value;
};

// The values are all different, so opening a neighbouring file, such as in_voltage_raw for
// in_voltage0_raw, shows as a wrong number. The index -1 stands for a shared file, and 12 checks
// an index of two digits.
const Attribute kAttributes[] = {
    {0, {"raw"}, 1},
    {-1, {"raw"}, 2},
    {12, {"raw"}, 3},
    {0, {"mean", "raw"}, 4},
    {-1, {"scale", "available"}, 5},
    {3, {"offset"}, 6},
    {-1, {"scale"}, 7},
};

// Gives the file name by way of composeAttributeName(), so the accessors are checked against names
// that do not come from the accessors themselves. Like the three helpers below, it takes any count
// other than one as two words.
std::string fileOf(const Attribute& attribute)
{
    if (attribute.words.size() == 1)
        return iio::composeAttributeName("in_voltage", attribute.index, {attribute.words[0]});
    return iio::composeAttributeName("in_voltage", attribute.index,
                                     {attribute.words[0], attribute.words[1]});
}

// Picks the overload by the number of words, so one loop over kAttributes covers both forms.
InfoReader readerFor(Channel& channel, const Attribute& attribute)
{
    if (attribute.words.size() == 1)
        return channel.getInfoReader(attribute.index, attribute.words[0]);
    return channel.getInfoReader(attribute.index, attribute.words[0], attribute.words[1]);
}

InfoWriter writerFor(Channel& channel, const Attribute& attribute)
{
    if (attribute.words.size() == 1)
        return channel.getInfoWriter(attribute.index, attribute.words[0]);
    return channel.getInfoWriter(attribute.index, attribute.words[0], attribute.words[1]);
}

// The one-shot counterpart of readerFor(), used as the reference for what a stream should read or
// have written.
double getFor(Channel& channel, const Attribute& attribute)
{
    if (attribute.words.size() == 1)
        return channel.get<double>(attribute.index, attribute.words[0]);
    return channel.get<double>(attribute.index, attribute.words[0], attribute.words[1]);
}

// A device directory holding every attribute of kAttributes.
void fillDevice(TempTree& tree, const std::string& dir)
{
    tree.file(dir + "/name", "my-adc\n");
    // The cast makes the file hold "1" and a line end; std::to_string on the double itself would
    // write "1.000000".
    for (const Attribute& attribute : kAttributes)
        tree.file(dir + "/" + fileOf(attribute),
                  std::to_string(static_cast<int>(attribute.value)) + "\n");
}

// How many of this process's open files are @p path.
int openFilesOf(const std::string& path)
{
    // The links below /proc/self/fd show resolved paths, so the wanted path is resolved the same
    // way before comparing. If it does not exist, the answer is -1, which no expected count
    // equals.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return -1;
    int count = 0;
    // The unique_ptr closes the directory on each way out, so the function leaves no descriptor
    // behind that a later count could meet.
    std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir("/proc/self/fd"), ::closedir);
    if (!fds)
        return -1;
    while (const dirent* entry = ::readdir(fds.get())) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        // readlink() adds no terminating zero, so the string is built from the returned length.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        // "." and ".." are listed too but are not links; readlink() returns -1 for them, and the
        // test for n > 0 skips them before the length is used.
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == resolved)
            ++count;
    }
    return count;
}

TEST(StreamAccessors, NameTheFileAsTheOneShotAccessorsDo)
{
    TempTree tree;
    fillDevice(tree, "dev");
    iio::SysfsDir dir(tree.path("dev"));
    Channel channel(dir, "in_voltage");
    // Reading finishes for all files before the next loop writes, so each value is still the one
    // from fillDevice().
    for (const Attribute& attribute : kAttributes) {
        SCOPED_TRACE(fileOf(attribute));
        InfoReader reader = readerFor(channel, attribute);
        EXPECT_EQ(reader.read(), attribute.value);
        // A second read() on the same reader must start again at the beginning of the file, not at
        // the end where the first one stopped.
        EXPECT_EQ(reader.read(), getFor(channel, attribute));
    }
    for (const Attribute& attribute : kAttributes) {
        SCOPED_TRACE(fileOf(attribute));
        InfoWriter writer = writerFor(channel, attribute);
        // For the value 1 this writes 10.5. The half is exact in binary, so both the text and the
        // number read back can be compared for equality.
        writer.write(attribute.value * 10 + 0.5);
        // The text ends with ".5": the writer adds no line end, and nothing of the old contents
        // remains.
        EXPECT_EQ(tree.read("dev/" + fileOf(attribute)),
                  std::to_string(static_cast<int>(attribute.value * 10)) + ".5");
        EXPECT_EQ(getFor(channel, attribute), attribute.value * 10 + 0.5);
    }
}

// Answers every path from another directory, and records the names asked.
class RedirectDir : public iio::SysfsDir {
public:
    RedirectDir(std::string target, std::vector<std::string> listed)
        : SysfsDir("/nowhere"), target_(std::move(target)), listed_(std::move(listed))
    {
    }
    std::string getFilePath(const std::string& name) override
    {
        asked.push_back(name);
        return target_ + "/" + name;
    }
    // Ignores the pattern, so the channel can be built even when the target directory holds other
    // files or does not exist.
    std::vector<std::string> listFiles(const std::string&) override { return listed_; }

    std::vector<std::string> asked;

private:
    std::string target_;
    std::vector<std::string> listed_;
};

TEST(StreamAccessors, PathComesFromTheDirectoryObject)
{
    TempTree tree;
    tree.file("elsewhere/in_voltage5_raw", "55\n").file("elsewhere/in_voltage_x_y", "66\n");
    // The listing and the files differ on purpose: index 0 is listed but has no file, and index 5
    // has a file but is not listed.
    RedirectDir dir(tree.path("elsewhere"), {"in_voltage0_raw"});
    Channel channel(dir, "in_voltage");
    ASSERT_EQ(channel.getMaxIndex(), 0);

    // The index is passed on unchanged, beyond the highest one found.
    EXPECT_EQ(channel.getInfoReader(5, "raw").read(), 55.0);
    EXPECT_EQ(channel.getInfoReader(-1, "x", "y").read(), 66.0);
    // The writer is a temporary and is gone at the end of the statement, before the file is
    // checked.
    channel.getInfoWriter(5, "raw").write(7);
    EXPECT_EQ(tree.read("elsewhere/in_voltage5_raw"), "7");
    channel.getInfoWriter(-1, "x", "y").write(8);
    EXPECT_EQ(tree.read("elsewhere/in_voltage_x_y"), "8");
    // Four names for four accessors: each asks for its path once, and building the channel asks
    // for none.
    EXPECT_EQ(dir.asked, (std::vector<std::string>{"in_voltage5_raw", "in_voltage_x_y",
                                                   "in_voltage5_raw", "in_voltage_x_y"}));

    // What the constructors throw passes unchanged.
    const std::string missing = tree.path("elsewhere/in_voltage9_raw");
    // This directory hands out the path without looking, so opening is the step that fails. A
    // plain SysfsDir finds the missing file earlier and reports "File does not exist", as the next
    // test shows.
    expectSystemError([&] { channel.getInfoReader(9, "raw"); }, "Unable to open file: " + missing,
                      ENOENT);
    // Building the channel succeeds because the listing is a fixed answer; the missing directory
    // is noticed when the writer opens its file.
    RedirectDir gone(tree.path("gone"), {"in_voltage0_raw"});
    Channel lost(gone, "in_voltage");
    expectSystemError([&] { lost.getInfoWriter(0, "raw"); },
                      "Unable to open file: " + tree.path("gone/in_voltage0_raw"), ENOENT);
}

TEST(StreamAccessors, MissingFileIsReportedAndNotCreated)
{
    TempTree tree;
    fillDevice(tree, "dev");
    iio::SysfsDir dir(tree.path("dev"));
    Channel channel(dir, "in_voltage");
    const std::string base = tree.path("dev") + "/";

    expectSystemError([&] { channel.getInfoReader(1, "raw"); },
                      "File does not exist: " + base + "in_voltage1_raw", ENOENT);
    expectSystemError([&] { channel.getInfoReader(-1, "offset", "available"); },
                      "File does not exist: " + base + "in_voltage_offset_available", ENOENT);
    expectSystemError([&] { channel.getInfoWriter(1, "raw"); },
                      "File does not exist: " + base + "in_voltage1_raw", ENOENT);
    expectSystemError([&] { channel.getInfoWriter(-1, "offset", "available"); },
                      "File does not exist: " + base + "in_voltage_offset_available", ENOENT);
    // A writer that opened with permission to create would leave an empty file here, so the error
    // alone is not enough to check.
    EXPECT_FALSE(tree.exists("dev/in_voltage1_raw"));
    EXPECT_FALSE(tree.exists("dev/in_voltage_offset_available"));
}

TEST(StreamAccessors, ReadOnlyFileRefusesAWriter)
{
    TempTree tree;
    fillDevice(tree, "dev");
    const std::string oneWord = tree.path("dev/in_voltage0_raw");
    const std::string twoWords = tree.path("dev/in_voltage0_mean_raw");
    // Opens the root of the tree to other users, because the check below runs without privileges
    // and has to reach the files.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(oneWord.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(twoWords.c_str(), 0444), 0);
    iio::SysfsDir dir(tree.path("dev"));
    Channel channel(dir, "in_voltage");
    // Root may write to a file whatever its mode bits say, so the refusal can be seen only without
    // privileges. The function returns its result as text: empty for success, otherwise the first
    // thing that went wrong. Reading first shows that the file can be reached and that writing
    // alone is refused.
    EXPECT_EQ(iio::test::runUnprivileged([&]() -> std::string {
                  if (channel.getInfoReader(0, "raw").read() != 1.0)
                      return "the reader read a wrong value";
                  const std::string report =
                      iio::test::describeSystemError([&] { channel.getInfoWriter(0, "raw"); },
                                                     "Unable to open file: " + oneWord, EACCES);
                  if (!report.empty())
                      return report;
                  return iio::test::describeSystemError(
                      [&] { channel.getInfoWriter(0, "mean", "raw"); },
                      "Unable to open file: " + twoWords, EACCES);
              }),
              "");
    // The contents are intact, so the refused open did not empty the files.
    EXPECT_EQ(tree.read("dev/in_voltage0_raw"), "1\n");
    EXPECT_EQ(tree.read("dev/in_voltage0_mean_raw"), "4\n");
}

TEST(StreamAccessors, WriterEmptiesTheFileAtOnce)
{
    TempTree tree;
    fillDevice(tree, "dev");
    iio::SysfsDir dir(tree.path("dev"));
    Channel channel(dir, "in_voltage");
    // Kept in a variable so that the file is seen empty while the writer is still open and before
    // anything is written. Asking for a writer therefore destroys the old value even if write() is
    // never called.
    InfoWriter writer = channel.getInfoWriter(0, "raw");
    EXPECT_EQ(tree.read("dev/in_voltage0_raw"), "");
    InfoWriter twoWords = channel.getInfoWriter(0, "mean", "raw");
    EXPECT_EQ(tree.read("dev/in_voltage0_mean_raw"), "");
    // Opening a second writer on another file leaves the first one usable.
    writer.write(3);
    EXPECT_EQ(tree.read("dev/in_voltage0_raw"), "3");
}

TEST(StreamAccessors, TwoReadersAreIndependent)
{
    TempTree tree;
    fillDevice(tree, "dev");
    const std::string path = tree.path("dev/in_voltage0_raw");
    iio::SysfsDir dir(tree.path("dev"));
    Channel channel(dir, "in_voltage");
    // Building the channel keeps no attribute file open, which makes the counts below those of the
    // readers alone.
    ASSERT_EQ(openFilesOf(path), 0);

    // Held in an optional so that this reader can be destroyed while the second one lives on.
    std::optional<InfoReader> first(channel.getInfoReader(0, "raw"));
    InfoReader second = channel.getInfoReader(0, "raw");
    EXPECT_EQ(openFilesOf(path), 2); // each has a file of its own

    EXPECT_EQ(first->read(), 1.0);
    // Replaces the contents while both readers are open. They must see the new value without being
    // reopened, and second does so on its very first read.
    tree.file("dev/in_voltage0_raw", "2\n");
    EXPECT_EQ(first->read(), 2.0);
    EXPECT_EQ(first->read(), 2.0);
    EXPECT_EQ(second.read(), 2.0);
    // The second line is not a number, yet both readers return 33: what follows the first line
    // does not disturb the value.
    tree.file("dev/in_voltage0_raw", "33\nx\n");
    EXPECT_EQ(second.read(), 33.0);
    EXPECT_EQ(first->read(), 33.0);

    first.reset();
    // Destroying the first reader closes its file and no other: the count falls from 2 to 1, and
    // the second goes on reading.
    EXPECT_EQ(openFilesOf(path), 1);
    tree.file("dev/in_voltage0_raw", "4\n");
    EXPECT_EQ(second.read(), 4.0);
}

TEST(StreamAccessors, StreamsOutliveChannelAndDevice)
{
    TempTree tree;
    tree.entry("iio:device0", "my-adc")
        .attr("iio:device0", "in_voltage0_raw", "10\n")
        .attr("iio:device0", "out_voltage0_raw", "0\n");
    // Declared outside the block and filled inside it, so the streams are still there when both
    // devices and their channels are gone.
    std::optional<InfoReader> reader;
    std::optional<InfoWriter> writer;
    {
        iio::Device device = iio::Discovery::findByName("my-adc", iio::Device::DEVICE, tree.root());
        // The type "voltage" fits an input and an output here; the value 10 read below belongs to
        // in_voltage0_raw, so the input is the one returned.
        reader.emplace(device.getChannel("voltage").getInfoReader(0, "raw"));
        iio::Device output(tree.entryPath("iio:device0"), iio::Device::DEVICE);
        for (Channel& channel : output.getChannels()) {
            // The device has channels of both directions, and a writer on in_voltage0_raw would
            // empty the file that the reader needs.
            if (channel.getDirection() == Channel::OUT)
                writer.emplace(channel.getInfoWriter(0, "raw"));
        }
        // Stops the test if no output channel was found, since the code after the block uses
        // writer without checking it again.
        ASSERT_TRUE(writer.has_value());
    }
    EXPECT_EQ(reader->read(), 10.0);
    // Changes the file after the device is gone: the reader fetches the new value from its own
    // open file and does not repeat a stored 10.
    tree.attr("iio:device0", "in_voltage0_raw", "11\n");
    EXPECT_EQ(reader->read(), 11.0);
    writer->write(2.5);
    EXPECT_EQ(tree.read("bus/iio/devices/iio:device0/out_voltage0_raw"), "2.5");
}

} // namespace
