#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tallowmere::bench {

// What one run of a program cost. Every measured run is a process of its own, so its peak
// resident size (from wait4) is its own.
struct ProgramRun
{
    bool ok = false;       // it ran and exited with 0
    double seconds = 0;    // wall time of the whole process
    double cpuSeconds = 0; // its user and system time
    double peakMb = 0;     // its peak resident size
};

// Kilobytes as rusage counts them, in MiB.
double megabytes(long kilobytes);

// Waits for `child`, started at `start`, and says what it cost.
ProgramRun waitForChild(pid_t child, std::chrono::steady_clock::time_point start);

enum class ProgramOutput
{
    Shown,
    Discarded, // its standard output goes to /dev/null
};

// Runs a program (a path, or a name looked up in PATH) and waits for it.
ProgramRun runProgram(std::vector<std::string> arguments, ProgramOutput output);

} // namespace tallowmere::bench
