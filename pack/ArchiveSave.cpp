#include "pack/ArchiveSave.h"

#include "archive/ArchiveVerifier.h"
#include "files/SaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallowmere {
namespace {

// Gathers the writer's many small pieces (a record table, one small file after another) into
// large writes; flush() writes what is left.
class SaveFileSink final : public ArchiveSink
{
public:
    explicit SaveFileSink(SaveFile& file) : m_file(file) { m_buffer.reserve(kBuffer); }
    int write(const char* data, std::size_t length) override
    {
        if (m_buffer.size() + length > kBuffer)
            if (const int error = flush())
                return error;
        if (length >= kBuffer)
            return m_file.write(data, length);
        m_buffer.insert(m_buffer.end(), data, data + length);
        return 0;
    }
    int flush()
    {
        const int error = m_buffer.empty() ? 0 : m_file.write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return error;
    }

private:
    static constexpr std::size_t kBuffer = 1024 * 1024;
    SaveFile& m_file;
    std::vector<char> m_buffer;
};

std::string unchanged(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? "; " + path + " is unchanged" : "; nothing was written";
}

// Why the new archive could not be begun. It is made in the folder under another name first: a
// folder the user may not write, or one on a read-only disk, is named, not only the archive.
std::string openFailure(const std::string& path, const SaveFile& file, int error)
{
    std::string text = "Couldn't write " + path + ": ";
    if (error == EACCES || error == EPERM || error == EROFS) {
        const std::string& target = file.targetPath().empty() ? path : file.targetPath();
        const std::size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : target.substr(0, slash);
        return text + "no file can be made in the folder " + folder + " (" + std::strerror(error) +
               "), where the new archive is written before it takes the name";
    }
    return text + SaveFile::describe(error);
}

void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the file at `from` to the new file `backup` through a temporary that never replaces
// anything: for file systems where the backup cannot be a second name of the old file.
int copyBackup(const std::string& from, const std::string& backup)
{
    std::string error;
    const std::shared_ptr<FileSource> source = FileSource::open(from, &error);
    if (!source)
        return errno ? errno : EIO;
    SaveFile file(backup, NonRegularTarget::Refuse);
    file.setReplace(SaveFile::Replace::Never);
    int failure = file.open();
    std::vector<char> buffer(256 * 1024);
    std::uint64_t copied = 0;
    while (!failure && copied < source->size()) {
        std::size_t got = 0;
        try {
            got = source->readAt(copied, buffer.data(), buffer.size());
        } catch (const std::exception&) {
            return EIO;
        }
        if (got == 0)
            return EIO;
        failure = file.write(buffer.data(), got);
        copied += got;
    }
    return failure ? failure : file.commit();
}

// Keeps the file at `target` as the next numbered backup of `path`: a second name of the same
// file (the rename that follows gives `path` a new file, so the old one stays as it is), or a
// copy where the file system cannot give one. Returns 0 and the backup's name, or an error.
int keepBackup(const std::string& path, const std::string& target, std::string& made)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string backup = nextBackupName(path);
        int error = ::link(target.c_str(), backup.c_str()) == 0 ? 0 : errno;
        if (error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP)
            error = copyBackup(target, backup);
        if (error == 0) {
            made = backup;
            return 0;
        }
        if (error != EEXIST) // another program took this number meanwhile: take the next
            return error;
    }
    return EEXIST;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes the canonical archive into `file`'s temporary, reads it back and checks it. Returns the
// temporary, opened for reading, or null with `result.error` set (the temporary discarded).
// `shown` names the output in messages; `kept` says what stays as it was.
std::shared_ptr<FileSource> writeChecked(const ArchivePlan& canonical, const SaveOptions& options,
                                         SaveFile& file, const std::string& shown, const std::string& kept,
                                         SaveResult& result)
{
    SaveFileSink fileSink(file);
    std::unique_ptr<ArchiveSink> wrapped = options.wrapSink ? options.wrapSink(fileSink) : nullptr;
    WriteResult written = writeArchive(canonical, wrapped ? *wrapped : fileSink, options.callbacks);
    if (written.ok())
        if (const int error = fileSink.flush())
            written.error = "Couldn't write the archive: " + std::string(std::strerror(error));
    if (!written.ok()) {
        file.discard();
        result.error = written.error + kept;
        return nullptr;
    }
    if (options.step)
        options.step(SaveStep::Written);

    // Read the temporary back before it takes the archive's name.
    std::string error;
    std::shared_ptr<FileSource> readBack = FileSource::open(file.temporaryPath(), &error);
    if (!readBack) {
        file.discard();
        result.error = "Couldn't read back the archive written for " + shown + ": " + error + kept;
        return nullptr;
    }
    if (const std::string mismatch = confirmWritten(*readBack, canonical.records, written.digests);
        !mismatch.empty()) {
        file.discard();
        result.error = "The archive written for " + shown + " did not read back as meant (" + mismatch +
                       "), so it was deleted" + kept;
        return nullptr;
    }
    // The same checks verify makes, on every archive written.
    const VerifyReport report = verifyArchive(*readBack);
    if (!report.ok()) {
        file.discard();
        result.error = "The archive written for " + shown + " fails verification (" +
                       report.problems[0].where + ": " + report.problems[0].what + "), so it was deleted" +
                       kept;
        return nullptr;
    }
    result.size = readBack->size();
    if (options.step)
        options.step(SaveStep::ReadBack);
    return readBack;
}

} // namespace

std::string nextBackupName(const std::string& path)
{
    std::string folder, name;
    splitPath(path, folder, name);
    unsigned long highest = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        const std::string prefix = name + ".~";
        while (const dirent* item = ::readdir(dir)) {
            const std::string other = item->d_name;
            if (other.size() <= prefix.size() + 1 || other.compare(0, prefix.size(), prefix) != 0 ||
                other.back() != '~')
                continue;
            const std::string digits = other.substr(prefix.size(), other.size() - prefix.size() - 1);
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            highest = std::max(highest, std::stoul(digits));
        }
        ::closedir(dir);
    }
    return path + ".~" + std::to_string(highest + 1) + "~";
}

SaveResult saveArchive(const std::string& path, const ArchivePlan& plan, const SaveOptions& options)
{
    SaveResult result;
    const auto step = [&](SaveStep done) {
        if (options.step)
            options.step(done);
    };
    if (const std::string problem = layoutProblem(plan.records); !problem.empty()) {
        result.error = "The archive cannot be written: " + problem + unchanged(path);
        return result;
    }

    ArchiveLock ownLock;
    const ArchiveLock* lock = options.lock;
    if (!lock) {
        std::string why;
        ownLock = ArchiveLock::acquire(path, options.lockWait, &why, options.waiting);
        if (!ownLock.ok()) {
            result.error = "Couldn't write " + path + ": " + why + unchanged(path);
            return result;
        }
        lock = &ownLock;
    }

    struct stat existing
    {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (!options.replaceWriteProtected && isWriteProtected(path)) {
            result.error = path + " is write-protected, so it was left as it is";
            result.writeProtected = true;
            return result;
        }
        // A pack over one of the files it is made from would destroy that file, the user's source.
        for (const std::string& input : options.inputs) {
            struct stat info
            {};
            if (::stat(input.c_str(), &info) == 0 && sameFile(info, existing)) {
                result.error = "Couldn't write " + path + ": it is " + input +
                               ", one of the files the archive is made from" + unchanged(path);
                return result;
            }
        }
    }

    ArchivePlan canonical;
    canonical.records = canonicalLayout(plan.records);
    canonical.contents = plan.contents;

    SaveFile file(path, NonRegularTarget::Refuse);
    if (const int error = file.open()) {
        // A target that is not a regular file is left alone, as its description says already.
        result.error =
            openFailure(path, file, error) + (error == kNotRegularFile ? std::string() : unchanged(path));
        return result;
    }
    if (!writeChecked(canonical, options, file, path, unchanged(path), result))
        return result;

    // Right before the rename, with the new archive safe on the disk: the archive must still be
    // the file that was read, and its backup is made.
    std::string refusal;
    file.setBeforeRename([&]() -> int {
        std::string what;
        if (lock->unchanged(path, &what) != 0) {
            refusal = path + " changed while the new archive was written (" + what +
                      "), so the new archive was not saved; run the command again";
            return ESTALE;
        }
        struct stat info
        {};
        if (options.backup && ::stat(file.targetPath().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (const int failure = keepBackup(path, file.targetPath(), result.backup)) {
                refusal = "Couldn't keep the backup of " + path + ": " + std::strerror(failure);
                return failure;
            }
            step(SaveStep::BackupKept);
        }
        return 0;
    });
    if (const int failure = file.commit()) {
        result.error =
            (refusal.empty() ? "Couldn't write " + path + ": " + SaveFile::describe(failure) : refusal) +
            unchanged(path);
        return result;
    }
    step(SaveStep::Renamed);
    return result;
}

SaveResult streamArchive(ArchiveSink& out, const ArchivePlan& plan, const std::string& temporaryFolder,
                         const SaveOptions& options)
{
    static const std::string kShown = "standard output";
    static const std::string kNothing = "; nothing was written";
    SaveResult result;
    if (const std::string problem = layoutProblem(plan.records); !problem.empty()) {
        result.error = "The archive cannot be written: " + problem + kNothing;
        return result;
    }
    ArchivePlan canonical;
    canonical.records = canonicalLayout(plan.records);
    canonical.contents = plan.contents;

    // The temporary is never renamed: the name beside which it is made only places it.
    SaveFile file(temporaryFolder + "/tallowmere-standard-output.wdg", NonRegularTarget::Refuse);
    if (const int error = file.open()) {
        result.error = "Couldn't make a temporary file in " + temporaryFolder + ": " +
                       SaveFile::describe(error) + kNothing;
        return result;
    }
    const std::shared_ptr<FileSource> readBack =
        writeChecked(canonical, options, file, kShown, kNothing, result);
    if (!readBack)
        return result;
    std::vector<char> buffer(256 * 1024);
    for (std::uint64_t copied = 0; copied < readBack->size();) {
        std::size_t got = 0;
        try {
            got = readBack->readAt(copied, buffer.data(), buffer.size());
        } catch (const std::exception& readFailure) {
            file.discard();
            result.error = std::string("Couldn't read back the archive written for standard output: ") +
                           readFailure.what() + "; it was cut short";
            return result;
        }
        if (got == 0)
            break;
        if (const int error = out.write(buffer.data(), got)) {
            file.discard();
            result.error = std::string("Couldn't write to standard output: ") + std::strerror(error) +
                           (copied == 0 ? kNothing : "; it was cut short");
            return result;
        }
        copied += got;
    }
    file.discard();
    return result;
}

} // namespace tallowmere
