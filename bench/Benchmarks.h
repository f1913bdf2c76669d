#pragma once

#include <vector>

namespace tallowmere::bench {

// A benchmark prints its figures and ratios and returns 0, or non-zero when it could not run.
// Benchmarks never judge the times they measure.
struct Benchmark
{
    const char* name;
    int (*run)();
};

std::vector<Benchmark>& benchmarks();

// Registers a benchmark from its own file: `static const RegisterBenchmark r{"name", run};`
struct RegisterBenchmark
{
    RegisterBenchmark(const char* name, int (*run)()) { benchmarks().push_back({name, run}); }
};

} // namespace tallowmere::bench
