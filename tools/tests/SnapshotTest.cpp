// SPDX-License-Identifier: MIT
// merrow-ls --snapshot run as a user would: the copy of the sample tree lists
// as the original does, unreadable files go to the manifest, and a target
// that holds anything is refused.
#include "RunTool.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using iio::test::TempTree;
using merrow::tooltest::Result;
using merrow::tooltest::runTool;

// Runs merrow-ls to its end and returns status, stdout and stderr together. Besides the tool's own
// codes, runTool yields 126 or 127 when the child could not redirect its output or exec the
// binary, and -1 when it did not exit normally.
Result ls(const std::vector<std::string>& args)
{
    return runTool(MERROW_LS, args);
}

// Every regular file below @p dir with its content, by path relative to @p dir.
void collectFiles(const std::string& dir, const std::string& relative, std::map<std::string, std::string>& files)
{
    DIR* stream = ::opendir((dir + relative).c_str());
    // A fatal assertion only returns from the function it stands in, which must return void. That
    // is why the map is filled through a reference and filesBelow wraps this function to return
    // it.
    ASSERT_NE(stream, nullptr) << dir + relative;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // With relative empty at the top, keys start with a slash, as in
        // "/bus/iio/devices/iio:device0/name". The lookups in the tests rely on that form.
        const std::string path = relative + "/" + name;
        struct stat status {};
        // stat follows symbolic links, so a linked file counts with its target's content and a
        // linked directory is walked like a real one. The tree must therefore hold no link that
        // leads back to a parent.
        ASSERT_EQ(::stat((dir + path).c_str(), &status), 0) << dir + path;
        if (S_ISDIR(status.st_mode))
            collectFiles(dir, path, files);
        else
            files[path] = merrow::tooltest::slurp(dir + path);
    }
    ::closedir(stream);
}

std::map<std::string, std::string> filesBelow(const std::string& dir)
{
    std::map<std::string, std::string> files;
    collectFiles(dir, "", files);
    return files;
}

// Drops each line that contains the word anywhere. Every kept line gets a newline, even a last one
// that had none.
std::string withoutLinesHolding(const std::string& text, const std::string& word)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find(word) == std::string::npos)
            kept += line + "\n";
    return kept;
}

TEST(MerrowLsSnapshot, CopyOfTheSampleTreeListsAsTheOriginal)
{
    TempTree scratch;
    const std::string copy = scratch.path("copy");
    const Result snapshot = ls({"--root", MERROW_SAMPLE_ROOT, "--snapshot", copy});
    ASSERT_EQ(snapshot.status, 0) << snapshot.err;
    EXPECT_EQ(snapshot.err, "");
    // The leading colon and space pin the whole number: "15 devices" would not match. The counts
    // must follow the sample tree when it changes.
    EXPECT_NE(snapshot.out.find(": 5 devices, 1 trigger, "), std::string::npos) << snapshot.out;

    // The empty list stands for the plain listing. It has no back(), hence the check in the
    // message below.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"--values"}, {"--values", "--converted"}}) {
        std::vector<std::string> original{"--root", MERROW_SAMPLE_ROOT};
        std::vector<std::string> replayed{"--root", copy};
        original.insert(original.end(), args.begin(), args.end());
        replayed.insert(replayed.end(), args.begin(), args.end());
        const Result before = ls(original);
        const Result after = ls(replayed);
        EXPECT_EQ(after.status, before.status);
        EXPECT_EQ(after.out, before.out) << (args.empty() ? "" : args.back());
    }
    nlohmann::json before = nlohmann::json::parse(ls({"--root", MERROW_SAMPLE_ROOT, "--values", "--json"}).out);
    nlohmann::json after = nlohmann::json::parse(ls({"--root", copy, "--values", "--json"}).out);
    // The root is the one value that has to differ between the two documents.
    before.erase("root");
    after.erase("root");
    EXPECT_EQ(after, before);

    // Byte for byte, every file of every device and trigger entry; the
    // control directory iio_sysfs_trigger is no entry.
    std::map<std::string, std::string> expected;
    // The slashes on both sides limit the match to files below a directory of exactly this name.
    for (const auto& [path, content] : filesBelow(MERROW_SAMPLE_ROOT))
        if (path.find("/iio_sysfs_trigger/") == std::string::npos)
            expected[path] = content;
    std::map<std::string, std::string> copied = filesBelow(copy);
    const std::string manifest = "/snapshot-manifest.txt";
    // Fatal, because operator[] below would insert an empty manifest if there were none.
    ASSERT_EQ(copied.count(manifest), 1u);
    // An unreadable file gets a line that starts with its path relative to the root, so no such
    // line means that everything was read.
    EXPECT_EQ(copied[manifest].find("\nbus/"), std::string::npos) << copied[manifest];
    copied.erase(manifest);
    EXPECT_EQ(copied, expected);
    // Equal maps would also pass if both lacked this file, so the nested trigger directory is
    // checked by name.
    EXPECT_EQ(copied.count("/bus/iio/devices/iio:device0/trigger/current_trigger"), 1u);
}

TEST(MerrowLsSnapshot, UnreadableFilesGoToTheManifestAndOutOfTheCopy)
{
    TempTree tree;
    tree.entry("iio:device0", "adc").attr("iio:device0", "in_voltage0_raw", "5\n");
    tree.attr("iio:device0", "in_voltage_scale", "0.5\n").attr("iio:device0", "label", "front\n");
    // A regular file whose every read fails with EIO: nothing is mapped at 0.
    tree.symlink("bus/iio/devices/iio:device0/in_voltage1_raw", "/proc/self/mem");
    tree.dir("bus/iio/devices/iio:device1"); // no name: listed as a failure, both times
    tree.entry("trigger0", "tick");
    TempTree scratch;
    // The parent "nested" does not exist yet, so the tool has to create it as well.
    const std::string copy = scratch.path("nested/copy");

    const Result snapshot = ls({"--root", tree.root(), "--snapshot", copy});
    // An unreadable file does not fail the snapshot; it is only counted in the summary and listed
    // in the manifest.
    ASSERT_EQ(snapshot.status, 0) << snapshot.err;
    EXPECT_NE(snapshot.out.find("; 1 unreadable, listed in " + copy + "/snapshot-manifest.txt"),
              std::string::npos)
        << snapshot.out;
    const std::string manifest = merrow::tooltest::slurp(copy + "/snapshot-manifest.txt");
    EXPECT_NE(manifest.find("\nbus/iio/devices/iio:device0/in_voltage1_raw: Unable to read from: " +
                            tree.entryPath("iio:device0") + "/in_voltage1_raw: Input/output error\n"),
              std::string::npos)
        << manifest;
    // lstat does not follow links, so a dangling link left in the copy would be noticed too.
    struct stat status {};
    EXPECT_NE(::lstat((copy + "/bus/iio/devices/iio:device0/in_voltage1_raw").c_str(), &status), 0);

    // Every readable file lists as on the original; the failure of the entry
    // without a name is reported for the copy as for the original.
    const Result before = ls({"--root", tree.root(), "--values"});
    const Result after = ls({"--root", copy, "--values"});
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(after.status, 1);
    // The in_voltage1_raw lines can only come from the original, as the copy lacks that file.
    // Lines with "max index" are taken out of both listings and so are not compared.
    const std::string readable = withoutLinesHolding(withoutLinesHolding(before.out, "in_voltage1_raw"), "max index");
    EXPECT_EQ(withoutLinesHolding(after.out, "max index"), readable);
    EXPECT_NE(after.out.find("label: front"), std::string::npos) << after.out;
    // This error can only appear if the directory of iio:device1 was copied although it holds no
    // file.
    EXPECT_NE(after.err.find(copy + "/bus/iio/devices/iio:device1/name"), std::string::npos) << after.err;
}

TEST(MerrowLsSnapshot, TargetThatHoldsAnythingIsRefused)
{
    TempTree scratch;
    // Two kinds of occupied target: a directory with one file in it, and a regular file where the
    // directory would go.
    scratch.file("full/something", "x\n").file("plain", "x\n");
    for (const std::string& target : {scratch.path("full"), scratch.path("plain")}) {
        const Result result = ls({"--root", MERROW_SAMPLE_ROOT, "--snapshot", target});
        EXPECT_EQ(result.status, 1) << target;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(target), std::string::npos) << result.err;
    }
    // The refusal has to come before the first write: nothing is added to the directory and the
    // plain file keeps its content.
    EXPECT_FALSE(scratch.exists("full/bus"));
    EXPECT_EQ(scratch.read("plain"), "x\n");

    scratch.dir("empty");
    // An existing directory is accepted as long as it is empty. This call also covers the form
    // with the value joined by an equals sign.
    EXPECT_EQ(ls({"--root", MERROW_SAMPLE_ROOT, "--snapshot=" + scratch.path("empty")}).status, 0);
    EXPECT_TRUE(scratch.exists("empty/bus/iio/devices/iio:device0/name"));
}

TEST(MerrowLsSnapshot, MissingRootWritesNothing)
{
    TempTree scratch;
    const Result result = ls({"--root", scratch.path("no-such-root"), "--snapshot", scratch.path("copy")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(scratch.path("no-such-root") + "/bus/iio/devices"), std::string::npos) << result.err;
    // Not even an empty target directory may be left behind when the source cannot be listed.
    EXPECT_FALSE(scratch.exists("copy"));
}

TEST(MerrowLsSnapshot, BadUsageExitsWithTwo)
{
    // A missing value, an empty value, and two combinations with other options. Status 2 sets
    // these usage errors apart from the 1 of a run that failed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--snapshot"}, {"--snapshot="}, {"--snapshot", "x", "--json"}, {"--converted", "--snapshot", "x"}}) {
        const Result result = ls(args);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
