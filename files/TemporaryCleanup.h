#pragma once

#include <bitset>
#include <csignal>
#include <string>

namespace tallowmere {

// Output is written under a temporary name beside its final one and renamed over it once
// complete. Temporary names begin with this.
inline constexpr char kTemporaryPrefix[] = ".tallowmere-";

// A fresh temporary name: the prefix and ten random letters and digits. Callers create it
// exclusively and draw another when it exists.
std::string newTemporaryName();

// The temporary files that exist, for a signal handler to delete: each a folder's descriptor
// (one per temporary) and a name in it. Publish one while the ending signals are blocked (see
// `EndingSignalsBlocked`), so that no signal falls between creating the file and naming it here.
// A few may be published at once (an archive and the copy kept as its backup); false when every
// place is taken, and then the temporary must not be made.
bool publishTemporary(int folder, const char* name);
// Forgets the temporary of `folder` once it was renamed or deleted; the others stay published.
void withdrawTemporary(int folder);

// While one lives, the ending signals of this thread are held back; they arrive when it dies.
class EndingSignalsBlocked
{
public:
    EndingSignalsBlocked();
    ~EndingSignalsBlocked();
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// While one lives, every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM, the real-time signals, ...) first deletes the
// published temporary, then ends the program as it would have. Signals that are ignored or handled
// already are left alone. Only one may live at a time.
class TemporaryCleanupOnSignals
{
public:
    TemporaryCleanupOnSignals();
    ~TemporaryCleanupOnSignals();
    TemporaryCleanupOnSignals(const TemporaryCleanupOnSignals&) = delete;
    TemporaryCleanupOnSignals& operator=(const TemporaryCleanupOnSignals&) = delete;

private:
    std::bitset<128> m_installed; // a bit per signal number
};

} // namespace tallowmere
