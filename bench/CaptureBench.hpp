// SPDX-License-Identifier: MIT
#pragma once

namespace merrow_bench {

/// Registers the rows of buffered capture: demultiplexing a block of scans
/// (2 x u16 + timestamp, 8 x s24/32) beside memcpy of the same bytes and a
/// plain per-sample loop, and reading a block of scans beside one read(2).
void registerCaptureOperations();

} // namespace merrow_bench
