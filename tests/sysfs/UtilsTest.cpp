// SPDX-License-Identifier: MIT
#include <iio/Utils.hpp>

#include "support/ReaddirOrder.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>

namespace fs = std::filesystem;

using iio::getFileList;
using iio::parseIndex;
using iio::splitString;
using iio::test::expectError;
using iio::test::expectSystemError;
using iio::test::readdirOrder;
using iio::test::TempTree;

namespace {

/// The names of @p order that belong to @p wanted, in the order of @p order.
std::vector<std::string> inOrder(const std::vector<std::string>& order,
                                 const std::set<std::string>& wanted)
{
    std::vector<std::string> result;
    // Going through order rather than wanted is what keeps the directory's sequence: the set would
    // hand the names back sorted.
    for (const std::string& name : order) {
        if (wanted.count(name) != 0)
            result.push_back(name);
    }
    return result;
}

} // namespace

// --- getFileList ------------------------------------------------------------

TEST(GetFileList, MatchesNamesByPatternInDirectoryOrder)
{
    TempTree tree;
    // The names mix plain ones with ones that contain pattern characters. One file is really
    // called a* and another a\b (the literal doubles the backslash), so a quoted character can be
    // told apart from a wildcard.
    tree.file("in_voltage0_raw", "")
        .file("in_voltage1_raw", "")
        .file("in_voltage_scale", "")
        .file("in_voltage", "")
        .file("name", "")
        .file("iio:device0", "")
        .file("iio:device12", "")
        .file("trigger0", "")
        .file("iio_sysfs_trigger", "")
        .file(".hidden", "")
        .file("a*", "")
        .file("ab", "")
        .file("a\\b", "")
        .dir("scan_elements_dir_x")
        .symlink("dangling_link_x", "nowhere");

    // names is a set because a case states only which entries match; inOrder gives them the
    // directory's order before the comparison.
    struct Case {
        const char* pattern;
        std::set<std::string> names;
    };
    // Each pattern has to match the whole name. "?" therefore finds only ".", the one entry with a
    // single character, and "in_voltage*" also finds in_voltage because the star may stand for
    // nothing. The literal "a\\*" is the pattern a\*, which matches a* alone, while a? matches
    // both a* and ab.
    const std::vector<Case> cases = {
        {"in_voltage*", {"in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale", "in_voltage"}},
        // At least two "_"; directories and links are listed like files.
        {"*_*_*",
         {"in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale", "iio_sysfs_trigger",
          "scan_elements_dir_x", "dangling_link_x"}},
        {"iio:device*", {"iio:device0", "iio:device12"}},
        {"trigger*", {"trigger0"}},
        {"*",
         {".", "..", "in_voltage0_raw", "in_voltage1_raw", "in_voltage_scale", "in_voltage", "name",
          "iio:device0", "iio:device12", "trigger0", "iio_sysfs_trigger", ".hidden", "a*", "ab",
          "a\\b", "scan_elements_dir_x", "dangling_link_x"}},
        // A wildcard matches a leading dot like any other character.
        {"*hidden", {".hidden"}},
        {".*", {".", "..", ".hidden"}},
        {"?", {"."}},
        // A backslash quotes the character after it.
        {"a\\*", {"a*"}},
        {"a?", {"a*", "ab"}},
        {"a\\\\b", {"a\\b"}},
        {"name", {"name"}},
        {"nothing*", {}},
    };
    // Read once the tree is complete, since adding an entry could change the order. The file
    // system decides that order, so the test cannot spell it out.
    const std::vector<std::string> order = readdirOrder(tree.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(getFileList(tree.root(), c.pattern), inOrder(order, c.names));
    }
}

TEST(GetFileList, KeepsTheOrderOfTheDirectoryUnsorted)
{
    TempTree tree;
    // Enough names, created out of order, that the directory's own order is
    // unlikely to be the sorted one.
    for (int i = 0; i < 64; ++i)
        tree.file("in_voltage" + std::to_string((i * 37) % 64) + "_raw", "");
    const std::vector<std::string> order = readdirOrder(tree.root());
    // 64 files plus "." and ".." make 66. As 37 and 64 share no factor, (i * 37) % 64 takes each
    // value from 0 to 63 once, starting 0, 37, 10, 47, so no name is created twice.
    ASSERT_EQ(order.size(), 66u);
    EXPECT_EQ(getFileList(tree.root(), "*"), order);

    std::vector<std::string> expected;
    // rfind with position 0 is a prefix test. It keeps in_voltage1_raw and in_voltage10_raw to
    // in_voltage19_raw, eleven names, and copy_if leaves them in their relative order.
    std::copy_if(order.begin(), order.end(), std::back_inserter(expected),
                 [](const std::string& name) { return name.rfind("in_voltage1", 0) == 0; });
    EXPECT_EQ(getFileList(tree.root(), "in_voltage1*"), expected);
}

TEST(GetFileList, EmptyDirectoryListsOnlyItsDotEntries)
{
    TempTree tree;
    const std::vector<std::string> all = getFileList(tree.root(), "*");
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), (std::set<std::string>{".", ".."}));
    // The set above accepts the two entries in either order but would hide a repeated one; the
    // size check rules that out.
    EXPECT_EQ(all.size(), 2u);
    // A directory that opens but holds no match gives an empty list, not an exception.
    EXPECT_TRUE(getFileList(tree.root(), "in_*").empty());
}

TEST(GetFileList, DirectoryThatCannotBeOpenedIsReportedWithThePathAsPassed)
{
    TempTree tree;
    tree.file("regular", "");
    expectSystemError([&] { getFileList(tree.path("missing"), "*"); },
                      "Unable to parse directory: " + tree.path("missing"), ENOENT);
    // The trailing slash has to survive into the message, so the path may not be normalised before
    // it is reported.
    expectSystemError([&] { getFileList(tree.path("missing") + "/", "*"); },
                      "Unable to parse directory: " + tree.path("missing") + "/", ENOENT);
    // This path exists but is a regular file, so the error is ENOTDIR instead of ENOENT.
    expectSystemError([&] { getFileList(tree.path("regular"), "*"); },
                      "Unable to parse directory: " + tree.path("regular"), ENOTDIR);
    // With an empty path nothing follows the colon in the message, and the error is still ENOENT.
    expectSystemError([&] { getFileList("", "*"); }, "Unable to parse directory: ", ENOENT);
}

TEST(GetFileList, DirectoryWithoutReadPermissionIsReported)
{
    TempTree tree;
    tree.dir("locked");
    // Execute permission for others on the root lets a user who is not the owner pass through to
    // locked, so that the refusal comes from locked itself.
    fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::others_exec);
    // Execute without read allows passing through a directory but not listing it, which is the
    // case that has to end in EACCES.
    fs::permissions(tree.path("locked"), fs::perms::owner_exec | fs::perms::others_exec);
    // Permission bits do not hold back a privileged user, so the call is made through
    // runUnprivileged and its outcome comes back as text.
    const std::string report = iio::test::runUnprivileged([&] {
        return iio::test::describeSystemError([&] { getFileList(tree.path("locked"), "*"); },
                                              "Unable to parse directory: " + tree.path("locked"),
                                              EACCES);
    });
    EXPECT_EQ(report, "");
}

// --- parseIndex -------------------------------------------------------------

TEST(ParseIndex, TakesTheTrailingRunOfDigits)
{
    const std::string noIndex = "Argument does not contain an index";
    struct Case {
        std::string name;
        std::optional<unsigned int> index; // empty: an exception is expected
        bool outOfRange;                   // which one: out_of_range "stoi" or invalid_argument
    };
    // The number is the run of digits at the very end, and a character that is not a digit must
    // stand before it: "123" and "0" have no index. A sign is not part of the run, so "a-5" gives
    // 5. The upper limit is that of int, although the result is unsigned: 2147483647 passes and
    // 2147483648 is out of range. Leading zeros do not count towards the size, as "x02147483647"
    // shows.
    const std::vector<Case> cases = {
        {"iio:device3", 3u, false},
        {"voltage0", 0u, false},
        {"trigger12", 12u, false},
        {"/sys/bus/iio/devices/iio:device3", 3u, false},
        {"x007", 7u, false},
        {"x00", 0u, false},
        {"ratio1.5", 5u, false},
        {"a-5", 5u, false},
        {"x+5", 5u, false},
        {"x 5", 5u, false},
        {"1a2", 2u, false},
        {"x2147483647", 2147483647u, false},
        {"x02147483647", 2147483647u, false},
        {"x2147483648", std::nullopt, true},
        {"x4294967296", std::nullopt, true},
        {"x99999999999999999999", std::nullopt, true},
        {"in_voltage10_raw", std::nullopt, false},
        {"trigger", std::nullopt, false},
        {"", std::nullopt, false},
        {"123", std::nullopt, false},
        {"0", std::nullopt, false},
        {"/sys/bus/iio/devices/iio:device3/", std::nullopt, false},
        {"voltage0 ", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        // An expected value is looked at first, so outOfRange matters only for names that must be
        // refused.
        if (c.index) {
            EXPECT_EQ(parseIndex(c.name), *c.index);
        } else if (c.outOfRange) {
            expectError<std::out_of_range>([&] { parseIndex(c.name); }, "stoi");
        } else {
            expectError<std::invalid_argument>([&] { parseIndex(c.name); }, noIndex);
        }
    }
}

// --- splitString ------------------------------------------------------------

TEST(SplitString, ReturnsTheNonEmptyPiecesInOrder)
{
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string text;
        char delimiter;
        Pieces pieces;
    };
    // Empty pieces are dropped wherever they arise: "_in_" gives only "in", and "___" gives no
    // pieces at all. A text without the delimiter comes back whole as one piece, but an empty text
    // gives none.
    const std::vector<Case> cases = {
        {"in_voltage0_raw", '_', {"in", "voltage0", "raw"}},
        {"in_voltage_scale", '_', {"in", "voltage", "scale"}},
        {"in__voltage", '_', {"in", "voltage"}},
        {"_in_", '_', {"in"}},
        {"name", '_', {"name"}},
        {"", '_', {}},
        {"___", '_', {}},
        {"_", '_', {}},
        {"in_voltage0-voltage1_raw", '_', {"in", "voltage0-voltage1", "raw"}},
        {"a_b__c___d", '_', {"a", "b", "c", "d"}},
        {"iio:device0", ':', {"iio", "device0"}},
        {"in_voltage0_raw", ':', {"in_voltage0_raw"}},
        {"a b", ' ', {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" delimiter '" + std::string(1, c.delimiter) + "'");
        EXPECT_EQ(splitString(c.text, c.delimiter), c.pieces);
    }
}
