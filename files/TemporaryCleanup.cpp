#include "files/TemporaryCleanup.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace tallowmere {
namespace {

// The temporary being written: its folder's descriptor (-1 for none) and its name. The name is
// only written while the folder is -1.
volatile std::sig_atomic_t g_temporaryFolder = -1;
char g_temporaryName[256];

// Every signal whose default action ends the process, with or without a core dump. SIGKILL and
// SIGSTOP cannot be caught; SIGCHLD, SIGCONT, SIGURG, SIGWINCH and the stop signals do not end it.
const std::vector<int>& endingSignals()
{
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
            list.push_back(signal);
        return list;
    }();
    return signals;
}

extern "C" void removeTemporaryAndEnd(int signal)
{
    const int folder = g_temporaryFolder;
    if (folder >= 0)
        ::unlinkat(folder, g_temporaryName, 0);
    // Blocked until this handler returns, then ends the program as it would have. A fault
    // (SIGSEGV, SIGBUS, ...) comes back with its default action when the instruction runs again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::string newTemporaryName()
{
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string name = kTemporaryPrefix;
    for (int i = 0; i < 10; ++i)
        name.push_back(kLetters[pick(generator)]);
    return name;
}

void publishTemporary(int folder, const char* name)
{
    // The handler reads the name only while the folder is set: the folder goes last, and the
    // fences keep the compiler from moving the name's bytes past it.
    g_temporaryFolder = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(g_temporaryName, name, sizeof(g_temporaryName) - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_temporaryFolder = folder;
}

void withdrawTemporary(int folder)
{
    if (g_temporaryFolder == folder)
        g_temporaryFolder = -1;
}

int createTemporary(int folder, std::string& name, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = newTemporaryName();
        publishTemporary(folder, temporary.c_str());
        const int fd =
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = std::move(temporary);
            return fd;
        }
        error = errno;
        withdrawTemporary(folder);
        if (error != EEXIST)
            return -1;
    }
    error = EEXIST;
    return -1;
}

TemporaryCleanupOnSignals::TemporaryCleanupOnSignals()
{
    for (const int signal : endingSignals()) {
        struct sigaction previous
        {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action
        {};
        action.sa_handler = removeTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        if (::sigaction(signal, &action, nullptr) == 0)
            m_installed.set(static_cast<std::size_t>(signal));
    }
}

TemporaryCleanupOnSignals::~TemporaryCleanupOnSignals()
{
    for (const int signal : endingSignals())
        if (m_installed.test(static_cast<std::size_t>(signal)))
            std::signal(signal, SIG_DFL);
}

} // namespace tallowmere
