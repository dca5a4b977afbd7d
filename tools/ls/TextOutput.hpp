// SPDX-License-Identifier: MIT
#pragma once

#include "ls/Listing.hpp"

#include <ostream>

namespace merrowls {

/// Prints the listing as text, one line per entry, channel and file. With
/// @p escape every name, value and error passes through escapeControls().
void printText(std::ostream& out, const Listing& listing, bool values, bool escape,
               bool converted = false);

} // namespace merrowls
