/*
 * Converts a text listing into catalogue lines. Each listing line holding "name=[" yields a
 * five-field record line, and each holding "entry = [" yields a four-field entry line of type
 * MISCDATA; one line can yield both. generateCatalogue reads the listing with LineReader and
 * converts each line with convertListingLine. It buffers the output into a SaveFile and reports
 * progress as it goes, and it logs each part it could not convert as a skipped line rather than
 * failing.
 */
#include "catalogue/CatalogueGenerator.h"

#include "catalogue/LineReader.h"
#include "files/SaveFile.h"

namespace tallowmere {
namespace {

// The markers are matched as exact substrings, case and spacing included, so "entry=[" with no
// spaces is not an entry line.
constexpr char kNameMarker[] = "name=[";
constexpr char kTypeMarker[] = "type=[";
constexpr char kDirMarker[] = "dir=[";
constexpr char kEntryMarker[] = "entry = [";
constexpr char kHashMarker[] = "hash=";

// One bracket piece: the text between `marker` (its first occurrence in the line) and the first
// "]" after it, and where that bracket stands.
struct Bracketed
{
    std::string text;
    std::size_t close = std::string::npos;
};

std::optional<Bracketed> bracketed(const std::string& line, const std::string& marker, std::string& problem)
{
    // Each marker is searched from the start of the line, so the order of the pieces in the line
    // does not matter. The "]" is searched only after the marker.
    const std::size_t open = line.find(marker);
    if (open == std::string::npos) {
        problem = "no \"" + marker + "\"";
        return std::nullopt;
    }
    const std::size_t start = open + marker.size();
    const std::size_t close = line.find(']', start);
    if (close == std::string::npos) {
        problem = "no \"]\" after \"" + marker + "\"";
        return std::nullopt;
    }
    return Bracketed{line.substr(start, close - start), close};
}

// The token that starts three characters after a closing bracket (the bracket and the two
// characters after it are skipped) and runs up to the next space or the line end. Empty when the
// line ends before it.
std::string tokenAfter(const std::string& line, std::size_t close)
{
    // In "name=[x]  K1 y" the "]" stands at 7, so the token starts at 10 and reads "K1".
    const std::size_t start = close + 3;
    if (start >= line.size())
        return {};
    const std::size_t space = line.find(' ', start);
    return line.substr(start, space == std::string::npos ? std::string::npos : space - start);
}

std::optional<std::string> recordLine(const std::string& line, std::string& problem)
{
    const auto name = bracketed(line, kNameMarker, problem);
    if (!name)
        return std::nullopt;
    // The key is empty when the line ends within three characters of the bracket. It is refused
    // only after all three brackets have been found, so a missing bracket is the problem reported.
    const std::string key = tokenAfter(line, name->close);
    const auto type = bracketed(line, kTypeMarker, problem);
    if (!type)
        return std::nullopt;
    const std::string typeToken = tokenAfter(line, type->close);
    const auto dir = bracketed(line, kDirMarker, problem);
    if (!dir)
        return std::nullopt;
    if (key.empty()) {
        problem = "no key after \"name=[...]\"";
        return std::nullopt;
    }
    // The text of "dir=[...]" is required and copied, but the token after it is not read.
    return key + ',' + name->text + ',' + type->text + ',' + typeToken + ',' + dir->text;
}

std::optional<std::string> entryLine(const std::string& line, std::string& problem)
{
    const auto entry = bracketed(line, kEntryMarker, problem);
    if (!entry)
        return std::nullopt;
    const std::size_t hash = line.find(kHashMarker);
    if (hash == std::string::npos) {
        problem = "no \"hash=\"";
        return std::nullopt;
    }
    // The key is everything after the first "hash=" up to the line end, spaces included.
    const std::string key = line.substr(hash + std::char_traits<char>::length(kHashMarker));
    if (key.empty()) {
        problem = "nothing after \"hash=\"";
        return std::nullopt;
    }
    return key + ',' + entry->text + ",MISCDATA,";
}

} // namespace

ConvertedLine convertListingLine(const std::string& line)
{
    ConvertedLine converted;
    // One problem string serves both parts. Each failing part adds its own prefixed message, and a
    // line with neither marker yields nothing and no problem.
    std::string problem;
    if (line.find(kNameMarker) != std::string::npos) {
        converted.record = recordLine(line, problem);
        if (!converted.record)
            converted.problems.push_back("record line: " + problem);
    }
    if (line.find(kEntryMarker) != std::string::npos) {
        converted.entry = entryLine(line, problem);
        if (!converted.entry)
            converted.problems.push_back("entry line: " + problem);
    }
    return converted;
}

GeneratorOutcome generateCatalogue(const std::string& listingPath, const std::string& outputPath,
                                   const ProgressCallback& progress)
{
    GeneratorOutcome outcome;
    LineReader listing;
    std::string reason;
    if (!listing.open(listingPath, &reason)) {
        outcome.error = "Cannot open the listing " + listingPath + ": " + reason;
        return outcome;
    }

    // Written beside the target and moved over it at the end, so a failed run leaves an earlier
    // catalogue of that name as it was; a device or a pipe there is written into instead.
    SaveFile output(outputPath, NonRegularTarget::WriteInto);
    if (const int failure = output.open()) {
        outcome.error = "Cannot create " + outputPath + ": " + SaveFile::describe(failure);
        return outcome;
    }

    const std::uint64_t length = listing.fileSize();
    std::uint64_t count = 0;
    std::string line;
    std::string pending; // written in blocks, not a write for each line
    int writeFailure = 0;
    while (writeFailure == 0 && listing.readLine(line)) {
        ++outcome.linesRead;
        // Each line counts its length plus 3, so the progress is an estimate. It is reported only
        // while below the file size, so it never reaches 100. For a 1000-byte listing, a first
        // line of 97 bytes makes 100, which is 10%.
        count += line.size() + 3;
        if (count < length && progress)
            progress(progressPercent(static_cast<double>(count) * 100.0 / static_cast<double>(length)));

        const ConvertedLine converted = convertListingLine(line);
        for (const std::string& problem : converted.problems)
            outcome.skipped.push_back({outcome.linesRead, problem});
        for (const auto* piece : {&converted.record, &converted.entry}) {
            if (!*piece)
                continue;
            pending += **piece;
            pending += '\n';
            ++outcome.linesWritten;
        }
        // Output is flushed in blocks of about 64 KiB. The first write failure ends the loop.
        if (pending.size() >= 64 * 1024) {
            writeFailure = output.write(pending.data(), pending.size());
            pending.clear();
        }
    }
    if (writeFailure == 0)
        writeFailure = output.write(pending.data(), pending.size());
    // A final report of 0 resets the progress, whatever the outcome.
    if (progress)
        progress(0);

    // On a write failure the unfinished file is discarded, and the target is left as it was.
    if (writeFailure != 0) {
        outcome.error = "Cannot write " + outputPath + ": " + SaveFile::describe(writeFailure);
        output.discard();
        return outcome;
    }
    // The read failure is checked only after the commit, so the lines read before it are kept, yet
    // ok stays false.
    const bool readFailed = listing.failed();
    if (const int failure = output.commit()) {
        outcome.error = "Cannot write " + outputPath + ": " + SaveFile::describe(failure);
        return outcome;
    }
    if (readFailed) {
        outcome.error = "Reading the listing " + listingPath + " failed after line " +
                        std::to_string(outcome.linesRead) + "; the lines before it were written to " +
                        outputPath;
        return outcome;
    }
    // Skipped lines don't count against success. ok needs only the open, every write, the commit
    // and the whole read to succeed.
    outcome.ok = true;
    return outcome;
}

} // namespace tallowmere
