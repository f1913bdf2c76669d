#include "extract/ExtractEngine.h"

#include "archive/ArchiveError.h"
#include "archive/FileListFilter.h"
#include "archive/Latin1Text.h"
#include "catalogue/LineReader.h"
#include "extract/Folders.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace tallowmere {
namespace {

// Data moves in pieces of this size, so memory use does not grow with an entry's size.
constexpr std::size_t kPieceSize = 64000;

// Catalogue directory texts separate their levels with backslashes.
constexpr char kDirectorySeparator = '\\';

constexpr char kIgnoreHint[] = "Choose Ignore to continue with the next file.";

std::string describe(int error)
{
    return std::strerror(error);
}

// The path as a message shows it: a NUL, which no path can hold, is shown as "\0".
std::string shownPath(const std::string& path)
{
    std::string shown;
    for (const char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown.push_back(c);
    }
    return shown;
}

std::string accessMessage(const std::string& path)
{
    return "Couldn't access the file. " + path + "\r\r" +
           "Make sure you're not trying to overwrite a write-protected file. " + kIgnoreHint;
}

std::string createMessage(const std::string& path)
{
    return "Couldn't create the file \r" + path + "\r" +
           "Make sure you have write access to whereever you're extracting and that the filename does "
           "not contain invalid characters.";
}

std::string unsafeMessage(const std::string& path)
{
    return "Couldn't extract the file " + shownPath(path) + "\r\r" +
           "Its name or directory in the archive would lead outside the destination folder or is not a "
           "valid file name, so it was not written. " +
           kIgnoreHint;
}

// What became of a file left incomplete, for the read and write messages.
std::string leftoverText(bool created, int discardError)
{
    if (!created)
        return "Nothing was written.";
    if (discardError == 0)
        return "The incomplete file was deleted.";
    return "The incomplete file could not be deleted (" + describe(discardError) + ").";
}

std::string readMessage(const std::string& path, const std::string& reason, bool created, int discardError)
{
    return "Couldn't read the file " + path + " from the archive: " + reason + "\r\r" +
           leftoverText(created, discardError) + " " + kIgnoreHint;
}

std::string writeMessage(const std::string& path, const std::string& reason, int discardError)
{
    return "Couldn't write the file " + path + ": " + reason + "\r\r" + leftoverText(true, discardError) +
           " " + kIgnoreHint;
}

const char kArchiveEnds[] = "the archive ends before the entry's data does.";

enum class Outcome
{
    Written,
    Skipped,
    Refused,
    Aborted,
};

class Run
{
public:
    Run(const LoadedArchive& archive, const std::string& location, bool createdirs,
        const ExtractCallbacks& callbacks, OutputFiles& files, ExtractReport& report)
        : m_archive(archive), m_location(location), m_createdirs(createdirs), m_callbacks(callbacks),
          m_files(files), m_report(report)
    {}

    Outcome entry(int row);

private:
    ExtractAnswer ask(ExtractProblemKind kind, int row, const std::string& path, const std::string& message)
    {
        if (!m_callbacks.question)
            return ExtractAnswer::Abort;
        return m_callbacks.question(ExtractProblem{kind, row, path, message});
    }

    bool dataInArchive(const Entry& entry) const
    {
        if (entry.dataOffset < 0)
            return false;
        const auto start = static_cast<std::uint64_t>(entry.dataOffset);
        const std::uint64_t archiveSize = m_archive.source->size();
        return start <= archiveSize && entry.size <= archiveSize - start;
    }

    struct CopyFailure
    {
        ExtractProblemKind kind = ExtractProblemKind::Write;
        std::string reason;
    };
    bool copy(const Entry& entry, OutputFile& out, CopyFailure& failure);

    const LoadedArchive& m_archive;
    const std::string& m_location;
    bool m_createdirs;
    const ExtractCallbacks& m_callbacks;
    OutputFiles& m_files;
    ExtractReport& m_report;
    std::vector<char> m_piece = std::vector<char>(kPieceSize);
};

bool Run::copy(const Entry& entry, OutputFile& out, CopyFailure& failure)
{
    const auto base = static_cast<std::uint64_t>(entry.dataOffset);
    const std::uint64_t size = entry.size;
    for (std::uint64_t pos = 0; pos <= size; pos += kPieceSize) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, size - pos));
        if (piece == 0)
            continue;
        std::size_t got = 0;
        try {
            got = m_archive.source->readAt(base + pos, m_piece.data(), piece);
        } catch (const ArchiveError& error) {
            failure = {ExtractProblemKind::Read, std::string("read error (") + error.what() + ")."};
            return false;
        }
        if (got != piece) {
            failure = {ExtractProblemKind::Read, kArchiveEnds};
            return false;
        }
        if (const int error = out.write(m_piece.data(), piece)) {
            failure = {ExtractProblemKind::Write, describe(error)};
            return false;
        }
    }
    if (const int error = out.close()) {
        failure = {ExtractProblemKind::Write, describe(error)};
        return false;
    }
    return true;
}

// Abort and Ignore end the entry in hand; Retry (no outcome) goes round again.
std::optional<Outcome> settle(ExtractAnswer answer, Outcome ignored)
{
    switch (answer) {
    case ExtractAnswer::Abort:
        return Outcome::Aborted;
    case ExtractAnswer::Ignore:
        return ignored;
    case ExtractAnswer::Retry:
        break;
    }
    return std::nullopt;
}

Outcome Run::entry(int row)
{
    const Entry& entry = m_archive.entries[row];
    const bool useDirectory = m_createdirs && entry.directory.size() > 2;
    std::vector<std::string> components;
    for (;;) {
        components.clear();
        if (isSafeFileName(entry.name) && (!useDirectory || directoryComponents(entry.directory, components)))
            break;
        std::string attempted = m_location + kPathSeparator;
        if (useDirectory) {
            std::string directory = entry.directory;
            for (char& c : directory)
                if (c == kDirectorySeparator)
                    c = kPathSeparator;
            attempted += latin1ToUtf8(directory) + kPathSeparator;
        }
        attempted += latin1ToUtf8(entry.name);
        if (const auto end =
                settle(ask(ExtractProblemKind::UnsafePath, row, attempted, unsafeMessage(attempted)),
                       Outcome::Refused))
            return *end;
    }

    std::string folder = m_location + kPathSeparator;
    std::string subFolder;
    if (!components.empty()) {
        subFolder = folder;
        for (const std::string& component : components)
            subFolder += latin1ToUtf8(component) + kPathSeparator;
    }
    const std::string name = latin1ToUtf8(entry.name);
    bool folderReady = subFolder.empty();

    for (;;) {
        if (!dataInArchive(entry)) {
            const std::string path = (subFolder.empty() ? folder : subFolder) + name;
            if (const auto end = settle(
                    ask(ExtractProblemKind::Read, row, path, readMessage(path, kArchiveEnds, false, 0)),
                    Outcome::Skipped))
                return *end;
            continue;
        }

        if (!folderReady) {
            folderReady = true;
            if (MakePath(subFolder)) {
                folder = subFolder;
            } else {
                m_report.folderFallbacks.push_back(subFolder);
            }
        }
        const std::string path = folder + name;

        for (;;) {
            const int error = m_files.removeExisting(path);
            if (error == 0 || error == ENOENT)
                break;
            if (const auto end =
                    settle(ask(ExtractProblemKind::Access, row, path, accessMessage(path)), Outcome::Skipped))
                return *end;
        }

        std::unique_ptr<OutputFile> out;
        for (;;) {
            int error = 0;
            out = m_files.create(path, &error);
            if (out)
                break;
            if (const auto end =
                    settle(ask(ExtractProblemKind::Create, row, path, createMessage(path)), Outcome::Skipped))
                return *end;
        }

        CopyFailure failure;
        if (copy(entry, *out, failure))
            return Outcome::Written;
        out.reset();
        const int discardError = m_files.discard(path);
        const std::string message = failure.kind == ExtractProblemKind::Read
                                        ? readMessage(path, failure.reason, true, discardError)
                                        : writeMessage(path, failure.reason, discardError);
        if (const auto end = settle(ask(failure.kind, row, path, message), Outcome::Skipped))
            return *end;
    }
}

} // namespace

bool directoryComponents(const std::string& directory, std::vector<std::string>& components)
{
    components.clear();
    std::size_t position = 0;
    while (position <= directory.size()) {
        std::size_t end = directory.find(kDirectorySeparator, position);
        if (end == std::string::npos)
            end = directory.size();
        const std::string component = directory.substr(position, end - position);
        position = end + 1;
        if (component.empty())
            continue;
        if (component == "." || component == ".." ||
            component.find_first_of(std::string("/:\0", 3)) != std::string::npos)
            return false;
        components.push_back(component);
    }
    return true;
}

bool isSafeFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

ExtractReport extractFiles(const LoadedArchive& archive, const std::vector<ExtractItem>& items,
                           const std::string& location, bool allfiles, bool createdirs,
                           const ExtractCallbacks& callbacks)
{
    ExtractReport report;
    if (!DirExists(location)) {
        report.destinationMissing = true;
        return report;
    }

    // Collection pass: reads the list and the table only.
    std::vector<int> rows;
    for (const ExtractItem& item : items) {
        const int row = rowFromKey(item.key);
        if (row < 0 || row >= archive.entries.count())
            continue; // not a key the file list makes
        const Entry& entry = archive.entries[row];
        if ((allfiles || item.selected) && !entry.passThrough) {
            rows.push_back(row);
            report.bytesTotal += entry.size;
        }
    }
    report.qualifying = rows.size();

    DiskOutputFiles disk;
    OutputFiles& files = callbacks.files ? *callbacks.files : disk;
    Run run(archive, location, createdirs, callbacks, files, report);
    std::uint64_t bytesDone = 0;
    for (const int row : rows) {
        const std::uint32_t size = archive.entries[row].size;
        switch (run.entry(row)) {
        case Outcome::Written:
            ++report.written;
            report.bytesWritten += size;
            break;
        case Outcome::Skipped:
            ++report.skipped;
            break;
        case Outcome::Refused:
            ++report.refused;
            break;
        case Outcome::Aborted:
            // The bar keeps the last share it showed.
            report.aborted = true;
            return report;
        }
        bytesDone += size;
        if (callbacks.progress) {
            const double share = report.bytesTotal == 0 ? 0.0
                                                        : static_cast<double>(bytesDone) * 100.0 /
                                                              static_cast<double>(report.bytesTotal);
            callbacks.progress(progressPercent(share));
        }
    }
    if (callbacks.progress)
        callbacks.progress(0);
    return report;
}

} // namespace tallowmere
