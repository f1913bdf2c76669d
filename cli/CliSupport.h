#pragma once

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "archive/Latin1Text.h"
#include "cli/Cli.h"
#include "references/ContentIndex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tallowmere::cli {

// One parsed command line.
struct Invocation
{
    std::string command;
    std::set<std::string> flags; // switches given, e.g. "--json"
    std::map<std::string, std::string>
        values; // options with a value, e.g. "--rows" -> "0,5" (the last given)
    std::vector<std::string> positionals;
    std::ostream& out;
    std::ostream& err;
    const Environment& env;
    // Every value of each option given, in order, for the repeatable ones such as "--exclude".
    std::map<std::string, std::vector<std::string>> lists = {};

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    ViewFilters filters() const;
};

enum ExitStatus
{
    kSuccess = 0,
    kFailure = 1,
    kUsage = 2,
};

// Loads the catalogues from --catalogues or the usual folders. A missing "Files.txt" is reported
// on `err`; the run goes on with empty catalogues, as the window does, unless the user named the
// folder with --catalogues: then nothing is returned. `withRemembered` false leaves the
// remembered names out, for a caller that loads only those of its archive.
std::optional<Catalogues> commandCatalogues(const Invocation& call, bool withRemembered = true);

// Whether this run reads and adds remembered names: the setting, a user folder, no --no-remember.
bool remembering(const Invocation& call);

// Adds names the user gave to the remembered names; a failure is a note on `err` only.
void rememberGivenNames(const Invocation& call, const RememberedNames& given);

// Loads the catalogues (reporting a missing "Files.txt" and going on) and then the archive named
// by the first positional argument. Reports any failure on `err` and returns null.
// With `contents`, the archive's texts are also scanned into it, and the names they give are
// applied unless --no-content-names is given.
std::unique_ptr<LoadedArchive> openArchive(const Invocation& call, ContentIndex* contents = nullptr);

// `&contents` for openArchive, or null when --no-content-names turns the names from contents off:
// then the archive's texts are not read at all.
inline ContentIndex* contentsIfNamed(const Invocation& call, ContentIndex& contents)
{
    return call.has("--no-content-names") ? nullptr : &contents;
}

// The bytes of the archive named on the command line: a regular file is read in place; "-"
// (standard input), a pipe or a device is first copied whole into a private temporary file, as
// its bytes cannot be read at positions. Reports a failure on `err` and returns null.
std::shared_ptr<ByteSource> archiveBytes(const Invocation& call, const std::string& path);

// Scans a loaded archive's texts (ContentCommands.cpp); reports a scan cut short on `err`.
void readContents(const Invocation& call, const TypeCatalogue& types, LoadedArchive& archive,
                  ContentIndex& contents);

// The rows an entry argument names, read alike by every command: a row number ("3"), a list key
// ("item3"), or a name or shell pattern matched as extract matches it against the lines the list
// shows under the view filters (its names from the catalogues, tags, remembered names and the
// archive's texts); a name no listed line shows takes the rows of its hash, and "$HASH" those of
// that hash. `error` is set for a row number past the table's end.
struct EntryMatch
{
    std::vector<int> rows;
    std::string error;
};
// `withDuplicates`: a matched line brings the rows the list hides behind it (same name).
EntryMatch entryRows(const Invocation& call, const Entries& entries, const std::string& argument,
                     bool withDuplicates = false);

// "item3 body.json, item9 stats\body.json": the rows' keys and names, for a message.
std::string describeRows(const Entries& entries, const std::vector<int>& rows);

// The one row an argument names (entryRows); reports on `err` and returns -1 when it names none
// or several.
int parseRow(const Invocation& call, const std::string& text, const Entries& entries);

std::string jsonString(const std::string& latin1);

// A text for a message or a terminal: C0 controls and DEL are escaped (\t, \n, \r, \0, \x1b),
// so a name from an archive or a resource list can neither split a line nor steer the terminal.
std::string printable(const std::string& text);

// The one-line error form: "tallowmere-cli: SUBJECT: what happened". The subject is escaped.
std::string errorLine(const std::string& subject, const std::string& what);

// "1 file", "2 files".
std::string plural(std::uint64_t count, const char* word);

// The lines a command works on: the listed lines under the filters that PATTERNs take (all of
// them without patterns), less those --exclude matches or whose type is not --type. A pattern is
// a shell glob matched without regard to case against the file name and against
// "directory\name" (either separator). Every pattern that took no line is reported on `err`;
// `unmatched` tells whether there was one.
std::vector<FileListItem> selectLines(const Invocation& call, const std::vector<FileListItem>& listed,
                                      const std::vector<std::string>& patterns, bool& unmatched);

// Whether --type and --exclude leave an entry's line in.
bool keptBySelection(const Invocation& call, const Entry& entry);

// Whether the shell glob `pattern` matches the line's name or directory and name.
bool matchesLine(const std::string& pattern, const FileListItem& line);

// "--rows 0-5,9": rows in the order given, without repeats. False with `error` set when the text
// is malformed (an empty item, a number that is not one, a range that runs backwards).
bool parseRowList(const std::string& text, std::vector<int>& rows, std::string& error);

// Whether an argument is a row number rather than a pattern.
bool isRowNumber(const std::string& text);

// Commands, each in its own file.
int listCommand(const Invocation& call);
int headerCommand(const Invocation& call);
int entryCommand(const Invocation& call);
int catCommand(const Invocation& call);
int extractCommand(const Invocation& call);
int genCommand(const Invocation& call);
int hashCommand(const Invocation& call);
int catalogueCommand(const Invocation& call);
// Drawing and converting the game's assets (cli/PictureCommands.cpp); each command's help text
// is beside it there.
int renderCommand(const Invocation& call);
int convertCommand(const Invocation& call);
int namesCommand(const Invocation& call);
int refsCommand(const Invocation& call);
int unpackCommand(const Invocation& call);
int packCommand(const Invocation& call);
int addCommand(const Invocation& call);
int deleteCommand(const Invocation& call);
int setCommand(const Invocation& call);
int verifyCommand(const Invocation& call);
// Packages for today's game (cli/WzCommand.cpp).
int exportWzCommand(const Invocation& call);

// Help texts of the commands above that carry their own.

} // namespace tallowmere::cli
