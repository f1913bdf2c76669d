#include "extract/ExtractEngine.h"

#include "archive/ContentKind.h"

#include "archive/ArchiveError.h"
#include "archive/FileListFilter.h"
#include "archive/Latin1Text.h"
#include "catalogue/LineReader.h"
#include "extract/Folders.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace tallowmere {
namespace {

// Data moves in pieces of this size, so memory use does not grow with an entry's size.
constexpr std::size_t kPieceSize = 64000;

// Catalogue directory texts separate their levels with backslashes.
constexpr char kDirectorySeparator = '\\';

// "name (2).ext": the number goes before the last extension, so the file keeps its type.
std::string numberedName(const std::string& name, int number)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stem) + " (" + std::to_string(number) + ")" + name.substr(stem);
}

enum class Outcome
{
    Written,
    Kept,
    Skipped,
    Refused,
    Aborted,
};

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
    std::optional<Outcome> ask(ExtractProblem problem, int row, Outcome ignored)
    {
        problem.row = row;
        if (!m_callbacks.question)
            return Outcome::Aborted;
        return settle(m_callbacks.question(problem), ignored);
    }

    bool dataInArchive(const Entry& entry) const
    {
        return entryData(entry, m_archive.source->size()) == EntryData::InArchive;
    }

    // Copies the entry's data into `out` and puts it in place; on failure fills in the problem's
    // kind and reason.
    bool copy(const Entry& entry, OutputFile& out, ExtractProblem& problem);

    const LoadedArchive& m_archive;
    const std::string& m_location;
    bool m_createdirs;
    const ExtractCallbacks& m_callbacks;
    OutputFiles& m_files;
    ExtractReport& m_report;
    std::set<std::string> m_writtenPaths; // every output path this run has put a file at
    std::set<std::string> m_replacedPaths;
    // OverwritePolicy::Rename: per output path, the number its next copy tries first, so that many
    // entries of one name do not each try every number taken before them.
    std::map<std::string, int> m_nextNumber;
    std::vector<char> m_piece = std::vector<char>(kPieceSize);
};

bool Run::copy(const Entry& entry, OutputFile& out, ExtractProblem& problem)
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
            problem.kind = ExtractProblemKind::Read;
            problem.readError = error.what();
            return false;
        }
        if (got != piece) {
            problem.kind = ExtractProblemKind::Read;
            problem.archiveEnds = true;
            return false;
        }
        if (const int error = out.write(m_piece.data(), piece)) {
            problem.kind = ExtractProblemKind::Write;
            problem.error = error;
            return false;
        }
    }
    if (const int error = out.close()) {
        problem.kind = ExtractProblemKind::Write;
        problem.error = error;
        return false;
    }
    if (const int error = out.commit()) {
        // The old file could not be replaced after all (a folder put there meanwhile, a sticky
        // folder where the file is someone else's, ...).
        problem.kind = ExtractProblemKind::Access;
        problem.error = error;
        return false;
    }
    return true;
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
        ExtractProblem problem;
        problem.kind = ExtractProblemKind::UnsafePath;
        problem.path = m_location + kPathSeparator;
        if (useDirectory) {
            std::string directory = entry.directory;
            for (char& c : directory)
                if (c == kDirectorySeparator)
                    c = kPathSeparator;
            problem.path += latin1ToUtf8(directory) + kPathSeparator;
        }
        problem.path += latin1ToUtf8(entry.name);
        if (const auto end = ask(problem, row, Outcome::Refused))
            return *end;
    }
    for (std::string& component : components)
        component = latin1ToUtf8(component);
    const std::string baseName = latin1ToUtf8(entry.name);

    for (;;) {
        std::string folderPath = m_location + kPathSeparator;
        for (const std::string& component : components)
            folderPath += component + kPathSeparator;

        if (!dataInArchive(entry)) {
            ExtractProblem problem;
            problem.kind = ExtractProblemKind::Read;
            problem.path = folderPath + baseName;
            problem.archiveEnds = true;
            if (const auto end = ask(problem, row, Outcome::Skipped))
                return *end;
            continue;
        }

        // The sub-folders, walked without following links; one that cannot be made sends the
        // file into the destination folder itself.
        FolderOpening opening = m_files.openFolder(m_location, components);
        if (!opening.folder && !opening.link.empty()) {
            ExtractProblem problem;
            problem.kind = ExtractProblemKind::FolderLink;
            problem.path = folderPath + baseName;
            problem.link = opening.link;
            if (const auto end = ask(problem, row, Outcome::Refused))
                return *end;
            continue;
        }
        ExtractProblem facts; // what every question about this attempt shares
        if (!opening.folder && !components.empty()) {
            // The level that failed, not the whole path: a file standing where "sub" should be
            // is what the user has to move.
            facts.fallbackFolder =
                opening.failedFolder.empty() ? folderPath : opening.failedFolder + kPathSeparator;
            facts.fallbackError = opening.error;
            folderPath = m_location + kPathSeparator;
            opening = m_files.openFolder(m_location, {});
        }
        facts.path = folderPath + baseName;
        if (!opening.folder) {
            // The destination itself can no longer be opened.
            ExtractProblem problem = facts;
            problem.kind = ExtractProblemKind::Create;
            problem.error = opening.error;
            if (const auto end = ask(problem, row, Outcome::Skipped))
                return *end;
            continue;
        }
        OutputFolder& folder = *opening.folder;

        // Replace step: what is at the output path is only looked at here. It is replaced by the
        // rename once the new file is complete, so it survives every failure before that.
        std::string name = baseName;
        std::string path = folderPath + name;
        for (;;) {
            Replaceable replaceable = folder.replaceable(name);
            if (replaceable.exists && m_callbacks.overwrite != OverwritePolicy::Replace) {
                if (m_callbacks.overwrite == OverwritePolicy::Skip)
                    return Outcome::Kept;
                if (m_callbacks.overwrite == OverwritePolicy::Fail) {
                    m_report.existing = path;
                    return Outcome::Aborted;
                }
                int& next = m_nextNumber.try_emplace(folderPath + baseName, 2).first->second;
                for (; replaceable.exists; ++next) {
                    name = numberedName(baseName, next);
                    replaceable = folder.replaceable(name);
                }
                path = folderPath + name;
            }
            if (replaceable.error == 0)
                break;
            ExtractProblem problem = facts;
            problem.path = path;
            problem.kind = ExtractProblemKind::Access;
            problem.error = replaceable.error;
            problem.writeProtected = replaceable.writeProtected;
            if (const auto end = ask(problem, row, Outcome::Skipped))
                return *end;
            name = baseName;
            path = folderPath + name;
        }
        facts.path = path;

        std::unique_ptr<OutputFile> out;
        for (;;) {
            int error = 0;
            out = folder.create(name, &error);
            if (out)
                break;
            ExtractProblem problem = facts;
            problem.kind = ExtractProblemKind::Create;
            problem.error = error;
            if (const auto end = ask(problem, row, Outcome::Skipped))
                return *end;
        }

        ExtractProblem problem = facts;
        if (copy(entry, *out, problem)) {
            if (!m_writtenPaths.insert(path).second) {
                ++m_report.replacedWrites;
                if (m_replacedPaths.insert(path).second)
                    m_report.replacedInRun.push_back(path);
            }
            if (m_callbacks.written)
                m_callbacks.written(path);
            if (!facts.fallbackFolder.empty())
                m_report.folderFallbacks.push_back({facts.fallbackFolder, facts.fallbackError, path});
            return Outcome::Written;
        }
        problem.copyBegun = true;
        if (const int error = out->discard()) {
            problem.leftover = out->temporaryPath();
            problem.leftoverError = error;
        }
        out.reset();
        if (const auto end = ask(problem, row, Outcome::Skipped))
            return *end;
    }
}

} // namespace

bool parseOverwritePolicy(const std::string& text, OverwritePolicy& policy)
{
    static const std::pair<const char*, OverwritePolicy> names[] = {
        {"replace", OverwritePolicy::Replace},
        {"skip", OverwritePolicy::Skip},
        {"rename", OverwritePolicy::Rename},
        {"fail", OverwritePolicy::Fail},
    };
    for (const auto& [word, value] : names)
        if (text == word) {
            policy = value;
            return true;
        }
    return false;
}

bool directoryComponents(const std::string& directory, std::vector<std::string>& components)
{
    return safePathParts(directory, std::string(1, kDirectorySeparator), components);
}

std::string printablePath(const std::string& path)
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
        case Outcome::Kept:
            ++report.kept;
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
