#include "files/TemporaryCleanup.h"

#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <unistd.h>
#include <vector>

namespace tallowmere {
namespace {

// The temporaries that exist: each its folder's descriptor (-1 for a free slot) and its name. A
// save may have more than one at a time (the archive and the copy kept as its backup), so there
// are several slots. A slot's name is only written while its folder is -1.
constexpr int kSlots = 8;
volatile std::sig_atomic_t g_temporaryFolder[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
char g_temporaryName[kSlots][256];
std::mutex g_slotsMutex;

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
    for (int slot = 0; slot < kSlots; ++slot) {
        const int folder = g_temporaryFolder[slot];
        if (folder >= 0)
            ::unlinkat(folder, g_temporaryName[slot], 0);
    }
    // Blocked until this handler returns, then ends the program as it would have. A fault
    // (SIGSEGV, SIGBUS, ...) comes back with its default action when the instruction runs again.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

std::string newTemporaryName()
{
    // One generator a thread: saves run on several threads in the window.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string name = kTemporaryPrefix;
    for (int i = 0; i < 10; ++i)
        name.push_back(kLetters[pick(generator)]);
    return name;
}

bool publishTemporary(int folder, const char* name)
{
    // Threads take slots one at a time; the signal handler only reads them and never waits.
    const std::lock_guard<std::mutex> hold(g_slotsMutex);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (g_temporaryFolder[slot] >= 0 && g_temporaryFolder[slot] != folder)
            continue;
        // The handler reads a name only while its folder is set: the folder goes last, and the
        // fences keep the compiler from moving the name's bytes past it.
        g_temporaryFolder[slot] = -1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::strncpy(g_temporaryName[slot], name, sizeof(g_temporaryName[slot]) - 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_temporaryFolder[slot] = folder;
        return true;
    }
    return false;
}

void withdrawTemporary(int folder)
{
    const std::lock_guard<std::mutex> hold(g_slotsMutex);
    for (int slot = 0; slot < kSlots; ++slot)
        if (g_temporaryFolder[slot] == folder)
            g_temporaryFolder[slot] = -1;
}

int createTemporary(int folder, std::string& name, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = newTemporaryName();
        if (!publishTemporary(folder, temporary.c_str())) {
            error = EMFILE;
            return -1;
        }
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

namespace {

// The handlers are the program's, not one save's: the first of several at once (two editors
// saving, a save and the names file written after it) installs them, the last removes them.
std::mutex g_cleanupMutex;
int g_cleanupUsers = 0;
std::bitset<128> g_installed; // a bit per signal number

} // namespace

TemporaryCleanupOnSignals::TemporaryCleanupOnSignals()
{
    const std::lock_guard<std::mutex> hold(g_cleanupMutex);
    if (g_cleanupUsers++ > 0)
        return;
    g_installed.reset();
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
            g_installed.set(static_cast<std::size_t>(signal));
    }
}

TemporaryCleanupOnSignals::~TemporaryCleanupOnSignals()
{
    const std::lock_guard<std::mutex> hold(g_cleanupMutex);
    if (--g_cleanupUsers > 0)
        return;
    for (const int signal : endingSignals())
        if (g_installed.test(static_cast<std::size_t>(signal)))
            std::signal(signal, SIG_DFL);
}

} // namespace tallowmere
