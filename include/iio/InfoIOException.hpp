// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The exception of the attribute streams.

#include <iio/Export.hpp>

#include <string>
#include <system_error>

namespace iio {

/// A read, write or seek failure of an InfoReader or InfoWriter. It is a
/// std::system_error in the generic category: code() holds the errno value and
/// what() is the message, ": " and the system's text for that value.
class MERROW_EXPORT InfoIOException : public std::system_error {
public:
    /// Builds the exception from an errno value and a message that names the
    /// file. Throws nothing but std::bad_alloc.
    InfoIOException(int errorValue, const std::string& message)
        : std::system_error(errorValue, std::generic_category(), message)
    {
    }
};

} // namespace iio
