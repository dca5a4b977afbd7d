// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// One sysfs directory as an object.

#include <iio/Export.hpp>

#include <string>
#include <vector>

namespace iio {

/// One directory of the sysfs tree, usually that of an IIO device or trigger
/// (for example /sys/bus/iio/devices/iio:device0).
///
/// Every file access of Device and Channel goes through the four virtual
/// operations of this class. Derive from it to answer the same file names in
/// another way, for instance from memory in a test; Device deletes it through
/// the virtual destructor. Each call opens what it needs and closes it again;
/// nothing is cached between calls.
///
/// The full path of a file is the directory path, one "/" and the file name as
/// passed. Failures are std::system_error with the errno of the failing system
/// call, std::generic_category() and a message that names the path. A path or
/// name that holds a NUL byte would address another file: each operation
/// refuses it with std::invalid_argument, the operation's name, ": NUL byte in
/// the name: " and the path (each NUL shown as \\x00), before any system call.
class MERROW_EXPORT SysfsDir {
public:
    /// Stores @p path exactly as given; touches no file.
    explicit SysfsDir(const std::string& path);

    /// Releases the path; a derived object is destroyed correctly through a
    /// SysfsDir pointer.
    virtual ~SysfsDir();

    SysfsDir(const SysfsDir&) = default;            ///< Copies the path.
    SysfsDir& operator=(const SysfsDir&) = default; ///< Copies the path.
    SysfsDir(SysfsDir&&) = default;                 ///< Moves the path.
    SysfsDir& operator=(SysfsDir&&) = default;      ///< Moves the path.

    /// Returns the full path of @p name after checking with stat() that the
    /// entry exists (a file, a directory or the target of a symbolic link).
    /// @throws std::system_error "File does not exist: " and the full path,
    ///         with the errno of stat().
    /// @throws std::invalid_argument "SysfsDir::getFilePath: NUL byte in the
    ///         name: " and the full path when it holds a NUL byte.
    virtual std::string getFilePath(const std::string& name);

    /// Returns the names of the directory's entries that match the fnmatch()
    /// pattern @p pattern, in directory order ("." and ".." included when the
    /// pattern matches them).
    /// @throws std::system_error "Unable to parse directory: " and the
    ///         directory path.
    /// @throws std::invalid_argument "SysfsDir::listFiles: NUL byte in the
    ///         name: " and the directory path or the pattern that holds one.
    virtual std::vector<std::string> listFiles(const std::string& pattern);

    /// Returns the first line of the file @p name without its newline;
    /// nothing else is removed. At most 1 MiB is read: a first line that does
    /// not end within it (1 MiB or more without the newline) is refused with
    /// EFBIG, without reading further.
    /// @throws std::system_error "Unable to open file: " and the full path
    ///         when the file cannot be opened, "Unable to read from: " and the
    ///         full path when it cannot be read (the read's errno), is
    ///         empty (ENODATA) or has a first line of 1 MiB or more (EFBIG).
    /// @throws std::invalid_argument "SysfsDir::readValue: NUL byte in the
    ///         name: " and the full path when it holds a NUL byte.
    virtual std::string readValue(const std::string& name);

    /// Replaces the content of the file @p name with @p value, exactly as
    /// given and without a newline, in one write(2) (one store on sysfs); a
    /// missing file is created where the directory allows it. Returns only
    /// once the file has accepted the value.
    /// @throws std::system_error "Unable to open file: " and the full path
    ///         when the file cannot be opened or created, "Unable to write to: "
    ///         and the full path when the file refuses the value (the write's
    ///         errno) or takes only part of it, or none (EIO).
    /// @throws std::invalid_argument "SysfsDir::writeValue: NUL byte in the
    ///         name: " and the full path when it holds a NUL byte; the value
    ///         itself may hold any bytes.
    virtual void writeValue(const std::string& name, const std::string& value);

    /// Returns the directory path as it was given to the constructor.
    const std::string& getPath() const noexcept;

private:
    std::string path_;
};

} // namespace iio
