#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tallowmere::cli {

struct Environment
{
    std::string programDir; // where "Files.txt" and "Types.txt" lie by default
    std::string userDir;    // a user's own catalogues, preferred file by file when present; empty: none
    // The user's setting "RememberNames": names given to pack and add are kept in the user's folder
    // ("Names.txt") and name entries of every archive opened; --no-remember turns it off for a run.
    bool rememberNames = true;
    bool stderrIsTerminal = false;
    bool stdoutIsTerminal = false; // names in list's text output are then shown with controls escaped
    // Why writing to the output stream failed: the errno of its first failed write, 0 when not
    // known. The program's own standard output knows (DescriptorBuffer); a test's stream may not.
    std::function<int()> outputError;
};

// Runs one tallowmere-cli command. `args` excludes the program name. Returns the exit status:
// 0 success, 1 failure (message on `err`), 2 usage error.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env);

} // namespace tallowmere::cli
