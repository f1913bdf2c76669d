// Runs every registered benchmark, or those named on the command line.

#include "bench/Benchmarks.h"

#include <cstdio>
#include <cstring>

namespace tallowmere::bench {

std::vector<Benchmark>& benchmarks()
{
    // Built on first call, so it exists before any caller uses it, whatever order static objects
    // of other files are built in.
    static std::vector<Benchmark> all;
    return all;
}

} // namespace tallowmere::bench

int main(int argc, char* argv[])
{
    int status = 0;
    for (const auto& benchmark : tallowmere::bench::benchmarks()) {
        // With no arguments every benchmark runs; otherwise it runs once if any argument equals
        // its name.
        bool chosen = argc < 2;
        for (int i = 1; i < argc; ++i)
            chosen = chosen || std::strcmp(argv[i], benchmark.name) == 0;
        if (!chosen)
            continue;
        std::printf("== %s\n", benchmark.name);
        // A failure sets the exit status to 1 but the rest still run.
        if (benchmark.run() != 0)
            status = 1;
    }
    return status;
}
