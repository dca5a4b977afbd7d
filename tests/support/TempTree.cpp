// SPDX-License-Identifier: MIT
#include "support/TempTree.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace iio::test {

// Builds a throwaway directory tree for tests and deletes it together with the object. The
// constructor creates a unique root, and file(), dir() and symlink() add to it through path(),
// creating missing parent directories on the way. entry() and attr() place their files under
// bus/iio/devices by calling file(). The builders return the object so that calls can be chained,
// and throw when a step fails.
TempTree::TempTree()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/merrow-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    root_ = buffer.data();
}

TempTree::~TempTree()
{
    std::error_code ignored;
    // Restore search and write rights a test may have taken away, then remove.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // A directory is seen before the iterator descends into it, so its rights are back in time
        // for the next increment. is_directory() follows links; without the second test, the
        // target of a link could have its permissions changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

std::string TempTree::path(const std::string& relative) const
{
    return root_ + "/" + relative;
}

TempTree& TempTree::file(const std::string& relative, const std::string& content)
{
    const fs::path target = path(relative);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing first brings out errors from buffered writes, so the check below catches them too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return *this;
}

TempTree& TempTree::dir(const std::string& relative)
{
    fs::create_directories(path(relative));
    return *this;
}

TempTree& TempTree::symlink(const std::string& relative, const std::string& target)
{
    const fs::path link = path(relative);
    fs::create_directories(link.parent_path());
    // The target is stored as given: a relative one resolves from the link's own directory, not
    // from the root.
    fs::create_symlink(target, link);
    return *this;
}

TempTree& TempTree::devicesDir()
{
    return dir("bus/iio/devices");
}

TempTree& TempTree::entry(const std::string& entry, const std::string& name)
{
    return file("bus/iio/devices/" + entry + "/name", name + "\n");
}

TempTree& TempTree::attr(const std::string& entry, const std::string& file,
                         const std::string& content)
{
    // The parameter hides the method of the same name, hence this->. Unlike in entry(), no newline
    // is added.
    return this->file("bus/iio/devices/" + entry + "/" + file, content);
}

std::string TempTree::entryPath(const std::string& entry) const
{
    return path("bus/iio/devices/" + entry);
}

std::string TempTree::read(const std::string& relative) const
{
    std::ifstream in(path(relative), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path(relative));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::exists(const std::string& relative) const
{
    std::error_code ignored;
    // symlink_status() looks at the link itself, so a dangling link counts as existing.
    return fs::symlink_status(path(relative), ignored).type() != fs::file_type::not_found;
}

} // namespace iio::test
