// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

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

/// What a conversion gave: a value or the kind of its exception.
template <typename T>
struct Conversion {
    enum Kind { Value, InvalidArgument, OutOfRange } kind = Value;
    T value{};
};

/// Runs @p call and records its value or the kind of standard conversion error.
template <typename T, typename Call>
Conversion<T> convert(Call&& call)
{
    Conversion<T> result;
    try {
        result.value = call();
    } catch (const std::invalid_argument&) {
        result.kind = Conversion<T>::InvalidArgument;
    } catch (const std::out_of_range&) {
        result.kind = Conversion<T>::OutOfRange;
    }
    return result;
}

/// Whether two doubles are the same value: equal with the same sign, or both NaN.
inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}
