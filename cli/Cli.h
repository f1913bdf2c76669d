#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tallowmere::cli {

struct Environment
{
    std::string programDir; // where "Files.txt" and "Types.txt" lie by default
    std::string userDir;    // a user's own catalogues, preferred file by file when present; empty: none
    bool stderrIsTerminal = false;
};

// Runs one tallowmere-cli command. `args` excludes the program name. Returns the exit status:
// 0 success, 1 failure (message on `err`), 2 usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env);

} // namespace tallowmere::cli
