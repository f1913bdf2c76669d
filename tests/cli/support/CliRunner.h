#pragma once

#include "cli/Cli.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <sstream>
#include <string>
#include <vector>

namespace tallowmere::testing {

// What one in-process run of tallowmere-cli printed and returned.
struct CliResult
{
    int status;
    std::string out;
    std::string err;
};

// A program folder holding the demo catalogue, written once for the whole test program.
inline const std::string& demoProgramDir()
{
    static const TempDir dir;
    static const bool written = [] {
        dir.write("Files.txt", demoFilesTxt());
        dir.write("Types.txt", demoTypesTxt());
        return true;
    }();
    (void)written;
    return dir.path();
}

// Runs tallowmere-cli with a program folder that holds the demo catalogue.
inline CliResult runCli(const std::vector<std::string>& args, bool stderrIsTerminal = false,
                        const std::string& userDir = {})
{
    std::ostringstream out;
    std::ostringstream err;
    cli::Environment env;
    env.programDir = demoProgramDir();
    env.userDir = userDir;
    env.stderrIsTerminal = stderrIsTerminal;
    const int status = cli::run(args, out, err, env);
    return {status, out.str(), err.str()};
}

} // namespace tallowmere::testing
