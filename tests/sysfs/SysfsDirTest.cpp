// SPDX-License-Identifier: MIT
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>

#include "support/ChildProcess.hpp"
#include "support/FakeDir.hpp"
#include "support/SyscallFaults.hpp"
#include "support/SystemErrors.hpp"
#include "support/TempTree.hpp"
#include "support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

using iio::SysfsDir;
using iio::test::expectSystemError;
using iio::test::TempTree;

namespace {

/// Checks that @p call throws exactly std::system_error in the generic
/// category with a what() that begins with @p message and ": ". For failures
/// where no system call failed and errno is whatever it happens to be.
template <typename Call>
void expectSystemErrorWithAnyCode(Call&& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected: " << message;
    } catch (const std::system_error& error) {
        EXPECT_EQ(typeid(error), typeid(std::system_error));
        EXPECT_EQ(error.code().category(), std::generic_category());
        EXPECT_EQ(std::string(error.what()).substr(0, message.size() + 2), message + ": ")
            << "what(): " << error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "wrong exception type: " << error.what();
    }
}

/// The number of file descriptors the process holds open.
std::size_t openDescriptors()
{
    // Iterating over /proc/self/fd needs a descriptor of its own, which is counted as well. The
    // number is therefore only good for comparing two calls, where the extra one cancels out.
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

// --- Paths ------------------------------------------------------------------

TEST(SysfsDirPath, ConstructionTouchesNoFile)
{
    // The directory does not exist, yet the constructor must not throw; the first error comes from
    // the call that needs the path.
    SysfsDir dir("/no/such/directory");
    expectSystemError([&] { dir.getFilePath("x"); }, "File does not exist: /no/such/directory/x",
                      ENOENT);
}

TEST(SysfsDirPath, FullPathIsDirectorySlashName)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "1\n").dir("scan_elements").file("sub/x", "sub-x\n");
    SysfsDir dir(tree.root());

    EXPECT_EQ(dir.getFilePath("in_voltage0_raw"), tree.root() + "/in_voltage0_raw");
    EXPECT_EQ(dir.getFilePath("scan_elements"), tree.root() + "/scan_elements");
    // The name is not examined: a "/" in it leads into a subdirectory.
    EXPECT_EQ(dir.getFilePath("sub/x"), tree.root() + "/sub/x");
    EXPECT_EQ(dir.readValue("sub/x"), "sub-x");
    dir.writeValue("sub/x", "written");
    EXPECT_EQ(tree.read("sub/x"), "written");
}

TEST(SysfsDirPath, TrailingSlashOfTheDirectoryGivesADoubledSeparator)
{
    // Directory, "/" and name are joined without tidying, so "/d/" and "x" give "/d//x". The
    // kernel treats repeated slashes as one, which is why the read still succeeds.
    TempTree tree;
    tree.file("x", "1\n");
    SysfsDir dir(tree.root() + "/");
    EXPECT_EQ(dir.getFilePath("x"), tree.root() + "//x");
    EXPECT_EQ(dir.readValue("x"), "1");

    // The messages must show the path exactly as it was joined, doubled separator included.
    SysfsDir missing("/d/");
    expectSystemError([&] { missing.getFilePath("x"); }, "File does not exist: /d//x", ENOENT);
    expectSystemError([&] { missing.readValue("x"); }, "Unable to open file: /d//x", ENOENT);
    expectSystemError([&] { missing.writeValue("x", "1"); }, "Unable to open file: /d//x", ENOENT);
}

TEST(SysfsDirPath, EmptyDirectoryPathPutsTheNameUnderTheRoot)
{
    TempTree tree;
    tree.file("x", "under-root\n");
    // With an empty directory the join gives "" + "/" + name. For a file at "/t/x" the name passed
    // is "t/x", and the result is "/t/x" again, an absolute path rather than one relative to the
    // working directory.
    const std::string relative = tree.path("x").substr(1); // without the leading "/"
    SysfsDir dir("");
    EXPECT_EQ(dir.getFilePath(relative), tree.path("x"));
    EXPECT_EQ(dir.readValue(relative), "under-root");
    expectSystemError([&] { dir.getFilePath("no-such-entry-below-root"); },
                      "File does not exist: /no-such-entry-below-root", ENOENT);
}

TEST(SysfsDirPath, GetFilePathAcceptsEveryKindOfEntry)
{
    TempTree tree;
    // The link targets are stored as given, and a relative target is resolved from the link's own
    // directory, here the root of the tree.
    tree.file("file", "")
        .dir("directory")
        .symlink("link-to-file", "file")
        .symlink("link-to-directory", "directory")
        .symlink("dangling", "nothing-here");
    SysfsDir dir(tree.root());
    for (const char* name : {"file", "directory", "link-to-file", "link-to-directory"})
        EXPECT_EQ(dir.getFilePath(name), tree.path(name)) << name;
    // The status query follows the link: a link to nothing does not exist.
    expectSystemError([&] { dir.getFilePath("dangling"); },
                      "File does not exist: " + tree.path("dangling"), ENOENT);
}

// --- Failures ---------------------------------------------------------------

TEST(SysfsDirFailure, EveryOperationNamesThePathAndTheErrno)
{
    TempTree tree;
    tree.file("regular", "1\n").dir("directory");
    SysfsDir dir(tree.root());
    // Linux file systems commonly limit one path component to 255 bytes, so 300 give ENAMETOOLONG
    // before the question of existence arises.
    const std::string longName(300, 'n');

    struct Case {
        const char* what;
        // Each lambda has its own type; std::function lets them share one table. They capture dir
        // and tree by reference, so both must outlive the table.
        std::function<void()> call;
        std::string message;
        int code;
    };
    // The message tells which step failed. A directory can be opened for reading, so readValue
    // fails only at the read, with "Unable to read from"; opening it for writing is refused at
    // once, with "Unable to open file". For writeValue it is the parent directory that has to be
    // missing, because a missing file would be created.
    const std::vector<Case> cases = {
        {"getFilePath missing", [&] { dir.getFilePath("missing"); },
         "File does not exist: " + tree.path("missing"), ENOENT},
        {"getFilePath through a file", [&] { dir.getFilePath("regular/x"); },
         "File does not exist: " + tree.path("regular/x"), ENOTDIR},
        {"getFilePath name too long", [&] { dir.getFilePath(longName); },
         "File does not exist: " + tree.path(longName), ENAMETOOLONG},
        {"readValue missing", [&] { dir.readValue("missing"); },
         "Unable to open file: " + tree.path("missing"), ENOENT},
        {"readValue through a file", [&] { dir.readValue("regular/x"); },
         "Unable to open file: " + tree.path("regular/x"), ENOTDIR},
        {"readValue of a directory", [&] { dir.readValue("directory"); },
         "Unable to read from: " + tree.path("directory"), EISDIR},
        {"writeValue missing directory", [&] { dir.writeValue("nodir/x", "1"); },
         "Unable to open file: " + tree.path("nodir/x"), ENOENT},
        {"writeValue through a file", [&] { dir.writeValue("regular/x", "1"); },
         "Unable to open file: " + tree.path("regular/x"), ENOTDIR},
        {"writeValue to a directory", [&] { dir.writeValue("directory", "1"); },
         "Unable to open file: " + tree.path("directory"), EISDIR},
        {"listFiles of a missing directory", [&] { SysfsDir(tree.path("missing")).listFiles("*"); },
         "Unable to parse directory: " + tree.path("missing"), ENOENT},
        {"listFiles of a regular file", [&] { SysfsDir(tree.path("regular")).listFiles("*"); },
         "Unable to parse directory: " + tree.path("regular"), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSystemError(c.call, c.message, c.code);
    }
}

TEST(SysfsDirFailure, MissingFileIsNeverReportedAsNonExistentByReads)
{
    TempTree tree;
    SysfsDir dir(tree.root());
    // Reads do not go through the existence test.
    expectSystemError([&] { dir.readValue("in_voltage0_raw"); },
                      "Unable to open file: " + tree.path("in_voltage0_raw"), ENOENT);
}

TEST(SysfsDirFailure, WithoutPermissionEveryOperationReportsEacces)
{
    TempTree tree;
    tree.file("unreadable", "1\n")
        .file("readonly", "1\n")
        .file("closed/x", "1\n")
        .file("locked/y", "1\n")
        .dir("unwritable");
    // The root starts with mode 0700, so a child running under another user id could not get past
    // it. Without read and search rights for others, each call would fail on the root instead of
    // on the entry it is meant to test.
    fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The modes below treat owner and others alike. Started as root, the child drops to another id
    // and meets the bits for others; started by a normal user, it keeps its id and meets the owner
    // bits. Either way the same right is missing.
    fs::permissions(tree.path("unreadable"), fs::perms::none);
    fs::permissions(tree.path("readonly"), fs::perms::owner_read | fs::perms::others_read);
    // Without search permission on "closed", even asking for the status of closed/x fails,
    // although the file exists and its own mode is not the obstacle.
    fs::permissions(tree.path("closed"), fs::perms::none);                       // no search
    // Search without read is the opposite case: entries can be reached by name, but the directory
    // cannot be opened for listing.
    fs::permissions(tree.path("locked"), fs::perms::owner_exec | fs::perms::others_exec); // no read
    // The directory can be read and searched, so only the creation of a new entry in it is
    // refused.
    fs::permissions(tree.path("unwritable"), fs::perms::owner_read | fs::perms::owner_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);

    const std::string report = iio::test::runUnprivileged([&]() -> std::string {
        using iio::test::describeSystemError;
        SysfsDir dir(tree.root());
        std::string problems;
        // Problems are collected rather than returned at the first one, so a single run of the
        // child reports every operation that misbehaved. An empty string from describeSystemError
        // adds nothing, which keeps the report empty on success.
        auto note = [&](const char* what, const std::string& problem) {
            if (!problem.empty())
                problems += std::string(what) + ": " + problem + "\n";
        };
        note("getFilePath", describeSystemError([&] { dir.getFilePath("closed/x"); },
                                                "File does not exist: " + tree.path("closed/x"),
                                                EACCES));
        note("readValue", describeSystemError([&] { dir.readValue("unreadable"); },
                                              "Unable to open file: " + tree.path("unreadable"),
                                              EACCES));
        note("writeValue read-only", describeSystemError([&] { dir.writeValue("readonly", "2"); },
                                                         "Unable to open file: " + tree.path("readonly"),
                                                         EACCES));
        note("writeValue create",
             describeSystemError([&] { dir.writeValue("unwritable/new", "2"); },
                                 "Unable to open file: " + tree.path("unwritable/new"), EACCES));
        note("listFiles", describeSystemError([&] { SysfsDir(tree.path("locked")).listFiles("*"); },
                                              "Unable to parse directory: " + tree.path("locked"),
                                              EACCES));
        // The same object serves a permitted call afterwards.
        if (dir.getFilePath("readonly") != tree.path("readonly"))
            problems += "getFilePath after the failures returned a wrong path\n";
        return problems;
    });
    // The child hands its findings back as text; the parent makes the assertion, so that gtest
    // records the result in the test process.
    EXPECT_EQ(report, "");
    // The refused write must fail at the open, before the old content is cut off. The next check
    // likewise shows that no empty file was left behind.
    EXPECT_EQ(tree.read("readonly"), "1\n");
    EXPECT_FALSE(tree.exists("unwritable/new"));
}

// --- readValue --------------------------------------------------------------

TEST(SysfsDirRead, ReturnsTheFirstLineWithoutItsNewline)
{
    struct Case {
        const char* what;
        std::string content;
        std::string line;
    };
    // The explicit length is needed because construction from a plain C string would stop at the
    // NUL and give "a".
    const std::string nul("a\0b", 3);
    // The lengths step across 4096 bytes. For a reader taking 4096 bytes at a time, a line of 4095
    // has its newline as the last byte of the first chunk, a line of 4096 has it as the first byte
    // of the second, and longer lines must be pieced together. The cases without a newline end the
    // line at the end of the file instead.
    const std::vector<Case> cases = {
        {"value and newline", "1000\n", "1000"},
        {"no newline", "12", "12"},
        {"two lines", "x\ny\n", "x"},
        {"lone newline", "\n", ""},
        {"empty first line", "\nsecond\n", ""},
        {"carriage return kept", "v\r\n", "v\r"},
        {"blanks and tabs kept", " \t1 2\t \n", " \t1 2\t "},
        {"NUL bytes kept", nul + "\n", nul},
        {"NUL bytes kept without newline", nul, nul},
        {"4095 bytes and newline", std::string(4095, 'a') + "\nrest\n", std::string(4095, 'a')},
        {"4095 bytes", std::string(4095, 'a'), std::string(4095, 'a')},
        {"4096 bytes and newline", std::string(4096, 'b') + "\nrest\n", std::string(4096, 'b')},
        {"4096 bytes", std::string(4096, 'b'), std::string(4096, 'b')},
        {"4097 bytes and newline", std::string(4097, 'c') + "\nrest\n", std::string(4097, 'c')},
        {"4097 bytes", std::string(4097, 'c'), std::string(4097, 'c')},
        {"8192 bytes and newline", std::string(8192, 'd') + "\nrest\n", std::string(8192, 'd')},
        {"10000 bytes and newline", std::string(10000, 'e') + "\nrest\n", std::string(10000, 'e')},
        {"10000 bytes", std::string(10000, 'e'), std::string(10000, 'e')},
        {"second line beyond the first chunk ignored", "x\n" + std::string(5000, 'y') + "\n", "x"},
    };
    TempTree tree;
    SysfsDir dir(tree.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One file and one SysfsDir serve all cases, so a long line is followed by shorter ones
        // and nothing may be carried over between reads.
        tree.file("attr", c.content);
        const std::string line = dir.readValue("attr");
        EXPECT_EQ(line.size(), c.line.size());
        // EXPECT_TRUE keeps a mismatch from printing up to 10000 bytes; the size check above gives
        // the useful hint.
        EXPECT_TRUE(line == c.line);
    }
}

TEST(SysfsDirRead, EmptyFileCannotBeRead)
{
    TempTree tree;
    tree.file("empty", "");
    SysfsDir dir(tree.root());
    // No system call fails here, so no errno left by an earlier call may
    // stand in for the cause: the file had no data.
    for (const int stale : {0, EXDEV}) {
        // Reading at the end of a file returns 0 and leaves errno alone. A code taken from errno
        // would be 0 in the first round and EXDEV in the second, so neither round could pass by
        // luck.
        errno = stale;
        expectSystemError([&] { dir.readValue("empty"); },
                          "Unable to read from: " + tree.path("empty"), ENODATA);
    }
}

TEST(SysfsDirRead, EveryReadSeesTheCurrentContent)
{
    TempTree tree;
    tree.file("attr", "1\n");
    SysfsDir dir(tree.root());
    EXPECT_EQ(dir.readValue("attr"), "1");
    // The same SysfsDir is used again after the change, so a value or content kept from the first
    // read would show up as "1".
    tree.file("attr", "2\n");
    EXPECT_EQ(dir.readValue("attr"), "2");
}

// --- writeValue -------------------------------------------------------------

TEST(SysfsDirWrite, ReplacesTheContentWithExactlyTheValue)
{
    struct Case {
        const char* what;
        std::string before;
        std::string value;
    };
    // The old content has to be cut off, not just overwritten: "42" written over "123456789\n"
    // without truncation would leave "423456789\n". The empty value shows that the truncation must
    // happen even when there are no bytes to write.
    const std::vector<Case> cases = {
        {"short over longer", "123456789\n", "42"},
        {"empty value", "123\n", ""},
        {"longer over short", "1", "1000000"},
        {"newline in the value is written as is", "old\n", "a\nb"},
        {"NUL byte", "old\n", std::string("x\0y", 3)},
        {"large value", "old\n", std::string(100000, 'v')},
    };
    TempTree tree;
    SysfsDir dir(tree.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.file("attr", c.before);
        dir.writeValue("attr", c.value);
        // Comparing with EXPECT_TRUE and printing only the size keeps the 100000-byte case
        // readable when it fails.
        EXPECT_TRUE(tree.read("attr") == c.value) << "size " << tree.read("attr").size();
    }
}

TEST(SysfsDirWrite, CreatesAMissingFile)
{
    TempTree tree;
    SysfsDir dir(tree.root());
    dir.writeValue("new_attr", "7");
    EXPECT_EQ(tree.read("new_attr"), "7");
    // The file must come into being through the open alone, as an empty value has no bytes to
    // write.
    dir.writeValue("empty_attr", "");
    ASSERT_TRUE(tree.exists("empty_attr"));
    EXPECT_EQ(tree.read("empty_attr"), "");
}

TEST(SysfsDirWrite, ValueRefusedByTheFileIsReported)
{
    // /dev/full accepts the open and refuses every byte with ENOSPC.
    SysfsDir dev("/dev");
    // Here the open succeeds, so the error has to come from the write step and carry its message.
    expectSystemError([&] { dev.writeValue("full", "42"); }, "Unable to write to: /dev/full", ENOSPC);
    // An empty value writes nothing, so there is nothing to refuse.
    EXPECT_NO_THROW(dev.writeValue("full", ""));
    EXPECT_NO_THROW(dev.writeValue("null", "42"));
}

// A store that takes part of the value, or none of it, fails after one
// write(2), never sending the rest as a second store; checked in a child whose
// file size limit shortens the write (RLIMIT_FSIZE) or whose system call
// filter makes it return 0.
TEST(SysfsDirWrite, ShortOrEmptyWriteIsAFailureAfterOneWrite)
{
    TempTree tree;
    const std::string path = tree.path("attr");
    // The limit and the signal setting apply to the forked child only. SIGXFSZ would by default
    // kill a process that writes at its size limit; ignored, such a second write fails with EFBIG,
    // which the check for EIO then reports.
    EXPECT_EQ(iio::test::runInChild([&]() -> std::string {
                  ::signal(SIGXFSZ, SIG_IGN);
                  rlimit limit{2, RLIM_INFINITY};
                  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return "getrlimit failed";
                  // With room for two bytes, a write of "12345" stores "12" and returns 2. Only
                  // the soft limit is lowered; the hard limit keeps the value read by getrlimit.
                  limit.rlim_cur = 2;
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                      return "setrlimit failed";
                  SysfsDir dir(tree.root());
                  std::string report;
                  const long long writes = iio::test::ioCallsDuring("syscw", [&] {
                      report = iio::test::describeSystemError(
                          [&] { dir.writeValue("attr", "12345"); }, "Unable to write to: " + path,
                          EIO);
                  });
                  // The count is judged only if the exception was right, so it does not hide the
                  // first problem. A negative count is not held against the call.
                  if (report.empty() && writes >= 0 && writes != 1)
                      report = std::to_string(writes) + " write calls";
                  return report;
              }),
              "");
    // Exactly two bytes show that the limit did shorten the write and that the part already stored
    // stays in the file.
    EXPECT_EQ(tree.read("attr"), "12");

    // The short write has been checked by now, so skipping leaves out only the write that returns
    // 0.
    if (!iio::test::kCanFilterSystemCalls)
        GTEST_SKIP() << "no system call filter for this architecture";
    EXPECT_EQ(iio::test::runInChild([&]() -> std::string {
                  ::alarm(10); // a loop ends the child instead of the test run
                  // The value's descriptor is the lowest free one: the probe's.
                  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                  ::close(probe);
                  // The filter is given a descriptor number, not a file. Nothing may be opened and
                  // kept open between here and writeValue, or the value would go to a different
                  // number and be written normally. Constructing the SysfsDir is harmless, since
                  // it opens nothing.
                  if (!iio::test::writesReturnZero(probe))
                      return std::string("cannot filter writes: ") + std::strerror(errno);
                  SysfsDir dir(tree.root());
                  return iio::test::describeSystemError([&] { dir.writeValue("attr", "12345"); },
                                                        "Unable to write to: " + path, EIO);
              }),
              "");
    // The first half left "12" in the file. It is empty now because opening it truncated it and
    // the write that returned 0 added nothing.
    EXPECT_EQ(tree.read("attr"), "");
}

// --- listFiles --------------------------------------------------------------

TEST(SysfsDirList, IsGetFileListOfTheDirectory)
{
    TempTree tree;
    tree.file("in_voltage0_raw", "1\n").file("name", "adc\n").dir("scan_elements").file(".hidden", "");
    SysfsDir dir(tree.root());
    const std::vector<std::string> all = dir.listFiles("*");
    // The vectors are compared element by element, so listFiles must also keep the order in which
    // getFileList returns the names.
    EXPECT_EQ(all, iio::getFileList(tree.root(), "*"));
    // Four entries were created; "." and ".." make six. The "*" pattern thus matches names with a
    // leading dot too.
    EXPECT_EQ(all.size(), 6u);
    for (const char* name : {".", "..", "in_voltage0_raw", "name", "scan_elements", ".hidden"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
    EXPECT_EQ(dir.listFiles("in_*"), std::vector<std::string>{"in_voltage0_raw"});
    // A pattern without a match gives an empty list, not an exception.
    EXPECT_EQ(dir.listFiles("nothing*"), std::vector<std::string>{});
}

// --- Object lifetime ----------------------------------------------------------

TEST(SysfsDirLifetime, ServesTheNextCallAfterEveryFailure)
{
    TempTree tree;
    tree.file("good", "5\n").file("empty", "").dir("directory");
    SysfsDir dir(tree.root());
    // Each failing call is followed by a good one on the same object, so an error state kept in it
    // would break the next line.
    EXPECT_THROW(dir.getFilePath("missing"), std::system_error);
    EXPECT_EQ(dir.getFilePath("good"), tree.path("good"));
    EXPECT_THROW(dir.readValue("missing"), std::system_error);
    EXPECT_EQ(dir.readValue("good"), "5");
    EXPECT_THROW(dir.readValue("empty"), std::system_error);
    EXPECT_EQ(dir.readValue("good"), "5");
    // The missing part must be the directory: writeValue("missing", ...) would create the file and
    // succeed.
    EXPECT_THROW(dir.writeValue("missing/x", "1"), std::system_error);
    dir.writeValue("good", "6");
    EXPECT_EQ(dir.readValue("good"), "6");
}

TEST(SysfsDirLifetime, FailingCallsLeaveNoFileOpen)
{
    TempTree tree;
    tree.file("empty", "").dir("directory").file("good", "1\n");
    SysfsDir dir(tree.root());
    SysfsDir dev("/dev");
    // Counted after the tree and both objects exist, so that only the calls in the loop can change
    // the number.
    const std::size_t before = openDescriptors();
    // Repetition makes a leak plain: one descriptor lost per round would add 50 to the count.
    for (int i = 0; i < 50; ++i) {
        // This read, the directory read and the write to /dev/full all fail after a successful
        // open, so the descriptor must be closed while the exception is on its way out.
        EXPECT_THROW(dir.readValue("empty"), std::system_error);
        EXPECT_THROW(dir.readValue("directory"), std::system_error);
        EXPECT_THROW(dev.writeValue("full", "1"), std::system_error);
        EXPECT_EQ(dir.readValue("good"), "1");
        // The newline keeps the file as it was, and the next round reads "1" again.
        dir.writeValue("good", "1\n");
        EXPECT_THROW(SysfsDir(tree.path("good")).listFiles("*"), std::system_error);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(SysfsDirLifetime, DerivedObjectIsDestroyedThroughTheBase)
{
    int destroyed = 0;
    {
        // The pointer has the base type, so deleting through it reaches FakeDir's destructor only
        // if the base destructor is virtual. The inner scope ends the object's life before the
        // counter is checked.
        std::unique_ptr<SysfsDir> dir = std::make_unique<iio::test::FakeDir>(
            std::vector<std::string>{"a"}, &destroyed);
        // The call goes through the base pointer too and must reach the list given to FakeDir,
        // which needs listFiles to be virtual.
        EXPECT_EQ(dir->listFiles("*"), std::vector<std::string>{"a"});
    }
    EXPECT_EQ(destroyed, 1);
}
