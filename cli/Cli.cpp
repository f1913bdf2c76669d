#include "cli/Cli.h"

#include "archive/ArchiveError.h"
#include "cli/CliSupport.h"
#include "cli/WriteCommands.h"
#include "settings/DataFolders.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>

namespace tallowmere::cli {
namespace {

constexpr char kUsageText[] =
    "Usage:\n"
    "  tallowmere-cli list    [--no-map] [--duplicates] [--passthru] [--json] ARCHIVE\n"
    "  tallowmere-cli header  [--json] ARCHIVE\n"
    "  tallowmere-cli entry   ARCHIVE ROW\n"
    "  tallowmere-cli cat     ARCHIVE ROW\n"
    "  tallowmere-cli extract [--no-map] [--duplicates] [--passthru] [--dirs] [--rows LIST]\n"
    "                         [--on-error abort|skip] ARCHIVE DEST\n"
    "  tallowmere-cli gen     LISTING OUTPUT\n"
    "  tallowmere-cli hash    [--type] TEXT...\n"
    "  tallowmere-cli catalogue [--types] [--output FILE] [--force] SOURCE...\n"
    "  tallowmere-cli names   [--json] ARCHIVE\n"
    "  tallowmere-cli refs    [--json] [--missing] ARCHIVE [ROW]\n"
    "  tallowmere-cli unpack  [--json] ARCHIVE FOLDER\n"
    "  tallowmere-cli pack    [--wdg4] [--backup] FOLDER OUTPUT\n"
    "  tallowmere-cli add     [--list WRF] [--type TYPE] [--dir DIR] [--name NAME] [--backup]\n"
    "                         ARCHIVE FILE...\n"
    "  tallowmere-cli delete  [--backup] ARCHIVE ROW|NAME...\n"
    "  tallowmere-cli set     [--id N] [--name TEXT] [--require ID:NAME]... [--no-requires]\n"
    "                         [--backup] ARCHIVE\n"
    "  tallowmere-cli verify  [--json] ARCHIVE\n"
    "\n"
    "Common options:\n"
    "  --catalogues DIR  folder holding Files.txt and Types.txt (default: the program's folder)\n"
    "  --force           read a file whose magic is not WDG4 or WDG5 with the WDG5 layout\n"
    "  --no-content-names  name entries by the catalogues and content tags only, not by the\n"
    "                    file names the archive's own texts mention\n"
    "  --help            show this text\n"
    "  --version         show the program's version\n"
    "\n"
    "\n"
    "extract writes every file the list shows under the filters, or with --rows 0,5,7 the\n"
    "listed rows named, into the existing folder DEST; --dirs makes sub-folders for known\n"
    "directories. A file that cannot be written is reported on standard error and skipped\n"
    "(--on-error skip, the default) or ends the run (--on-error abort); either way the exit\n"
    "status is 1 unless every file was written.\n"
    "\n"
    "hash prints each TEXT's catalogue key, a tab and the TEXT: the game's hash of a file name\n"
    "(letters in either case hash alike), or with --type of a type name. catalogue reads\n"
    "resource lists (.wrf files, or folders searched for them) and writes Files.txt lines, or\n"
    "with --types Types.txt lines, to standard output or FILE (replaced only once complete).\n"
    "It fails when lines would lie past the catalogue's searchable rows (5000 names, 50 types)\n"
    "unless --force is given.\n"
    "\n"
    "unpack writes an archive's files, its resource lists and a manifest into a new folder;\n"
    "pack builds an archive from such a folder (or from .wrf lists and their files); add,\n"
    "delete and set change an archive; verify checks how its records lie in the file. Every\n"
    "archive is written beside its name, read back and checked before it takes the name, and\n"
    "an output that is not a regular file is refused. 'tallowmere-cli COMMAND --help' tells\n"
    "more, and the manifest's format is in 'tallowmere-cli pack --help'.\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

constexpr int kOneOrMore = -1; // a command taking any number of arguments but none

struct CommandInfo
{
    const char* name;
    int positionals;
    std::set<std::string> switches;
    std::set<std::string> options;
    std::function<int(const Invocation&)> run;
};

const std::vector<CommandInfo>& commands()
{
    static const std::vector<CommandInfo> table = {
        {"list",
         1,
         {"--no-map", "--duplicates", "--passthru", "--json", "--force", "--no-content-names"},
         {"--catalogues"},
         listCommand},
        {"header", 1, {"--json", "--force", "--no-content-names"}, {"--catalogues"}, headerCommand},
        {"entry", 2, {"--force", "--no-content-names"}, {"--catalogues"}, entryCommand},
        {"cat", 2, {"--force"}, {"--catalogues"}, catCommand},
        {"extract",
         2,
         {"--no-map", "--duplicates", "--passthru", "--dirs", "--force", "--no-content-names"},
         {"--catalogues", "--rows", "--on-error"},
         extractCommand},
        {"gen", 2, {}, {}, genCommand},
        {"hash", kOneOrMore, {"--type"}, {}, hashCommand},
        {"catalogue", kOneOrMore, {"--types", "--force"}, {"--output"}, catalogueCommand},
        {"names", 1, {"--json", "--force", "--no-content-names"}, {"--catalogues"}, namesCommand},
        {"refs",
         kOneOrMore,
         {"--json", "--missing", "--force", "--no-content-names"},
         {"--catalogues"},
         refsCommand},
        {"unpack", 2, {"--json"}, {"--catalogues"}, unpackCommand},
        {"pack", 2, {"--wdg4", "--backup"}, {}, packCommand},
        {"add",
         kOneOrMore,
         {"--backup"},
         {"--list", "--type", "--dir", "--name", "--catalogues"},
         addCommand},
        {"delete", kOneOrMore, {"--backup"}, {"--catalogues"}, deleteCommand},
        {"set",
         1,
         {"--no-requires", "--backup"},
         {"--id", "--name", "--require", "--catalogues"},
         setCommand},
        {"verify", 1, {"--json"}, {}, verifyCommand},
    };
    return table;
}

int usageError(std::ostream& err, const std::string& message)
{
    err << "tallowmere-cli: " << message << "\n" << kUsageText;
    return kUsage;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Environment& env)
{
    if (args.empty())
        return usageError(err, "no command given");
    // "--" ends the options: what follows it is a file name, even "--help".
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            const char* help = writeCommandHelp(args[0]);
            out << (help ? help : kUsageText);
            return kSuccess;
        }
        if (arg == "--version") {
            out << "tallowmere-cli " << TALLOWMERE_VERSION_MAJOR << "." << TALLOWMERE_VERSION_MINOR << "."
                << TALLOWMERE_VERSION_PATCH << "\n";
            return kSuccess;
        }
    }

    const CommandInfo* info = nullptr;
    for (const CommandInfo& candidate : commands())
        if (args[0] == candidate.name)
            info = &candidate;
    if (!info)
        return usageError(err, "unknown command '" + args[0] + "'");

    Invocation call{args[0], {}, {}, {}, out, err, env};
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            call.positionals.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (info->switches.count(arg)) {
            call.flags.insert(arg);
        } else if (info->options.count(arg)) {
            if (i + 1 >= args.size())
                return usageError(err, "option " + arg + " needs a value");
            // A repeatable option's values are joined by NUL bytes, which no argument holds.
            const std::string& value = args[++i];
            const auto given = call.values.find(arg);
            if (given != call.values.end() && arg == "--require")
                given->second += std::string(1, '\0') + value;
            else
                call.values[arg] = value;
        } else {
            return usageError(err, "unknown option " + arg + " for '" + call.command + "'");
        }
    }
    if (info->positionals == kOneOrMore && call.positionals.empty())
        return usageError(err, "'" + call.command + "' takes one or more arguments");
    if (info->positionals != kOneOrMore && static_cast<int>(call.positionals.size()) != info->positionals)
        return usageError(err, "'" + call.command + "' takes " + std::to_string(info->positionals) +
                                   " argument" + (info->positionals == 1 ? "" : "s"));
    return info->run(call);
}

} // namespace

// Output that could not be written is a failure whatever the command did: stdout may be a full
// disk, a closed descriptor or a pipe whose reader has gone. Everything is flushed here, so that
// no part of the output is left for the program's exit, where its loss would go unnoticed.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env)
{
    const int status = runCommand(args, out, err, env);
    out.flush();
    if (out)
        return status;
    const int reason = env.outputError ? env.outputError() : 0;
    err << "tallowmere-cli: error writing to standard output";
    if (reason != 0)
        err << ": " << std::strerror(reason);
    err << "\n";
    return kFailure;
}

ViewFilters Invocation::filters() const
{
    ViewFilters filters;
    filters.map = !has("--no-map");
    filters.duplicates = has("--duplicates");
    filters.passThrough = has("--passthru");
    return filters;
}

Catalogues commandCatalogues(const Invocation& call)
{
    const auto folder = call.values.find("--catalogues");
    Catalogues catalogues;
    const CatalogueLoadResult catalogueLoad = loadCatalogues(
        cataloguePaths({call.env.programDir, call.env.userDir},
                       folder != call.values.end() ? std::optional(folder->second) : std::nullopt),
        catalogues);
    // The message names the folder as given, a path in the system's own encoding: it is printed
    // as it is. Only the texts read from archives and catalogues are 8-bit Latin-1.
    if (!catalogueLoad.ok)
        call.err << catalogueLoad.message << "\n";
    return catalogues;
}

std::unique_ptr<LoadedArchive> openArchive(const Invocation& call, ContentIndex* contents)
{
    const Catalogues catalogues = commandCatalogues(call);

    LoadCallbacks callbacks;
    const bool force = call.has("--force");
    callbacks.foreignMagic = [force] {
        return force ? ForeignMagicAnswer::ReadAsWdg5 : ForeignMagicAnswer::Abort;
    };
    const std::string& path = call.positionals.at(0);
    LoadOutcome outcome = loadArchive(path, catalogues, callbacks);
    switch (outcome.status) {
    case LoadStatus::Loaded:
        if (contents)
            readContents(call, catalogues.types, *outcome.archive, *contents);
        return std::move(outcome.archive);
    case LoadStatus::Abandoned:
    case LoadStatus::RetryRequested:
        call.err << "Invalid file format.\n";
        return nullptr;
    case LoadStatus::Failed:
        // The description is one of the loader's own texts or the system's, already readable.
        call.err << "Error: \n" << outcome.error << "\n" << path << "\n";
        return nullptr;
    }
    return nullptr;
}

int parseRow(const Invocation& call, const std::string& text, const Entries& entries)
{
    int row = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
    if (error != std::errc() || end != text.data() + text.size() || row < 0 || row >= entries.count()) {
        call.err << "No entry at row " << text << ": the archive has " << entries.count()
                 << " entries (rows 0 to " << entries.count() - 1 << ").\n";
        return -1;
    }
    return row;
}

std::string jsonString(const std::string& latin1)
{
    std::string json = "\"";
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (byte < 0x20) {
                static const char digits[] = "0123456789abcdef";
                json += "\\u00";
                json.push_back(digits[byte >> 4]);
                json.push_back(digits[byte & 0xF]);
            } else {
                json += latin1ToUtf8(std::string(1, c));
            }
        }
    }
    return json + "\"";
}

} // namespace tallowmere::cli
