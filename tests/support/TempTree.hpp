// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace iio::test {

/// A temporary directory tree standing in for sysfs, removed when the object
/// is destroyed. Paths given to its members are relative to its root; missing
/// parent directories are created.
///
///     TempTree tree;
///     tree.file("iio:device0/name", "my-adc\n").file("iio:device0/in_voltage0_raw", "42\n");
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    /// The absolute path of the root directory.
    const std::string& root() const { return root_; }

    /// The absolute path of @p relative below the root.
    std::string path(const std::string& relative) const;

    /// Writes @p content into the file @p relative (created or replaced).
    TempTree& file(const std::string& relative, const std::string& content);

    /// Creates the directory @p relative.
    TempTree& dir(const std::string& relative);

    /// Creates a symbolic link @p relative pointing at @p target (as given).
    TempTree& symlink(const std::string& relative, const std::string& target);

    /// Creates the devices directory below the root: bus/iio/devices.
    TempTree& devicesDir();

    /// Creates bus/iio/devices/@p entry with a "name" file holding @p name
    /// followed by a newline.
    TempTree& entry(const std::string& entry, const std::string& name);

    /// Writes @p content into bus/iio/devices/@p entry/@p file.
    TempTree& attr(const std::string& entry, const std::string& file, const std::string& content);

    /// The path of bus/iio/devices/@p entry.
    std::string entryPath(const std::string& entry) const;

    /// The whole content of the file @p relative.
    std::string read(const std::string& relative) const;

    /// Whether @p relative exists (without following a final symbolic link).
    bool exists(const std::string& relative) const;

private:
    std::string root_;
};

} // namespace iio::test
