// SPDX-License-Identifier: MIT
#include "ls/Snapshot.hpp"

#include "ls/Escape.hpp"
#include "ls/NaturalOrder.hpp"

#include <iio/Utils.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace merrowls {

namespace {

// Attribute files are one page at most; a larger file is no attribute.
constexpr std::size_t maxFileSize = 1 << 20;

// errno must still hold the failed call's value here, because it becomes the error code; callers
// therefore do nothing between that call and this one, or set errno themselves as readWhole() does
// for its size limit.
[[noreturn]] void throwErrno(const std::string& message, const std::string& path)
{
    throw std::system_error(errno, std::generic_category(), message + path);
}

// @p parent, "/" and @p child.
std::string joinPath(const std::string& parent, const std::string& child)
{
    std::string path;
    path.reserve(parent.size() + 1 + child.size());
    path += parent;
    path += '/';
    path += child;
    return path;
}

// With a start position of 0, rfind() can only match at the very beginning, so the rest of the
// text is not searched.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Closes a descriptor that this file opened.
class Descriptor {
public:
    // A failed open may be passed in as it is: callers test get() for a negative value, and the
    // destructor skips it.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so that writeWhole() can check the result of close() itself and the
    // destructor does not close the same number again.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The whole content of @p path, read until end of file.
std::string readWhole(const std::string& path)
{
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throwErrno("Unable to open file: ", path);
    std::string content;
    char buffer[4096];
    for (;;) {
        // Reads until 0 comes back instead of trusting a size from stat(), since sysfs reports a
        // nominal size for an attribute and not the length of its text.
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwErrno("Unable to read from: ", path);
        if (got == 0)
            return content;
        // Checked before appending, so content never grows past the limit: a file of exactly
        // 1048576 bytes passes, one more byte fails. errno is set by hand because throwErrno()
        // reads it, and copyFile() then lists the file as unreadable.
        if (content.size() + static_cast<std::size_t>(got) > maxFileSize) {
            errno = EFBIG;
            throwErrno("Unable to read from: ", path);
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void writeWhole(const std::string& path, const std::string& content)
{
    // O_EXCL makes an existing file an error instead of overwriting it. Empty content skips the
    // loop below but still leaves an empty file.
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        throwErrno("Unable to open file: ", path);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(fd.get(), content.data() + done, content.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throwErrno("Unable to write to: ", path);
        // A write may take fewer bytes than asked, so the next round goes on from here.
        done += static_cast<std::size_t>(put);
    }
    // Some file systems report a failed write only on close, so the result counts. The descriptor
    // is released first, because the destructor also runs when the next line throws.
    if (::close(fd.release()) != 0)
        throwErrno("Unable to write to: ", path);
}

void makeDirectory(const std::string& path)
{
    // EEXIST counts as success, which lets makeDirectories() walk over parents that are already
    // there.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throwErrno("Unable to create directory: ", path);
}

// mkdir -p: every missing directory of @p path.
void makeDirectories(const std::string& path)
{
    // The search starts at 1 so that the leading slash of an absolute path does not give an empty
    // name: "/tmp/a/b" makes "/tmp" and "/tmp/a" here, and the whole path after the loop.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        makeDirectory(path.substr(0, slash));
    makeDirectory(path);
}

// The target must not hold anything that the copy could be mistaken for.
void prepareTarget(const std::string& target)
{
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        // Only a missing target is created; another failure, such as a denied search permission,
        // leaves its state unknown and is thrown.
        if (errno != ENOENT)
            throwErrno("Unable to stat: ", target);
        makeDirectories(target);
        return;
    }
    if (!S_ISDIR(status.st_mode))
        throw std::runtime_error("Snapshot directory is not a directory: " + target);
    for (const std::string& name : iio::getFileList(target, "*"))
        if (name != "." && name != "..")
            throw std::runtime_error("Snapshot directory is not empty: " + target);
}

// The prefix test takes "buffer" as well as "buffer0". stat() follows links, so directory links
// such as sysfs's "subsystem" reach this test too, and the fixed names keep the copy from
// following them.
bool isCopiedDirectory(const std::string& name)
{
    return name == "trigger" || name == "scan_elements" || name == "events" || startsWith(name, "buffer");
}

// Holds references only, so the target string and the summary must outlive it. A source that
// cannot be read is recorded in the summary and the copy goes on; a failure to write the copy is
// thrown and ends it.
class Copier {
public:
    Copier(const std::string& target, SnapshotSummary& summary) : target_(target), summary_(summary) {}

    // Copies the regular files of the entry @p from into the copy's
    // @p relative, and those of its IIO directories (trigger, buffer*,
    // scan_elements, events), one level deep.
    void copyEntry(const std::string& from, const std::string& relative)
    {
        // The names returned by the inner call are dropped, which is what stops the descent after
        // one level.
        for (const std::string& subdirectory : copyFiles(from, relative))
            copyFiles(joinPath(from, subdirectory), joinPath(relative, subdirectory));
    }

private:
    // Copies the regular files of @p from into the copy's @p relative and
    // returns the names of the IIO directories among its entries.
    std::vector<std::string> copyFiles(const std::string& from, const std::string& relative)
    {
        // Makes a single level, so the parent must exist: takeSnapshot() creates bus/iio/devices,
        // and copyEntry() copies an entry before its subdirectories. It comes before the listing,
        // so an entry that cannot be listed still leaves an empty directory.
        makeDirectory(joinPath(target_, relative));
        std::vector<std::string> names;
        try {
            names = iio::getFileList(from, "*");
        } catch (const std::system_error& error) {
            summary_.unreadable.push_back({relative, error.what()}); // gone while copied
            return {};
        }
        std::sort(names.begin(), names.end(), naturalLess);
        std::vector<std::string> directories;
        for (const std::string& name : names) {
            if (name == "." || name == "..")
                continue;
            const std::string path = joinPath(from, name);
            struct stat status {};
            if (::stat(path.c_str(), &status) != 0)
                continue; // a dangling link: nothing to read
            if (S_ISREG(status.st_mode))
                copyFile(path, joinPath(relative, name));
            else if (S_ISDIR(status.st_mode) && isCopiedDirectory(name))
                directories.push_back(name);
        }
        return directories;
    }

    void copyFile(const std::string& from, const std::string& relative)
    {
        // Only the read is inside the try. writeWhole() throws the same exception type, and a full
        // disk must end the snapshot, not pass for an unreadable source file.
        std::string content;
        try {
            content = readWhole(from);
        } catch (const std::system_error& error) {
            summary_.unreadable.push_back({relative, error.what()});
            return;
        }
        writeWhole(joinPath(target_, relative), content);
        ++summary_.files;
    }

    const std::string& target_;
    SnapshotSummary& summary_;
};

// Runs last, because its first line holds the final counts. The manifest itself is not counted
// among the files copied.
void writeManifest(const std::string& root, const SnapshotSummary& summary)
{
    std::string text = "# merrow-ls --snapshot of " + escapeControls(root) + ": " +
                       std::to_string(summary.devices) + " devices, " + std::to_string(summary.triggers) +
                       " triggers, " + std::to_string(summary.files) + " files copied\n";
    text += "# Files left out because they could not be read, each with the error:\n";
    for (const Failure& failure : summary.unreadable)
        text += escapeControls(failure.path) + ": " + escapeControls(failure.message) + "\n";
    writeWhole(summary.manifest, text);
}

} // namespace

SnapshotSummary takeSnapshot(const std::string& root, const std::string& target)
{
    const std::string devicesDir = root + "/bus/iio/devices";
    // Listed before the target is touched, so a root without a readable devices directory throws
    // and leaves no new target behind.
    std::vector<std::string> names = iio::getFileList(devicesDir, "*");
    std::sort(names.begin(), names.end(), naturalLess);

    prepareTarget(target);
    SnapshotSummary summary;
    summary.manifest = target + "/" + snapshotManifestName;
    makeDirectories(target + "/bus/iio/devices");
    Copier copier(target, summary);
    for (const std::string& name : names) {
        const bool isDevice = startsWith(name, "iio:device");
        if (!isDevice && !startsWith(name, "trigger"))
            continue;
        const std::string path = joinPath(devicesDir, name);
        struct stat status {};
        // stat() follows links, so an entry that is a link to a device directory is copied as a
        // plain directory. One that has vanished since the listing is skipped without being
        // counted or recorded.
        if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        copier.copyEntry(path, joinPath("bus/iio/devices", name));
        // The conditional picks which counter to increment. An entry counts even when copyFiles()
        // had to record it as unreadable.
        ++(isDevice ? summary.devices : summary.triggers);
    }
    writeManifest(root, summary);
    return summary;
}

} // namespace merrowls
