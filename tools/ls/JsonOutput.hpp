// SPDX-License-Identifier: MIT
#pragma once

#include "ls/Listing.hpp"

#include <ostream>
#include <string>

namespace merrowls {

/// Prints the listing as one JSON document. Names and values are byte
/// strings: bytes that are not UTF-8 become U+FFFD, and JSON's own escapes
/// take care of control characters. With @p oneLine the document is written
/// on a single line (for --watch --json), otherwise indented.
void printJson(std::ostream& out, const Listing& listing, const std::string& root, bool values,
               bool converted = false, bool oneLine = false);

} // namespace merrowls
