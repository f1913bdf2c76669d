/*
 * Runs the tool's --help in process and checks the readme beside the program against it: each
 * usage line starting with "  tallowmere-cli " yields a command that the readme must show both as
 * an invocation and in a table cell, and a fixed set of options must appear too.
 */
#include "cli/Cli.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <sstream>

// The readme beside the program is what the Help menu opens; it documents every command the
// command-line tool offers.
TEST(ReadmeDocument, LiesBesideTheProgramAndNamesEveryCommand)
{
    const std::string readme =
        tallowmere::testing::readFile(std::string(TALLOWMERE_PROGRAM_DIR) + "/Readme.htm");
    ASSERT_NE(readme.find("<title>Tallowmere</title>"), std::string::npos);

    std::ostringstream out;
    std::ostringstream err;
    tallowmere::cli::Environment env;
    ASSERT_EQ(tallowmere::cli::run({"--help"}, out, err, env), 0);
    std::istringstream usage(out.str());
    int commands = 0;
    for (std::string line; std::getline(usage, line);) {
        const std::string prefix = "  tallowmere-cli ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        // With no space after the word, find gives npos and substr keeps the rest of the line.
        const std::string command = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        EXPECT_NE(readme.find("tallowmere-cli " + command), std::string::npos) << command;
        EXPECT_NE(readme.find("<td><code>" + command + "</code></td>"), std::string::npos) << command;
        ++commands;
    }
    EXPECT_GE(commands, 6);
    for (const char* option : {"--catalogues", "--force", "--json", "--rows", "--on-error", "--dirs"})
        EXPECT_NE(readme.find(option), std::string::npos) << option;
}
