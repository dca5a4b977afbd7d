// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace iio {

/// Forms the file name of a channel attribute: the channel name, the decimal
/// index unless it is -1, then "_" and each word in order. The one place where
/// such names are made. The words are views, so that composing a name copies
/// each character once.
std::string composeAttributeName(const std::string& channel, int index,
                                 std::initializer_list<std::string_view> words);

} // namespace iio
