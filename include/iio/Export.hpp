// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The one macro that marks the library's public API.

/// Gives a class or function default visibility, so that it is exported from
/// libmerrow.so while everything else stays hidden.
#define MERROW_EXPORT __attribute__((visibility("default")))
