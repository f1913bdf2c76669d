// The documents say what the program does: every command and option of the command table is in
// the README, the readme beside the program and the manual page, and every example they show
// runs.

#include "cli/Cli.h"
#include "cli/CommandTable.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/MapArchive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>

using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// One document to check: its path under the source tree, its whole text and how it writes a dash.
struct Document
{
    const char* name;
    std::string text;
    // How the document writes a dash in an option name.
    std::string dash;
};

// TALLOWMERE_SOURCE_DIR is fixed at build time, so the documents are read from the source tree,
// not from an installed copy.
std::vector<Document> documents()
{
    const std::string source = TALLOWMERE_SOURCE_DIR;
    return {
        {"README.md", readFile(source + "/README.md"), "-"},
        {"data/Readme.htm", readFile(source + "/data/Readme.htm"), "-"},
        {"packaging/man/tallowmere-cli.1", readFile(source + "/packaging/man/tallowmere-cli.1"), "\\-"},
    };
}

// Rewrites each '-' in the document's dash, so "--rows" becomes "\-\-rows" for the manual page and
// stays "--rows" elsewhere.
std::string spelled(const std::string& option, const std::string& dash)
{
    std::string text;
    for (const char c : option)
        text += c == '-' ? dash : std::string(1, c);
    return text;
}

// The search resumes after the inserted text, so one call undoes one level of escaping:
// "&amp;amp;" with "&amp;" to "&" gives "&amp;", not "&".
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The example lines of a document: between `begin` and `end` markers, those that hold a command
// of the program.
std::vector<std::string> linesBetween(const std::string& text, const std::string& begin,
                                      const std::string& end)
{
    std::vector<std::string> lines;
    // After each block the search for the next `begin` resumes at the block's end marker.
    for (std::size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at)) {
        at += begin.size();
        // If no end marker follows, stop is npos and substr takes the rest of the text; `at` then
        // becomes npos and the loop ends.
        const std::size_t stop = text.find(end, at);
        std::istringstream block(text.substr(at, stop - at));
        // Lines without "tallowmere-cli " are dropped, such as blank lines, comments and shown
        // output.
        for (std::string line; std::getline(block, line);)
            if (line.find("tallowmere-cli ") != std::string::npos)
                lines.push_back(line);
        at = stop;
    }
    return lines;
}

// Each document is searched with its own block markers.
std::vector<std::string> examples(const Document& document)
{
    const std::string name = document.name;
    if (name == "README.md")
        return linesBetween(document.text, "```sh\n", "```");
    if (name == "data/Readme.htm") {
        std::vector<std::string> lines;
        for (std::string line : linesBetween(document.text, "<pre class=\"examples\">", "</pre>"))
            lines.push_back(replaceAll(replaceAll(line, "&amp;", "&"), "</pre>", ""));
        return lines;
    }
    // The manual page is unescaped before the search, so a command written "tallowmere\-cli"
    // matches "tallowmere-cli ".
    return linesBetween(replaceAll(document.text, "\\-", "-"), ".EX\n", ".EE");
}

// Splits a command line as a shell would, for the quoting the examples use.
std::vector<std::string> words(const std::string& command)
{
    // Only the space character separates words, and there are no backslash escapes. Quote
    // characters are removed and their contents kept whole. "--name 'My Map'" gives {"--name", "My
    // Map"}, and '' still yields an empty word because inWord is set.
    std::vector<std::string> result;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ') {
            if (inWord)
                result.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        result.push_back(word);
    return result;
}

// Runs every "tallowmere-cli" command of one example line in `folder`, in order; a command fed by
// "cat FILE |" reads FILE on standard input. Programs after a "|" are not ours and not run.
void runExample(const std::string& line, const std::string& folder)
{
    // Each "&&" part is one command, and within it each "|" part is one stage. `input` is declared
    // per command, so a "cat" only feeds stages of its own command.
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t stop = line.find("&&", start);
        const std::string command =
            line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        std::vector<std::string> stages;
        std::istringstream split(command);
        for (std::string stage; std::getline(split, stage, '|');)
            stages.push_back(stage);
        std::string input;
        for (const std::string& stage : stages) {
            std::vector<std::string> args = words(stage);
            // A "cat FILE" stage is not run itself; it names the file that later stages read.
            if (args.size() == 2 && args[0] == "cat")
                input = folder + "/" + args[1];
            if (args.empty() || args[0] != "tallowmere-cli")
                continue;
            args.erase(args.begin());
            // Standard input is saved and restored around each run, so the test process gets its
            // own input back whatever file replaced it.
            const int saved = ::dup(STDIN_FILENO);
            if (!input.empty()) {
                const int in = ::open(input.c_str(), O_RDONLY);
                ::dup2(in, STDIN_FILENO);
                ::close(in);
            }
            std::ostringstream out, err;
            tallowmere::cli::Environment env;
            // The environment points the program folder at the demo one, so examples see the
            // catalogues that name the demo files.
            env.programDir = tallowmere::testing::demoProgramDir();
            const fs::path before = fs::current_path();
            // Relative file names in an example resolve inside `folder`. The previous directory is
            // restored before the next stage runs.
            fs::current_path(folder);
            const int status = tallowmere::cli::run(args, out, err, env);
            fs::current_path(before);
            ::dup2(saved, STDIN_FILENO);
            ::close(saved);
            // Only the exit status is checked; the output of an example is not compared.
            EXPECT_EQ(status, 0) << line << "\n" << err.str();
        }
        if (stop == std::string::npos)
            break;
        start = stop + 2;
    }
}

// The files the examples name.
void writeExampleFiles(const TempDir& folder)
{
    // Every example line gets these same files, so every example may name any of them.
    folder.write("demo.wdg", tallowmere::testing::demoArchive());
    folder.write("demo4.wdg", tallowmere::testing::demoArchive4());
    // An archive with a map and two entries the demo catalogue names, for export-wz.
    folder.write("maps.wdg",
                 tallowmere::testing::mapArchive(
                     {tallowmere::testing::playableMap(4, "Rush")},
                     {{"weapons.json", "{\"MG1Mk1\": {\"damage\": 10}}\n"},
                      {"icevan.pie", "PIE 2\nTYPE 200\nTEXTURE 0 page-80-water-1.pcx 256 256\nLEVELS 1\n"}}));
    // Plain text inputs that examples read: a listing and a resource list.
    folder.write("listing.txt", "name=[icevan.pie]: a5be375 type=[IMD]: 4e14 dir=[components\\bodies]\n"
                                "entry = [weapons.json] hash=69b937e\n");
    folder.write("demo.wrf", "directory \"stats\"\nfile SWEAPON \"weapons.json\"\n");
    // A mod folder made by hand: a resource list and the file it names.
    folder.write("mymod/mod.wrf", "directory \"stats\"\nfile SWEAPON \"weapons.json\"\n");
    folder.write("mymod/stats/weapons.json", "{}\n");
}

} // namespace

// For each document, it checks that every command appears as "tallowmere-cli NAME" and that every
// long and short option is present in the document's spelling. Global options are checked once per
// document, outside the command loop.
TEST(CliDocuments, EveryCommandAndOptionIsDocumented)
{
    for (const Document& document : documents()) {
        // An unreadable or empty document would make every search below fail, so it stops the test
        // for that document at once.
        ASSERT_FALSE(document.text.empty()) << document.name;
        for (const tallowmere::cli::CommandSpec& command : tallowmere::cli::commandTable()) {
            EXPECT_NE(document.text.find(std::string("tallowmere-cli ") + command.name), std::string::npos)
                << document.name << ": " << command.name;
            for (const tallowmere::cli::OptionSpec& option : command.options) {
                EXPECT_NE(document.text.find(spelled(option.name, document.dash)), std::string::npos)
                    << document.name << ": " << command.name << " " << option.name;
                // A zero shortName means the option has no short form; 'v' is checked as "-v", or
                // "\-v" in the manual page.
                if (option.shortName) {
                    EXPECT_NE(document.text.find(spelled(std::string("-") + option.shortName, document.dash)),
                              std::string::npos)
                        << document.name << ": " << command.name << " -" << option.shortName;
                }
            }
        }
        for (const tallowmere::cli::OptionSpec& option : tallowmere::cli::globalOptions())
            EXPECT_NE(document.text.find(spelled(option.name, document.dash)), std::string::npos)
                << document.name << ": " << option.name;
    }
}

// Example lines come from the three documents and from each command's own examples text, one line
// per example.
TEST(CliDocuments, EveryExampleRuns)
{
    std::vector<std::string> lines;
    for (const Document& document : documents()) {
        const std::vector<std::string> found = examples(document);
        // A document whose markers find nothing fails here, so a changed marker cannot silently
        // skip its examples.
        EXPECT_FALSE(found.empty()) << document.name << " shows no example";
        lines.insert(lines.end(), found.begin(), found.end());
    }
    for (const tallowmere::cli::CommandSpec& command : tallowmere::cli::commandTable()) {
        std::istringstream block(command.examples);
        for (std::string line; std::getline(block, line);)
            lines.push_back(line);
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Each line gets a fresh folder, so files one example writes cannot make another pass.
        const TempDir folder;
        writeExampleFiles(folder);
        runExample(line, folder.path());
    }
}
