// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace merrowls {

/// Orders names as a reader expects: runs of digits compare by their value, so
/// in_voltage2_raw comes before in_voltage10_raw and iio:device2 before
/// iio:device10; everything else compares byte by byte. Names that differ only
/// in leading zeros fall back to plain byte order, so the order is total.
bool naturalLess(std::string_view a, std::string_view b) noexcept;

} // namespace merrowls
