#pragma once

#include "cli/Cli.h"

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

// Runs tallowmere-cli with the program's folder of the build (its catalogues and readme).
inline CliResult runCli(const std::vector<std::string>& args, bool stderrIsTerminal = false)
{
    std::ostringstream out;
    std::ostringstream err;
    cli::Environment env;
    env.programDir = TALLOWMERE_PROGRAM_DIR;
    env.stderrIsTerminal = stderrIsTerminal;
    const int status = cli::run(args, out, err, env);
    return {status, out.str(), err.str()};
}

} // namespace tallowmere::testing
