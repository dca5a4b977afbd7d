// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace merrowls {

/// Returns @p text with every byte that could move a terminal or break a line
/// written as \xNN (two lower-case hex digits): the C0 controls (newline,
/// carriage return and ESC among them), DEL, the C1 controls U+0080 to U+009F
/// in their UTF-8 form, every byte that is not part of valid UTF-8, and the
/// backslash itself, so that the result reads back unambiguously. Valid UTF-8
/// that is no control passes unchanged.
std::string escapeControls(std::string_view text);

} // namespace merrowls
