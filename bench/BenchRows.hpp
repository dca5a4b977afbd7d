// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace merrow_bench {

/// Registers a benchmark row. With MERROW_BENCH_ITERATIONS set in the
/// environment, the row runs exactly that many iterations, once: bench/run
/// counts the system calls of an operation from two such runs under strace.
template <typename Body>
benchmark::internal::Benchmark* registerRow(const std::string& name, Body&& body)
{
    benchmark::internal::Benchmark* row =
        benchmark::RegisterBenchmark(name.c_str(), std::forward<Body>(body));
    if (const char* iterations = std::getenv("MERROW_BENCH_ITERATIONS"))
        row->Iterations(std::strtoll(iterations, nullptr, 10));
    return row;
}

} // namespace merrow_bench
