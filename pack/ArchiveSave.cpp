#include "pack/ArchiveSave.h"

#include "archive/ArchiveVerifier.h"
#include "files/SaveFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace tallowmere {
namespace {

class SaveFileSink final : public ArchiveSink
{
public:
    explicit SaveFileSink(SaveFile& file) : m_file(file) {}
    int write(const char* data, std::size_t length) override { return m_file.write(data, length); }

private:
    SaveFile& m_file;
};

std::string unchanged(const std::string& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0 ? "; " + path + " is unchanged" : "; nothing was written";
}

// Copies the file at `path` to `path`.bak through a temporary.
std::string keepBackup(const std::string& path)
{
    std::string error;
    const std::shared_ptr<FileSource> source = FileSource::open(path, &error);
    if (!source)
        return "Couldn't read " + path + " to keep it as a backup: " + error;
    const std::string backup = path + ".bak";
    SaveFile file(backup, NonRegularTarget::Refuse);
    int failure = file.open();
    std::vector<char> buffer(256 * 1024);
    std::uint64_t copied = 0;
    while (!failure && copied < source->size()) {
        std::size_t got = 0;
        try {
            got = source->readAt(copied, buffer.data(), buffer.size());
        } catch (const std::exception& readFailure) {
            return "Couldn't read " + path + " to keep it as a backup: " + readFailure.what();
        }
        if (got == 0)
            break;
        failure = file.write(buffer.data(), got);
        copied += got;
    }
    if (!failure)
        failure = file.commit();
    if (failure)
        return "Couldn't write the backup " + backup + ": " + SaveFile::describe(failure);
    return {};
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
    const WriteResult written = writeArchive(canonical, wrapped ? *wrapped : fileSink, options.callbacks);
    if (!written.ok()) {
        file.discard();
        result.error = written.error + kept;
        return nullptr;
    }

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
    return readBack;
}

} // namespace

SaveResult saveArchive(const std::string& path, const ArchivePlan& plan, const SaveOptions& options)
{
    SaveResult result;
    if (const std::string problem = layoutProblem(plan.records); !problem.empty()) {
        result.error = "The archive cannot be written: " + problem + unchanged(path);
        return result;
    }
    ArchivePlan canonical;
    canonical.records = canonicalLayout(plan.records);
    canonical.contents = plan.contents;

    SaveFile file(path, NonRegularTarget::Refuse);
    if (const int error = file.open()) {
        // A target that is not a regular file is left alone, as its description says already.
        result.error = "Couldn't write " + path + ": " + SaveFile::describe(error) +
                       (error == kNotRegularFile ? std::string() : unchanged(path));
        return result;
    }
    if (!writeChecked(canonical, options, file, path, unchanged(path), result))
        return result;

    if (options.backup) {
        struct stat info
        {};
        if (::stat(path.c_str(), &info) == 0) {
            if (std::string why = keepBackup(path); !why.empty()) {
                file.discard();
                result.error = why + unchanged(path);
                return result;
            }
        }
    }
    if (const int failure = file.commit()) {
        result.error = "Couldn't write " + path + ": " + SaveFile::describe(failure) + unchanged(path);
        return result;
    }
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
