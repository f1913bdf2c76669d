/*
 * Runs the catalogue command. Every resource list named is read whole, parsed and handed to one
 * CatalogueBuilder in the order found, and the first list that can't be read, parsed or added ends
 * the run before anything is written. Key collisions the builder found are only reported. The
 * chosen lines are then checked against the rows the catalogue is searched in, and written to
 * standard output or, through saveAtomically, to the --output file.
 */
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/Catalogues.h"
#include "cli/CliSupport.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace tallowmere::cli {
namespace {

// Reads in binary mode, so line ends and Latin-1 bytes reach the parser unchanged; false when the
// file can't be opened or the stream goes bad.
bool readWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream read;
    read << in.rdbuf();
    bytes = read.str();
    return !in.bad();
}

std::string where(const CatalogueBuilder::Origin& origin)
{
    if (origin.line == 0)
        return origin.list + " (the list's own name)";
    return origin.list + ":" + std::to_string(origin.line);
}

// Collisions are printed as warnings only: they never make the command fail.
void reportCollisions(std::ostream& err, const char* what,
                      const std::vector<CatalogueBuilder::Collision>& found)
{
    for (const CatalogueBuilder::Collision& collision : found)
        err << "Collision: " << what << " \"" << printable(latin1ToUtf8(collision.dropped)) << "\" at "
            << printable(where(collision.droppedFrom)) << " has the key " << collision.key << " of \""
            << printable(latin1ToUtf8(collision.kept)) << "\" at " << printable(where(collision.keptFrom))
            << "; the first is kept, the other can never be found.\n";
}

} // namespace

// catalogue [--types] [--output FILE] [--force] SOURCE...: "Files.txt" (or "Types.txt") lines from
// resource lists, see CatalogueBuilder. Nothing is written when a list can't be read or parsed, or
// when lines would lie past the catalogue's searchable rows and --force is not given.
int catalogueCommand(const Invocation& call)
{
    std::vector<ResourceListSource> lists;
    std::string error;
    // The lists are resolved from the positional arguments before any is read, so a bad argument
    // stops the run at once.
    if (!findResourceLists(call.positionals, lists, error)) {
        call.err << error << "\n";
        return kFailure;
    }

    CatalogueBuilder builder;
    for (const ResourceListSource& list : lists) {
        std::string text;
        if (!readWhole(list.path, text)) {
            call.err << "Cannot read " << list.path << "\n";
            return kFailure;
        }
        // Each list is parsed on its own, so a parse error's line counts within that list and is
        // printed as path:line.
        const ParsedResourceList parsed = parseResourceList(text);
        if (!parsed.ok) {
            call.err << printable(list.path) << ":" << parsed.error.line << ": "
                     << printable(latin1ToUtf8(parsed.error.message)) << "\n";
            return kFailure;
        }
        CatalogueBuilder::Refusal refusal;
        // The builder gets the list's file name apart from its full path, together with the
        // directory found for it.
        const std::string name = std::filesystem::path(list.path).filename().string();
        // A refusal ends the run with nothing written, even when earlier lists were added without
        // trouble.
        if (!builder.addList(list.path, name, list.directory, parsed.files, refusal)) {
            call.err << printable(where(refusal.where)) << ": " << printable(latin1ToUtf8(refusal.message))
                     << "\n";
            return kFailure;
        }
    }
    reportCollisions(call.err, "name", builder.nameCollisions());
    reportCollisions(call.err, "type", builder.typeCollisions());

    const bool types = call.has("--types");
    // --types picks the type lines instead of the file lines, and the searchable limit below
    // follows the same choice.
    const std::vector<std::string> lines = types ? builder.typeLines() : builder.fileLines();
    const std::size_t searchable =
        static_cast<std::size_t>(types ? TypeCatalogue::kSearchableRows : NameCatalogue::kSearchableRows);
    // Example: with 130 lines and 100 searchable rows, the message says 30 of 130 lines can never
    // be found.
    if (lines.size() > searchable) {
        call.err << lines.size() - searchable << " of " << lines.size()
                 << " lines can never be found: " << (types ? "Types.txt" : "Files.txt")
                 << " is searched in its first " << searchable << " lines only.";
        if (!call.has("--force")) {
            call.err << " Nothing written; --force writes them all.\n";
            return kFailure;
        }
        // With --force the warning ends its own line and every line is still written.
        call.err << "\n";
    }

    std::string bytes;
    // Every line, the last one included, ends in LF; with no lines the output is empty.
    for (const std::string& line : lines)
        bytes += line + '\n';
    const auto output = call.values.find("--output");
    // '-' also means standard output. The bytes are written raw and flushed at once, so a failed
    // write is seen here and fails the command.
    if (output == call.values.end() || output->second == "-") {
        call.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        call.out.flush();
        if (!call.out) {
            call.err << "Error writing the catalogue to standard output.\n";
            return kFailure;
        }
        return kSuccess;
    }
    // The error text comes from saveAtomically and is printed as it is.
    if (!saveAtomically(output->second, bytes, error)) {
        call.err << error << "\n";
        return kFailure;
    }
    // The summary follows only a file output, so when standard output is the destination it holds
    // nothing but the catalogue.
    if (!call.has("--quiet"))
        call.out << plural(lists.size(), "resource list") << " read, " << plural(lines.size(), "line")
                 << " written to " << printable(output->second) << "\n";
    // A summary that couldn't be printed still fails the command, even though the file was saved.
    return call.out ? kSuccess : kFailure;
}

} // namespace tallowmere::cli
