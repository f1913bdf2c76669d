/*
 * Runs a program as a child process and reports its wall time, CPU time and peak resident size.
 * runProgram forks, sends the child's standard output to /dev/null when asked, and execs the
 * arguments. waitForChild then reaps the pid with wait4 to read its rusage.
 */
#include "bench/support/ProgramRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallowmere::bench {

double megabytes(long kilobytes)
{
    return static_cast<double>(kilobytes) / 1024.0;
}

ProgramRun waitForChild(pid_t child, std::chrono::steady_clock::time_point start)
{
    ProgramRun result;
    int status = 0;
    rusage usage{};
    // A failed fork (negative pid) or failed wait gives the default run: ok false, all figures
    // zero.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.peakMb = megabytes(usage.ru_maxrss);
    // A child whose exec failed exits 127, and one killed by a signal did not exit normally, so
    // both leave ok false.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

ProgramRun runProgram(std::vector<std::string> arguments, ProgramOutput output)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (output == ProgramOutput::Discarded) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, STDOUT_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return waitForChild(child, start);
}

} // namespace tallowmere::bench
