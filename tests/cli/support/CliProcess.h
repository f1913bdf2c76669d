#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tallowmere::testing {

// Where the standard output of a tallowmere-cli process goes.
enum class StdoutTarget
{
    DevNull,    // a sink that takes everything
    DevFull,    // every write fails with ENOSPC
    Closed,     // descriptor 1 is closed
    BrokenPipe, // a pipe whose reader has gone, with SIGPIPE ignored: writes fail with EPIPE
};

// What one run of the built tallowmere-cli program gave.
struct ProcessResult
{
    int status = -1; // exit status; -1 when the process did not exit normally
    int signal = 0;  // the signal that ended it, if one did
    std::string err; // everything it wrote to standard error
};

// Runs the tallowmere-cli program of the build in a child process (fork and exec), with its
// standard output sent to `target`, its standard error captured, and LC_ALL=C so that the
// system's messages are the ones this process's strerror gives.
inline ProcessResult runCliProcess(const std::vector<std::string>& args, StdoutTarget target)
{
    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    const std::string program = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("LC_ALL=", 0) != 0 && text.rfind("LANGUAGE=", 0) != 0)
            environment.push_back(text);
    }
    environment.push_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    int outFd = -1;
    int outPipe[2] = {-1, -1};
    switch (target) {
    case StdoutTarget::DevNull:
        outFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        break;
    case StdoutTarget::DevFull:
        outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case StdoutTarget::Closed:
        break;
    case StdoutTarget::BrokenPipe:
        if (::pipe2(outPipe, O_CLOEXEC) == 0) {
            ::close(outPipe[0]); // the reader has gone before anything is written
            outFd = outPipe[1];
        }
        break;
    }

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(errPipe[1], STDERR_FILENO);
        if (outFd >= 0)
            ::dup2(outFd, STDOUT_FILENO);
        else
            ::close(STDOUT_FILENO);
        if (target == StdoutTarget::BrokenPipe)
            ::signal(SIGPIPE, SIG_IGN); // stays ignored across exec
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    if (outFd >= 0)
        ::close(outFd);

    ProcessResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace tallowmere::testing
