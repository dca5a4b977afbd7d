// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// One scan element of a device's buffer.

#include <iio/Export.hpp>
#include <iio/ScanType.hpp>

#include <string>

namespace iio {

/// One element that a device's buffer can carry in its scans, read from the
/// files `in_<name>_en`, `in_<name>_index` and `in_<name>_type` of the
/// buffer's element directory, with the scale and offset of its channel.
struct MERROW_EXPORT ScanElement {
    std::string name;        ///< The element's name: "voltage0", "accel_x", "timestamp".
    std::string fileStem;    ///< Its files' common beginning: "in_voltage0".
    unsigned int index = 0;  ///< Its place in a scan ("_index"): scans hold elements by increasing index.
    bool enabled = false;    ///< Whether "_en" read 1.
    ScanType type;           ///< The parsed "_type".
    double scale = 1.0;      ///< The channel's scale attribute, 1 when it has none.
    double offset = 0.0;     ///< The channel's offset attribute, 0 when it has none.
};

} // namespace iio
