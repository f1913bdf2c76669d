/*
 * Checks the replace-on-commit save. Bytes go to a temporary file, and only commit puts them in
 * the target's place, so the target keeps its old content until then and no temporary is left
 * beside it afterwards. The save() helper runs open, write and commit in that order and returns
 * the first nonzero code, which the tests compare with errno values or kNotRegularFile. Other
 * cases cover links, pipes and devices under both NonRegularTarget choices, and the Never replace
 * mode. They also cover the TemporaryCleanupOnSignals guard, which is tested in forked children so
 * that a signal ends only the child.
 */
#include "files/SaveFile.h"
#include "files/TemporaryCleanup.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Lists bare entry names in one folder, not recursively; tests compare the result with an exact
// set to show that no temporary was left behind.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int save(const std::string& path, const std::string& bytes, NonRegularTarget whenNotRegular)
{
    SaveFile file(path, whenNotRegular);
    if (const int error = file.open())
        return error;
    if (const int error = file.write(bytes.data(), bytes.size()))
        return error;
    // A commit failure, such as EEXIST in Never mode, also reaches the caller unchanged.
    return file.commit();
}

} // namespace

TEST(SaveFile, TheTargetChangesOnlyOnCommitAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string target = dir.write("out.txt", "old");
    ::chmod(target.c_str(), 0640);
    {
        SaveFile file(target, NonRegularTarget::Refuse);
        ASSERT_EQ(file.open(), 0);
        ASSERT_EQ(file.write("new", 3), 0);
        // The write has gone only to the temporary, so before commit the target still reads "old".
        EXPECT_EQ(readFile(target), "old");
        ASSERT_FALSE(file.temporaryPath().empty());
        // rfind with position 0 looks only at the start, so a result of 0 means the temporary's
        // file name begins with kTemporaryPrefix.
        EXPECT_EQ(fs::path(file.temporaryPath()).filename().string().rfind(kTemporaryPrefix, 0), 0u);
        EXPECT_EQ(readFile(file.temporaryPath()), "new");
        // Destroyed without commit: the old file stays and the temporary goes.
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"});

    ASSERT_EQ(save(target, "new", NonRegularTarget::Refuse), 0);
    EXPECT_EQ(readFile(target), "new");
    // The 0640 mode set above is owner read and write plus group read, so the replacement must
    // carry the old file's mode and not a fresh default.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"});

    // A target that does not exist yet is created through the same open, write and commit steps.
    ASSERT_EQ(save(dir.file("fresh"), "made", NonRegularTarget::Refuse), 0);
    EXPECT_EQ(readFile(dir.file("fresh")), "made");
}

TEST(SaveFile, ALinkSurvivesAndItsFileIsReplaced)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string real = dir.write("real/file.txt", "old");
    fs::create_symlink(real, dir.file("link"));
    ASSERT_EQ(save(dir.file("link"), "new", NonRegularTarget::Refuse), 0);
    // The link itself is not swapped for a regular file; the new bytes land in the file it points
    // at, and that folder holds nothing extra afterwards.
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(namesIn(dir.file("real")), std::set<std::string>{"file.txt"});
}

TEST(SaveFile, AFolderOrAMissingFolderIsAnError)
{
    TempDir dir;
    // Even WriteInto does not write into a folder; it gives EISDIR. A missing parent folder gives
    // ENOENT, and the empty listing shows that neither attempt left anything behind.
    EXPECT_EQ(save(dir.path(), "x", NonRegularTarget::WriteInto), EISDIR);
    EXPECT_EQ(save(dir.file("missing/out"), "x", NonRegularTarget::WriteInto), ENOENT);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
}

TEST(SaveFile, APipeIsWrittenIntoOrRefusedButNeverReplaced)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Refuse reports kNotRegularFile and leaves the pipe in place.
    EXPECT_EQ(save(fifo, "x", NonRegularTarget::Refuse), kNotRegularFile);
    EXPECT_TRUE(fs::is_fifo(fifo));

    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader starts on its own
    // thread before the save; joining afterwards waits until the reader has reached the end of the
    // data.
    std::thread reader([&] { received = readFile(fifo); });
    EXPECT_EQ(save(fifo, "through the pipe", NonRegularTarget::WriteInto), 0);
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"pipe"});
}

TEST(SaveFile, ADeviceIsWrittenIntoOrRefusedButNeverReplaced)
{
    TempDir dir;
    // The null device, made here so that a fault can never replace the machine's own.
    const std::string device = dir.file("null");
    // Making a device node usually needs privilege, so a refused mknod skips the test instead of
    // failing it.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    EXPECT_EQ(save(device, "x", NonRegularTarget::Refuse), kNotRegularFile);
    // WriteInto writes through the node; the null device discards the bytes, so only the return
    // code and the node's survival are checked.
    EXPECT_EQ(save(device, "into the device", NonRegularTarget::WriteInto), 0);
    EXPECT_TRUE(fs::is_character_file(device));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"null"});
}

// Every signal that ends a program by default deletes the temporary first, and still ends it.
TEST(SaveFile, AnEndingSignalLeavesTheOldFileAndNoTemporary)
{
    // Each of these signals ends a process by default; SIGQUIT and SIGXFSZ also dump core, which
    // the child turns off below.
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                           SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGRTMIN};
    for (const int signal : signals) {
        TempDir dir;
        const std::string target = dir.write("out.txt", "old");
        // Forking keeps the signal from ending the test process. Exit codes 3 and 4 mark a failed
        // setup or a signal that did not end the child, and either shows as a normal exit in the
        // status check.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A core limit of zero keeps the core-dumping signals from leaving core files behind.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The guard lives for the rest of the child, so it is in place when the signal is
            // raised after the half-finished write.
            const TemporaryCleanupOnSignals cleanup;
            SaveFile file(target, NonRegularTarget::Refuse);
            if (file.open() != 0 || file.write("half", 4) != 0)
                ::_exit(3);
            ::raise(signal);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFSIGNALED with the same signal number shows that the cleanup still let the process end
        // by that signal, not by a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": status " << status;
        EXPECT_EQ(readFile(target), "old") << signal;
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"out.txt"}) << signal;
    }
}

// Two files saved at once (an archive and the copy kept as its backup): a signal deletes both
// temporaries, whichever was made first, and ending one save leaves the other's registered.
TEST(SaveFile, AnEndingSignalDeletesEveryTemporaryThatExists)
{
    // With firstEnded false, both temporaries exist when the signal arrives. With it true, the
    // first save has committed, so "first" must remain and only the second's temporary is deleted.
    for (const bool firstEnded : {false, true}) {
        TempDir dir;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const TemporaryCleanupOnSignals cleanup;
            SaveFile first(dir.file("first"), NonRegularTarget::Refuse);
            SaveFile second(dir.file("second"), NonRegularTarget::Refuse);
            if (first.open() != 0 || second.open() != 0)
                ::_exit(3);
            if (firstEnded && (first.write("done", 4) != 0 || first.commit() != 0))
                ::_exit(4);
            ::raise(SIGTERM);
            ::_exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(namesIn(dir.path()), firstEnded ? std::set<std::string>{"first"} : std::set<std::string>{});
    }
}

// A link naming a file that does not exist yet: the file is made where it points, and the link
// stays a link, whether it is relative, absolute or a chain.
// Two saves that each guard their temporaries (two editors saving in the window): when the first
// is done, the second's temporary is still deleted by a signal; when both are done, a signal ends
// the program as it always would.
TEST(SaveFile, TheSignalGuardStaysUntilTheLastSaveIsDone)
{
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: it exits with code 3 or 4 or dies by SIGTERM, so the code
    // below runs only in the test process.
    if (child == 0) {
        // The first guard is held by pointer so that it can be destroyed while the second still
        // lives; that shows removing one guard keeps what the other one needs.
        auto first = std::make_unique<TemporaryCleanupOnSignals>();
        {
            const TemporaryCleanupOnSignals second;
            first.reset();
            SaveFile file(dir.file("out"), NonRegularTarget::Refuse);
            if (file.open() != 0 || file.write("half", 4) != 0)
                ::_exit(3);
            ::raise(SIGTERM);
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(namesIn(dir.path()).empty()) << "the second save's temporary is gone";

    {
        const TemporaryCleanupOnSignals first;
        const TemporaryCleanupOnSignals second;
    }
    struct sigaction now
    {};
    // sigaction with a null new action only reads the current one; after both guards are
    // destroyed, SIGTERM must be back to SIG_DFL.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the last one gone, the handlers are";
}

TEST(SaveFile, ADanglingLinkSurvivesAndItsFileIsMade)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const struct
    {
        const char* link;
        std::string points;
        const char* made;
    } cases[] = {
        {"relative", "real/relative.txt", "real/relative.txt"},
        {"absolute", dir.file("real/absolute.txt"), "real/absolute.txt"},
        {"chain", "relative-step", "real/chained.txt"},
    };
    // The intermediate link is made before the loop, so the chain case resolves in two hops: chain
    // to relative-step to real/chained.txt, each relative to the test folder.
    fs::create_symlink("real/chained.txt", dir.file("relative-step"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        fs::create_symlink(c.points, dir.file(c.link));
        ASSERT_EQ(save(dir.file(c.link), "made", NonRegularTarget::Refuse), 0);
        EXPECT_TRUE(fs::is_symlink(dir.file(c.link)));
        EXPECT_EQ(readFile(dir.file(c.made)), "made");
    }
    // A loop of links names no file.
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    // ELOOP, the system's error for too many levels of links, comes back unchanged, and the link
    // is left as it was.
    EXPECT_EQ(save(dir.file("loop-a"), "x", NonRegularTarget::Refuse), ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir.file("loop-a")));
}

// A save that must not replace anything fails when the name is taken meanwhile.
TEST(SaveFile, ASaveThatReplacesNothingLeavesATakenNameAlone)
{
    TempDir dir;
    SaveFile file(dir.file("backup"), NonRegularTarget::Refuse);
    // The name is taken between write and commit, so commit must report EEXIST and leave the other
    // program's file and no temporary.
    file.setReplace(SaveFile::Replace::Never);
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.write("mine", 4), 0);
    dir.write("backup", "another program's");
    EXPECT_EQ(file.commit(), EEXIST);
    EXPECT_EQ(readFile(dir.file("backup")), "another program's");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"backup"});
}
