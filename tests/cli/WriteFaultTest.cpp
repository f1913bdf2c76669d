// Faults while an archive is written: a full disk, a read-only file system, a planted writer
// fault caught when the written archive is read back, and a program ended by a signal in the
// middle of a large pack. Each time the archive that was there keeps its bytes and no temporary
// is left behind.

#include "archive/ArchiveRecords.h"
#include "files/TemporaryCleanup.h"
#include "pack/ArchiveSave.h"
#include "pack/Packer.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/TmpfsMount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace tallowmere;
using namespace tallowmere::testing;
namespace fs = std::filesystem;

namespace {

// A folder pack can read: a manifest naming one data file of `size` bytes.
std::string packFolder(const TempDir& dir, std::size_t size)
{
    // The manifest is written first, then data.bin is filled with i * 7 cut to a char (byte 3 is
    // 21), so its bytes are not all alike; the returned folder is what pack takes as its source.
    dir.write("src/archive.manifest", "tallowmere-manifest 1\nversion 5\nid 1\nname \"big\"\nlist 1\nentry "
                                      "type 1 name 2 file \"data.bin\"\n");
    std::string data(size, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    dir.write("src/data.bin", data);
    return dir.file("src");
}

TEST(WriteFaultTest, aFullOrReadOnlyDiskLeavesTheArchiveAsItWas)
{
    // Both cases use the same 256k tmpfs; only the second is remounted read-only, after the old
    // archive is already on it, and each names the system message the tool must print.
    const struct
    {
        const char* name;
        bool readOnly;
        const char* reason;
    } cases[] = {
        {"full disk", false, "No space left on device"},
        {"read-only file system", true, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string source = packFolder(dir, 400000);
        fs::create_directory(dir.file("disk"));
        // A 256 KiB tmpfs cannot hold the 400000-byte data file, so the pack runs out of room;
        // where mounting fails the test is skipped rather than failed.
        TmpfsMount disk(dir.file("disk"), "size=256k");
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
        const std::string archive = dir.file("disk/old.wdg");
        {
            // The old archive is written before any remount, since a read-only tmpfs would refuse
            // it; the temporary stream closes at the end of the statement, so its bytes are in the
            // file before pack runs.
            std::ofstream(archive) << "the old archive";
        }
        if (c.readOnly) {
            ASSERT_TRUE(disk.remountReadOnly());
        }
        // Status 1 is the failure the tool must report, and its message must carry both the system
        // reason and the statement that old.wdg is unchanged.
        const CliResult result = runCli({"pack", source, archive});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("old.wdg is unchanged"), std::string::npos) << result.err;
        // A read-only disk is the folder's: the message names it, not only the archive.
        if (c.readOnly) {
            EXPECT_NE(result.err.find("the folder " + dir.file("disk") + " ("), std::string::npos)
                << result.err;
        }
        // The old bytes must be intact and no temporary may remain in the folder where the save
        // was tried.
        EXPECT_EQ(readFile(archive), "the old archive");
        EXPECT_FALSE(leftoverTemporaries(dir.file("disk")));
    }
}

// An add whose save fails on a full disk added nothing, and says nothing of having added.
TEST(WriteFaultTest, anAddThatCannotBeSavedSaysNothingWasAdded)
{
    const TempDir dir;
    fs::create_directory(dir.file("disk"));
    TmpfsMount disk(dir.file("disk"), "size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    dir.write("small/archive.manifest",
              "tallowmere-manifest 1\nversion 5\nid 1\nname \"small\"\nlist 1\nentry type 1 name 2 file "
              "\"a.bin\"\n");
    dir.write("small/a.bin", "a");
    const std::string archive = dir.file("disk/small.wdg");
    // A pack of the one-byte file fits on the small disk, giving a real archive whose bytes are
    // kept for comparison after the failed add.
    ASSERT_EQ(runCli({"pack", dir.file("small"), archive}).status, 0);
    const std::string before = readFile(archive);
    // 400000 bytes cannot fit on the 256k disk beside the archive, so the add's save has to fail.
    dir.write("big.pie", std::string(400000, 'x'));

    const CliResult result = runCli({"add", archive, dir.file("big.pie")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
    // No "Added" may reach standard output, since the addition is only reported once the save has
    // gone through.
    EXPECT_EQ(result.out.find("Added"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(archive), before);

    // Where the save succeeds, the line comes after it.
    const CliResult added =
        runCli({"add", dir.file("disk/small.wdg"), dir.file("small/a.bin"), "--name", "b.pie"});
    // The second add reuses the one-byte a.bin under the name b.pie, small enough to fit, so this
    // save succeeds.
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("Added b.pie"), std::string::npos) << added.out;
    EXPECT_LT(added.out.find("Added b.pie"), added.out.find("Wrote "));
}

// Passes everything on, except that it changes one byte at a chosen position.
class FaultySink final : public ArchiveSink
{
public:
    // m_at is an offset into the whole stream; m_written counts the bytes already passed on, so
    // each call can tell whether that offset falls inside the current chunk.
    FaultySink(ArchiveSink& file, std::uint64_t at) : m_file(file), m_at(at) {}
    int write(const char* data, std::size_t length) override
    {
        std::string bytes(data, length);
        // With m_at = 50, a first write of 40 bytes misses (50 is not below 40), and a second of
        // 20 bytes hits with m_written = 40 and changes bytes[10]; XOR with 0x20 flips one bit, so
        // the byte always differs from the one meant.
        if (m_at >= m_written && m_at < m_written + length)
            bytes[static_cast<std::size_t>(m_at - m_written)] ^= 0x20;
        m_written += length;
        // The altered copy goes to the wrapped sink and its return value is passed back as is, so
        // only the content differs, never the reported outcome.
        return m_file.write(bytes.data(), bytes.size());
    }

private:
    ArchiveSink& m_file;
    std::uint64_t m_at;
    std::uint64_t m_written = 0;
};

TEST(WriteFaultTest, aWriterFaultIsCaughtBeforeTheArchiveIsReplaced)
{
    // An archive built in memory with one entry; its bytes are both the plan's source and the
    // contents the target must still hold afterwards.
    const std::string original = ArchiveWriter()
                                     .wdg5(1, "planted")
                                     .list(5, {EntrySpec{0x0E778391u, 6, "data of six", 0, 0, false, 0}})
                                     .build();
    // A byte of the header, of the directory, and of the data.
    for (const std::uint64_t at : {10u, 50u, 70u}) {
        SCOPED_TRACE(at);
        const TempDir dir;
        const std::string path = dir.write("target.wdg", original);
        const auto source = std::make_shared<MemorySource>(original);
        // The plan is read from the original's own records, so a save without the planted fault
        // would give back the same bytes, as the stream test below confirms.
        const ArchivePlan plan = ArchivePlan::fromArchive(readArchiveRecords(*source), source);
        SaveOptions options;
        // wrapSink puts FaultySink between the save and the file it writes, so each run corrupts
        // exactly one position.
        options.wrapSink = [at](ArchiveSink& file) { return std::make_unique<FaultySink>(file, at); };
        const SaveResult result = saveArchive(path, plan, options);
        // The save must catch the corruption when it reads the written archive back, and refuse,
        // leaving target.wdg with its original bytes.
        EXPECT_NE(result.error.find("did not read back as meant"), std::string::npos) << result.error;
        EXPECT_EQ(readFile(path), original);
        EXPECT_FALSE(leftoverTemporaries(dir.path()));
    }
}

// Gathers what reaches standard output.
class CollectingSink final : public ArchiveSink
{
public:
    // Returning 0 reports success for every chunk, so everything the save sends out is kept in
    // bytes for comparison.
    int write(const char* data, std::size_t length) override
    {
        bytes.append(data, length);
        return 0;
    }
    std::string bytes;
};

// An archive to standard output is checked whole before its first byte goes out: a planted fault,
// a full or read-only temporary folder, and a second writer at the same time into the same folder.
TEST(WriteFaultTest, anArchiveToStandardOutputGoesOutOnlyOnceChecked)
{
    const std::string original = ArchiveWriter()
                                     .wdg5(1, "planted")
                                     .list(5, {EntrySpec{0x0E778391u, 6, "data of six", 0, 0, false, 0}})
                                     .build();
    const auto source = std::make_shared<MemorySource>(original);
    const ArchivePlan plan = ArchivePlan::fromArchive(readArchiveRecords(*source), source);
    const TempDir dir;
    // The same dir serves as the temporary folder for every run, so the leftover check after each
    // run covers that run's temporary.
    for (const std::uint64_t at : {10u, 50u, 70u}) {
        SCOPED_TRACE(at);
        SaveOptions options;
        options.wrapSink = [at](ArchiveSink& file) { return std::make_unique<FaultySink>(file, at); };
        CollectingSink out;
        // The archive is written to a temporary in dir and checked there; when the check fails,
        // out must stay empty and the error must say nothing was written.
        const SaveResult result = streamArchive(out, plan, dir.path(), options);
        EXPECT_NE(result.error.find("did not read back as meant"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("; nothing was written"), std::string::npos) << result.error;
        EXPECT_EQ(out.bytes, "");
        EXPECT_FALSE(leftoverTemporaries(dir.path()));
    }

    // Two at once into one folder: each temporary is its own.
    CollectingSink first;
    CollectingSink second;
    SaveResult firstResult;
    // One stream runs on another thread while the other runs here, both in dir at once; both
    // outputs must equal the original and the folder must end empty, so the two temporaries must
    // not clash.
    std::thread other([&] { firstResult = streamArchive(first, plan, dir.path()); });
    const SaveResult secondResult = streamArchive(second, plan, dir.path());
    // join comes before firstResult and first are read, since the other thread writes them.
    other.join();
    EXPECT_TRUE(firstResult.ok()) << firstResult.error;
    EXPECT_TRUE(secondResult.ok()) << secondResult.error;
    EXPECT_EQ(first.bytes, original);
    EXPECT_EQ(second.bytes, original);
    // size reports how many bytes went out, here the original's length.
    EXPECT_EQ(secondResult.size, original.size());
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is left in the temporary folder";

    // The big source folder is made in dir only after the empty-folder check above.
    const std::string big = packFolder(dir, 400000);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        fs::create_directories(dir.file("disk"));
        TmpfsMount disk(dir.file("disk"), "size=256k");
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
        if (readOnly) {
            ASSERT_TRUE(disk.remountReadOnly());
        }
        ::setenv("TMPDIR", dir.file("disk").c_str(), 1);
        // TMPDIR points the tool's temporary at the small disk and "-" sends the archive to
        // standard output; the variable is unset right after so it does not reach later runs.
        const CliResult result = runCli({"pack", big, "-"});
        ::unsetenv("TMPDIR");
        EXPECT_EQ(result.status, 1);
        // Standard output must be empty: nothing goes out before the check, so a temporary that
        // could not be written sends no part of an archive.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(readOnly ? "Read-only file system" : "No space left on device"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(leftoverTemporaries(dir.file("disk")));
    }
}

// Waits until `folder` holds a temporary, up to a few seconds.
bool temporaryAppears(const std::string& folder)
{
    // 5000 polls of one millisecond each, plus the time each check takes, give the pack a few
    // seconds to begin writing.
    for (int i = 0; i < 5000; ++i) {
        if (leftoverTemporaries(folder))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(WriteFaultTest, aSignalDuringALargePackLeavesTheArchiveAsItWas)
{
    const std::string program = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const TempDir dir;
        // A sparse data file: quick to make, large to write.
        dir.write("src/archive.manifest",
                  "tallowmere-manifest 1\nversion 4\nlist 1\nentry type 1 name 2 file \"data.bin\"\n");
        // resize_file on an empty file gives a 536870912-byte file without writing its bytes, so
        // making it is quick while packing it takes long enough to be caught mid-write.
        fs::resize_file(dir.write("src/data.bin", ""), 512u * 1024 * 1024);
        fs::create_directory(dir.file("out"));
        const std::string archive = dir.write("out/old.wdg", "the old archive");

        const std::string source = dir.file("src");
        // The tool runs in a forked child through execl; if exec fails the child leaves with
        // _exit(127), running none of the test's own cleanup.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl(program.c_str(), program.c_str(), "pack", source.c_str(), archive.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The signal is sent once a temporary shows in out, so it lands during the write; kill and
        // waitpid run even when none appeared, so the child is always reaped before the
        // assertions.
        const bool appeared = temporaryAppears(dir.file("out"));
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(appeared) << "the pack never began writing";
        // The tool must die of the very signal sent, not exit on its own, and still have removed
        // its temporary by then.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the pack ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(readFile(archive), "the old archive");
        EXPECT_FALSE(leftoverTemporaries(dir.file("out")));
    }
}

// The plan of an archive held in memory, to be saved over `path`.
ArchivePlan planOfBytes(const std::string& bytes)
{
    const auto source = std::make_shared<MemorySource>(bytes);
    return ArchivePlan::fromArchive(readArchiveRecords(*source), source);
}

std::string smallArchive(const std::string& data)
{
    // The archives built here differ only in their entry's data, so old and new are told apart by
    // content alone.
    return ArchiveWriter()
        .wdg5(1, "small")
        .list(5, {EntrySpec{0x0E778391u, 6, data, 0, 0, false, 0}})
        .build();
}

// A signal at each step of a save with a backup: whatever the step, no temporary is left; the
// archive is the old one until the rename and the new one after; a backup, once made, is whole.
TEST(WriteFaultTest, aSignalAtEachStepOfASaveLeavesNoTemporary)
{
    const std::string old = smallArchive("the old data");
    // The new data is longer than the old, so the new archive differs in size as well.
    const std::string fresh = smallArchive("the new data, longer");
    // Each step the save reports through options.step is tried in turn as the point where the save
    // is ended.
    const SaveStep steps[] = {SaveStep::Written, SaveStep::ReadBack, SaveStep::BackupKept, SaveStep::Renamed};
    for (const SaveStep step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        const TempDir dir;
        const std::string path = dir.write("a.wdg", old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A zero core-file limit, so the child's death by signal writes no core file into the
            // test's folders.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The cleanup object is alive through the whole save, so its handling is in place when
            // SIGTERM arrives.
            const TemporaryCleanupOnSignals cleanup;
            SaveOptions options;
            options.backup = true;
            // raise delivers SIGTERM at the moment the chosen step is reported, so the child dies
            // right there; _exit(3) is reached only if it did not, and the status check then
            // fails.
            options.step = [step](SaveStep reached) {
                if (reached == step)
                    ::raise(SIGTERM);
            };
            (void)saveArchive(path, planOfBytes(fresh), options);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_FALSE(leftoverTemporaries(dir.path()));
        // Until the rename the path must still hold the old archive; once the step is Renamed the
        // new one has taken its place.
        EXPECT_EQ(readFile(path), step == SaveStep::Renamed ? fresh : old);
        // The backup, the path plus ".~1~", exists from BackupKept on, and must then hold the old
        // archive whole.
        const bool backedUp = step == SaveStep::BackupKept || step == SaveStep::Renamed;
        EXPECT_EQ(fs::exists(path + ".~1~"), backedUp);
        if (backedUp) {
            EXPECT_EQ(readFile(path + ".~1~"), old);
        }
    }
}

// Another program that writes the archive without taking its lock, while the new one is being
// written: the save is refused and the other program's archive kept.
TEST(WriteFaultTest, anArchiveChangedDuringTheSaveIsNotReplaced)
{
    const std::string old = smallArchive("the old data");
    const struct
    {
        const char* name;
        std::function<void(const std::string& path)> change;
        const char* message;
    } cases[] = {
        {"written in place", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
         "another program changed it meanwhile"},
        {"replaced",
         [](const std::string& path) {
             std::ofstream(path + ".other") << "another archive";
             fs::rename(path + ".other", path);
         },
         "another program replaced it meanwhile"},
        {"deleted", [](const std::string& path) { fs::remove(path); }, "it was deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string path = dir.write("a.wdg", old);
        std::string error;
        // The lock is taken without waiting and handed to the save through options; each change
        // below writes the file without taking it.
        const ArchiveLock lock = ArchiveLock::acquire(path, ArchiveLock::Wait::No, &error);
        ASSERT_TRUE(lock.ok()) << error;
        SaveOptions options;
        options.lock = &lock;
        options.backup = true;
        // The change happens when ReadBack is reached, after the new archive is written and before
        // it would replace the old one.
        options.step = [&](SaveStep reached) {
            if (reached == SaveStep::ReadBack)
                c.change(path);
        };
        std::string changed;
        const SaveResult result = saveArchive(path, planOfBytes(smallArchive("new")), options);
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("run the command again"), std::string::npos) << result.error;
        EXPECT_FALSE(leftoverTemporaries(dir.path()));
        // A refused save leaves no backup behind.
        EXPECT_FALSE(fs::exists(path + ".~1~"));
        // The path must not hold the old archive: it holds the other program's version, or nothing
        // when deleted, which reads here as the empty string.
        EXPECT_NE(fs::exists(path) ? readFile(path) : std::string(), old);
    }
}

// A data file that another program changes while it is packed: an error that names it, and the
// archive that was there stays.
TEST(WriteFaultTest, aDataFileThatChangesWhileItIsPackedIsAnError)
{
    const struct
    {
        const char* name;
        bool duringRead; // else between planning and writing
        std::function<void(const std::string& file)> change;
        const char* message;
    } cases[] = {
        {"grown before it is read", false,
         [](const std::string& file) { std::ofstream(file, std::ios::app) << "+"; },
         "has changed since it was taken for the archive: it holds 401 bytes, not the 400"},
        {"cut short before it is read", false, [](const std::string& file) { fs::resize_file(file, 10); },
         "it holds 10 bytes, not the 400"},
        {"grown while it is read", true,
         [](const std::string& file) { std::ofstream(file, std::ios::app) << "+"; },
         "changed while it was read into the archive"},
        {"rewritten while it is read, same size", true,
         [](const std::string& file) { std::ofstream(file, std::ios::in | std::ios::out) << "X"; },
         "changed while it was read into the archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const std::string source = packFolder(dir, 400);
        const std::string data = dir.file("src/data.bin");
        // An old time, so that any write gives the file a new one.
        const timespec old[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, data.c_str(), old, 0), 0);
        const std::string archive = dir.write("old.wdg", "the old archive");
        // The plan is taken before any change, so the data file no longer matches what the plan
        // recorded once it is changed.
        const PackPlan pack = planFromFolder(source, false);
        ASSERT_TRUE(pack.ok()) << pack.error;
        SaveOptions options;
        // Cases not during the read change the file now, between planning and writing.
        if (!c.duringRead) {
            c.change(data);
        } else {
            // The change comes while the data is copied: when its bytes reach the archive.
            const std::string bytes = readFile(data);
            class ChangingSink final : public ArchiveSink
            {
            public:
                ChangingSink(ArchiveSink& file, std::function<void()> change, std::string bytes)
                    : m_file(file), m_change(std::move(change)), m_bytes(std::move(bytes))
                {}
                int write(const char* data, std::size_t length) override
                {
                    // A chunk equal to the whole file's bytes marks the moment the data is copied;
                    // exchange clears m_change before calling it, so the change happens once even
                    // if the same bytes pass again.
                    if (m_change && std::string(data, length) == m_bytes)
                        std::exchange(m_change, nullptr)();
                    return m_file.write(data, length);
                }

            private:
                ArchiveSink& m_file;
                std::function<void()> m_change;
                std::string m_bytes;
            };
            // bytes is copied into the lambda, while c and data are taken by reference; both stay
            // alive until saveArchive returns, within the same loop pass.
            options.wrapSink = [&c, &data, bytes](ArchiveSink& file) {
                return std::make_unique<ChangingSink>(
                    file, [&c, &data] { c.change(data); }, bytes);
            };
        }
        const SaveResult result = saveArchive(archive, pack.plan, options);
        // The error must name the data file's path as well as the reason.
        EXPECT_NE(result.error.find(data), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        EXPECT_EQ(readFile(archive), "the old archive");
        EXPECT_FALSE(leftoverTemporaries(dir.path()));
    }
}

// Ended by a signal while it writes the temporary, a pack to standard output leaves none behind.
TEST(WriteFaultTest, aSignalDuringAPackToStandardOutputLeavesNoTemporary)
{
    const std::string program = std::string(TALLOWMERE_PROGRAM_DIR) + "/tallowmere-cli";
    // SIGPIPE is tried as well, since this pack writes to standard output.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        const TempDir dir;
        dir.write("src/archive.manifest",
                  "tallowmere-manifest 1\nversion 4\nlist 1\nentry type 1 name 2 file \"data.bin\"\n");
        fs::resize_file(dir.write("src/data.bin", ""), 512u * 1024 * 1024);
        fs::create_directory(dir.file("tmp"));
        const std::string source = dir.file("src");
        const std::string temporaries = dir.file("tmp");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TMPDIR", temporaries.c_str(), 1);
            // Standard output is sent to /dev/null so the archive goes nowhere, and TMPDIR, set
            // above, puts the temporary in tmp where the test watches for it.
            const int sink = ::open("/dev/null", O_WRONLY);
            ::dup2(sink, STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), "pack", source.c_str(), "-",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // As in the pack to a file, the signal comes only once a temporary shows, and the child is
        // reaped before any assertion.
        const bool appeared = temporaryAppears(temporaries);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(appeared) << "the pack never began writing";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the pack ended before the signal came";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(leftoverTemporaries(temporaries));
    }
}

} // namespace
