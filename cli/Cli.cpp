#include "cli/Cli.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveRecords.h"
#include "archive/ByteSource.h"
#include "cli/CliSupport.h"
#include "cli/CommandTable.h"
#include "extract/Folders.h"
#include "extract/OutputFiles.h"
#include "files/TemporaryCleanup.h"
#include "settings/DataFolders.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace tallowmere::cli {
namespace {

// Arguments go to the parser as Latin-1, one character per byte, so that every byte of a file
// name comes back unchanged whatever its encoding; option names are plain ASCII either way.
QString toParser(const std::string& argument)
{
    return QString::fromLatin1(argument.data(), static_cast<qsizetype>(argument.size()));
}

std::string fromParser(const QString& argument)
{
    return argument.toLatin1().toStdString();
}

QString optionKey(const OptionSpec& option)
{
    return QString::fromLatin1(option.name + 2); // without the leading "--"
}

void addOption(QCommandLineParser& parser, const OptionSpec& option)
{
    QStringList names;
    if (option.shortName)
        names << QString(QLatin1Char(option.shortName));
    names << optionKey(option);
    QCommandLineOption qtOption(names, QString::fromLatin1(option.description));
    if (option.valueName)
        qtOption.setValueName(QString::fromLatin1(option.valueName));
    parser.addOption(qtOption);
}

// Whether `argument` is an option of some command that takes its value from the next argument,
// so that the search for the command word steps over that value.
bool takesNextArgument(const std::string& argument)
{
    for (const CommandSpec& command : commandTable())
        for (const OptionSpec& option : command.options) {
            if (!option.valueName)
                continue;
            if (argument == option.name)
                return true;
            if (option.shortName && argument == std::string("-") + option.shortName)
                return true;
        }
    return false;
}

// The index of the command word: the first argument that is neither an option nor an option's
// value; -1 when there is none.
int commandWordIndex(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--")
            return i + 1 < args.size() ? static_cast<int>(i + 1) : -1;
        if (arg.size() > 1 && arg[0] == '-') {
            if (takesNextArgument(arg))
                ++i;
            continue;
        }
        return static_cast<int>(i);
    }
    return -1;
}

int usageError(std::ostream& err, const std::string& message, const std::string& command = {})
{
    err << "tallowmere-cli: " << message << "\n"
        << "Try 'tallowmere-cli " << (command.empty() ? "" : command + " ") << "--help'.\n";
    return kUsage;
}

std::string versionText()
{
    return "tallowmere-cli " + std::to_string(TALLOWMERE_VERSION_MAJOR) + "." +
           std::to_string(TALLOWMERE_VERSION_MINOR) + "." + std::to_string(TALLOWMERE_VERSION_PATCH) + "\n";
}

std::string positionalsText(int count)
{
    return std::to_string(count) + " argument" + (count == 1 ? "" : "s");
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const Environment& env)
{
    const int wordIndex = commandWordIndex(args);
    const CommandSpec* command = nullptr;
    if (wordIndex >= 0) {
        for (const CommandSpec& candidate : commandTable())
            if (args[static_cast<std::size_t>(wordIndex)] == candidate.name)
                command = &candidate;
        if (!command)
            return usageError(err, "unknown command '" + args[static_cast<std::size_t>(wordIndex)] + "'");
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const OptionSpec& option : globalOptions())
        addOption(parser, option);
    if (command)
        for (const OptionSpec& option : command->options)
            addOption(parser, option);
    QStringList arguments{QStringLiteral("tallowmere-cli")};
    for (const std::string& arg : args)
        arguments << toParser(arg);
    const bool parsed = parser.parse(arguments);
    // --help and --version win over everything else that is wrong, as long as they were read.
    if (parser.isSet(QStringLiteral("help"))) {
        out << (command ? commandHelp(*command) : usageSummary());
        return kSuccess;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << versionText();
        return kSuccess;
    }
    if (!parsed)
        return usageError(err, fromParser(parser.errorText()), command ? command->name : "");
    if (!command)
        return usageError(err, "no command given");

    Invocation call{command->name, {}, {}, {}, out, err, env};
    QStringList positionals = parser.positionalArguments();
    // The command word is the first positional argument: options may stand before it.
    positionals.removeFirst();
    for (const QString& positional : positionals)
        call.positionals.push_back(fromParser(positional));
    for (const OptionSpec& option : command->options) {
        const QString key = optionKey(option);
        if (!parser.isSet(key))
            continue;
        if (!option.valueName) {
            call.flags.insert(option.name);
            continue;
        }
        std::vector<std::string>& all = call.lists[option.name];
        for (const QString& value : parser.values(key))
            all.push_back(fromParser(value));
        call.values[option.name] = all.back();
    }

    const int given = static_cast<int>(call.positionals.size());
    if (given < command->minPositionals ||
        (command->maxPositionals != kAnyNumber && given > command->maxPositionals)) {
        const std::string wanted =
            command->maxPositionals == command->minPositionals ? positionalsText(command->minPositionals)
            : command->maxPositionals == kAnyNumber ? positionalsText(command->minPositionals) + " or more"
                                                    : "up to " + positionalsText(command->maxPositionals);
        return usageError(err, "'" + call.command + "' takes " + wanted + " (" + command->arguments + ")",
                          call.command);
    }
    return command->run(call);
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

namespace {

// An archive that is no regular file (standard input, a pipe, a device) can't be read at
// positions: its bytes are copied into a private temporary first, which is unlinked at once and
// lives on only as the open source.
std::shared_ptr<ByteSource> spooledSource(const Invocation& call, const std::string& path)
{
    const bool standardInput = path == "-";
    struct stat info
    {};
    if (!standardInput &&
        (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return nullptr; // read in place, or reported by the loader
    const int in = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return nullptr;
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kTemporaryPrefix + "stdin-XXXXXX";
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    std::string error;
    std::shared_ptr<ByteSource> source;
    if (out >= 0) {
        std::vector<char> piece(1 << 16);
        bool ok = true;
        for (;;) {
            const ssize_t got = ::read(in, piece.data(), piece.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0)
                break;
            for (ssize_t done = 0; ok && done < got;) {
                const ssize_t put = ::write(out, piece.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0) {
                    error = std::strerror(errno);
                    ok = false;
                }
                done += put > 0 ? put : 0;
            }
            if (!ok)
                break;
        }
        ::close(out);
        if (ok)
            source = FileSource::open(name, &error);
        ::unlink(name.c_str());
    } else {
        error = std::strerror(errno);
    }
    if (!standardInput)
        ::close(in);
    if (!source)
        call.err << errorLine(path, "Couldn't copy the archive to a temporary file: " + error) << "\n";
    return source;
}

} // namespace

std::shared_ptr<ByteSource> archiveBytes(const Invocation& call, const std::string& path)
{
    if (std::shared_ptr<ByteSource> spooled = spooledSource(call, path))
        return spooled;
    if (path == "-")
        return nullptr; // reported while copying
    std::string error;
    std::shared_ptr<ByteSource> source = FileSource::open(path, &error);
    if (!source)
        call.err << errorLine(path, error) << "\n";
    return source;
}

namespace {

// What the loader's error descriptions mean for an archive's records.
std::string loadFailureReason(const std::string& error)
{
    if (error == errors::kTooManyEntries)
        return " (an archive holds at most " + std::to_string(Entries::kCapacity) + " entries)";
    if (error == errors::kOutOfStringSpace)
        return " (its names run on for megabytes without an end)";
    if (error == errors::kReadPastEnd)
        return " (a record lies beyond the end of the file)";
    if (error == errors::kBadPosition)
        return " (a record lies beyond the first 2 GiB)";
    if (error == errors::kOverflow)
        return " (a count or a position is too large)";
    return {};
}

} // namespace

std::optional<Catalogues> commandCatalogues(const Invocation& call, bool withRemembered)
{
    const auto folder = call.values.find("--catalogues");
    const bool folderNamed = folder != call.values.end();
    // A folder the user named must be there: a typo would otherwise name every entry "$" + hash.
    // "." is a folder too, though shorter than any the dialogs accept.
    if (folderNamed &&
        !DirExists(isShortPath(folder->second) ? folder->second + kPathSeparator : folder->second)) {
        struct stat info
        {};
        const std::string why =
            ::stat(folder->second.c_str(), &info) != 0 ? std::strerror(errno) : "not a folder";
        call.err << errorLine(folder->second, "--catalogues names no folder (" + why + ")") << "\n";
        return std::nullopt;
    }
    Catalogues catalogues;
    const CatalogueLoadResult catalogueLoad =
        loadCatalogues(cataloguePaths({call.env.programDir, call.env.userDir},
                                      folderNamed ? std::optional(folder->second) : std::nullopt),
                       catalogues);
    // The message names the folder as given, a path in the system's own encoding: it is printed
    // as it is. Without --catalogues the run goes on with an empty catalogue, as the window does.
    if (!catalogueLoad.ok) {
        call.err << "tallowmere-cli: " << printable(catalogueLoad.message) << "\n";
        if (folderNamed)
            return std::nullopt;
    }
    // Remembered names that cannot be read are only a note: the archive is named without them.
    std::string error;
    if (withRemembered && remembering(call) &&
        !loadRememberedNames(rememberedNamesPath(call.env.userDir), catalogues.remembered, &error))
        call.err << "tallowmere-cli: note: " << printable(error) << "\n";
    return catalogues;
}

namespace {

// The remembered names of the archive's own entries and lists only: one pass over the file, and
// memory for those names, however many the user has given over the years. An archive whose
// records can't be read takes none; the load that follows says what is wrong with it.
void loadRememberedNamesOf(const Invocation& call, const ByteSource& source, Catalogues& catalogues)
{
    if (!remembering(call))
        return;
    std::unordered_set<std::uint32_t> wanted;
    try {
        const ArchiveRecords records = readArchiveRecords(source);
        for (const ResourceListRecord& list : records.lists) {
            wanted.insert(list.nameHash);
            for (const EntryRecord& entry : list.entries)
                wanted.insert(entry.nameHash);
        }
    } catch (const ArchiveError&) {
        return;
    }
    std::string error;
    if (!loadRememberedNames(rememberedNamesPath(call.env.userDir), catalogues.remembered, &error, &wanted))
        call.err << "tallowmere-cli: note: " << printable(error) << "\n";
}

} // namespace

bool remembering(const Invocation& call)
{
    return call.env.rememberNames && !call.env.userDir.empty() && !call.has("--no-remember");
}

void rememberGivenNames(const Invocation& call, const RememberedNames& given)
{
    if (!remembering(call) || given.empty())
        return;
    // Interrupted, the run leaves no temporary of the names file behind.
    const TemporaryCleanupOnSignals cleanup;
    const std::string error = rememberNames(rememberedNamesPath(call.env.userDir), given);
    if (!error.empty())
        call.err << "tallowmere-cli: note: " << printable(error) << "\n";
}

std::unique_ptr<LoadedArchive> openArchive(const Invocation& call, ContentIndex* contents)
{
    std::optional<Catalogues> found = commandCatalogues(call, false);
    if (!found)
        return nullptr;
    Catalogues& catalogues = *found;

    LoadCallbacks callbacks;
    const bool force = call.has("--force");
    bool foreign = false; // the magic is neither WDG4 nor WDG5
    callbacks.foreignMagic = [force, &foreign] {
        foreign = true;
        return force ? ForeignMagicAnswer::ReadAsWdg5 : ForeignMagicAnswer::Abort;
    };
    const std::string& path = call.positionals.at(0);
    std::shared_ptr<ByteSource> spooled = spooledSource(call, path);
    if (!spooled && path == "-")
        return nullptr;
    if (spooled) {
        loadRememberedNamesOf(call, *spooled, catalogues);
    } else if (const std::shared_ptr<FileSource> file = FileSource::open(path, nullptr)) {
        loadRememberedNamesOf(call, *file, catalogues);
    }
    LoadOutcome outcome = spooled ? loadArchive(spooled, path, catalogues, callbacks)
                                  : loadArchive(path, catalogues, callbacks);
    switch (outcome.status) {
    case LoadStatus::Loaded:
        // What the loader left out or found odd in a package: on standard error, so that the
        // listing itself stays as it is.
        for (const std::string& note : outcome.archive->notes)
            call.err << errorLine(path, "note: " + printable(latin1ToUtf8(note))) << "\n";
        if (contents)
            readContents(call, catalogues.types, *outcome.archive, *contents);
        return std::move(outcome.archive);
    case LoadStatus::Abandoned:
    case LoadStatus::RetryRequested:
        call.err << errorLine(path,
                              std::string("Invalid file format.") +
                                  (force ? "" : " Its magic is not WDG4 or WDG5; --force reads it as WDG5."))
                 << "\n";
        return nullptr;
    case LoadStatus::Failed:
        // The description is one of the loader's own texts or the system's; the loader's terse
        // ones get the reason in the archive's terms.
        call.err << errorLine(path,
                              (foreign
                                   ? "Invalid file format. Its magic is not WDG4 or WDG5, and read as WDG5 "
                                     "(--force) its records make no sense: "
                                   : "") +
                                  outcome.error + loadFailureReason(outcome.error))
                 << "\n";
        return nullptr;
    }
    return nullptr;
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
