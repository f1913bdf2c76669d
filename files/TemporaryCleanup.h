#pragma once

#include <csignal>
#include <string>

namespace tallowmere {

// Output is written under a temporary name beside its final one and renamed over it once
// complete. Temporary names begin with this.
inline constexpr char kTemporaryPrefix[] = ".tallowmere-";

// A fresh temporary name: the prefix and ten random letters and digits. Callers create it
// exclusively and draw another when it exists.
std::string newTemporaryName();

// The temporary files that exist, for a signal handler to delete: each a folder's descriptor (one
// per temporary) and a name in it. A few may be published at once (an archive and the copy kept
// as its backup); false when every place is taken, and then the temporary must not be made.
bool publishTemporary(int folder, const char* name);
// Forgets the temporary of `folder` once it was renamed or deleted; the others stay published.
void withdrawTemporary(int folder);

// Creates a fresh temporary in `folder` (a new name, created exclusively, never through a link,
// mode 0666 before the umask) and publishes it. Returns its descriptor and sets `name`, or returns
// -1 and sets `error`.
//
// The name is published before the file is made, so that no ending signal can fall between the
// two and leave the file behind, and no signal mask is changed for it: a file costs no more than
// its own calls. A signal in that moment deletes a name nothing was made under yet (the handler's
// unlink fails harmlessly) or, when the random name was taken by another run's temporary, that
// temporary: never a file of the user's, as every temporary carries kTemporaryPrefix.
int createTemporary(int folder, std::string& name, int& error);

// While one lives, every signal whose default action ends the program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM, the real-time signals, ...) first deletes the
// published temporary, then ends the program as it would have. Signals that are ignored or handled
// already are left alone. Several may live at once (two saves in the window): the handlers stay
// until the last of them is gone.
class TemporaryCleanupOnSignals
{
public:
    TemporaryCleanupOnSignals();
    ~TemporaryCleanupOnSignals();
    TemporaryCleanupOnSignals(const TemporaryCleanupOnSignals&) = delete;
    TemporaryCleanupOnSignals& operator=(const TemporaryCleanupOnSignals&) = delete;
};

} // namespace tallowmere
