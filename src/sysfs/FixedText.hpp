// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace iio {

/// Formats @p value as a stream in fixed notation does, with six decimals in
/// the global locale in force (printf's %.6f in the classic locale).
std::string fixedText(double value);

} // namespace iio
