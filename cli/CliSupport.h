#pragma once

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "archive/Latin1Text.h"
#include "cli/Cli.h"
#include "references/ContentIndex.h"

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tallowmere::cli {

// One parsed command line.
struct Invocation
{
    std::string command;
    std::set<std::string> flags;               // switches given, e.g. "--json"
    std::map<std::string, std::string> values; // options with a value, e.g. "--rows" -> "0,5"
    std::vector<std::string> positionals;
    std::ostream& out;
    std::ostream& err;
    const Environment& env;

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    ViewFilters filters() const;
};

enum ExitStatus
{
    kSuccess = 0,
    kFailure = 1,
    kUsage = 2,
};

// Loads the catalogues from --catalogues or the usual folders, reporting a missing "Files.txt" on
// `err` and going on.
Catalogues commandCatalogues(const Invocation& call);

// Loads the catalogues (reporting a missing "Files.txt" and going on) and then the archive named
// by the first positional argument. Reports any failure on `err` and returns null.
// With `contents`, the archive's texts are also scanned into it, and the names they give are
// applied unless --no-content-names is given.
std::unique_ptr<LoadedArchive> openArchive(const Invocation& call, ContentIndex* contents = nullptr);

// Scans a loaded archive's texts (ContentCommands.cpp); reports a scan cut short on `err`.
void readContents(const Invocation& call, const TypeCatalogue& types, LoadedArchive& archive,
                  ContentIndex& contents);

// Parses a row number given on the command line; reports and returns -1 when it names no row.
int parseRow(const Invocation& call, const std::string& text, const Entries& entries);

std::string jsonString(const std::string& latin1);

// Commands, each in its own file.
int listCommand(const Invocation& call);
int headerCommand(const Invocation& call);
int entryCommand(const Invocation& call);
int catCommand(const Invocation& call);
int extractCommand(const Invocation& call);
int genCommand(const Invocation& call);
int hashCommand(const Invocation& call);
int catalogueCommand(const Invocation& call);
int namesCommand(const Invocation& call);
int refsCommand(const Invocation& call);
int unpackCommand(const Invocation& call);
int packCommand(const Invocation& call);
int addCommand(const Invocation& call);
int deleteCommand(const Invocation& call);
int setCommand(const Invocation& call);
int verifyCommand(const Invocation& call);

// Help texts of the commands above that carry their own.
extern const char kNamesHelp[];
extern const char kRefsHelp[];

} // namespace tallowmere::cli
