#pragma once

#include <cstdio>
#include <cstdlib>

/// Reports a broken expectation of a fuzz target and stops the run, so that
/// libFuzzer saves the input.
#define MERROW_FUZZ_CHECK(condition)                                                    \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,       \
                         #condition);                                                   \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
