#pragma once

#include <algorithm>
#include <ctime>
#include <functional>

namespace tallowmere::bench {

// The fastest of `rounds` runs, in CPU milliseconds: the window benchmarks measure the work done,
// not the time a shared machine takes to get round to it.
inline double cpuMs(int rounds, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const std::clock_t start = std::clock();
        run();
        best = std::min(best, 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

} // namespace tallowmere::bench
