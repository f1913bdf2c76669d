#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tallowmere::cli {

struct Invocation;

// One option of a command. `name` is the long form as typed ("--json"); `shortName` its one-letter
// form or 0; `valueName` the placeholder of its value in help texts, or null for a switch.
struct OptionSpec
{
    const char* name;
    char shortName;
    const char* valueName;
    const char* description;
};

// One command of tallowmere-cli: everything the parser, `--help`, the usage summary and the
// manual page's check know about it. A new command is one more entry of commandTable().
struct CommandSpec
{
    const char* name;
    const char* arguments; // as the synopsis shows them, e.g. "ARCHIVE [PATTERN...]"
    int minPositionals;
    int maxPositionals; // kAnyNumber: no limit
    std::vector<OptionSpec> options;
    const char* summary;  // one line for the usage summary
    const char* help;     // what the command does, in a few lines
    const char* examples; // one or more command lines, each on its own line
    std::function<int(const Invocation&)> run;
};

inline constexpr int kAnyNumber = -1;

const std::vector<CommandSpec>& commandTable();

// The options every command takes: --help and --version.
const std::vector<OptionSpec>& globalOptions();

// "tallowmere-cli --help": every command's synopsis and summary.
std::string usageSummary();

// "tallowmere-cli CMD --help": the synopsis, the help text, every option and the examples.
std::string commandHelp(const CommandSpec& command);

// An option as help texts show it: "-l, --long" or "    --catalogues DIR".
std::string optionSynopsis(const OptionSpec& option);

} // namespace tallowmere::cli
