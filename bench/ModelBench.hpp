// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace merrow_bench {

/// Registers the rows of the channel and device model beyond single reads:
/// converted values, a channel's and a device's attribute listings, a device
/// attribute read; each beside the system calls that do the same work.
/// @p devicePath gives the directory of a device of the generated tree.
void registerModelOperations(const std::function<std::string()>& devicePath);

} // namespace merrow_bench
