#include "catalogue/CatalogueGenerator.h"
#include "cli/CliSupport.h"

#include "extract/OutputFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace tallowmere::cli {

// gen LISTING OUTPUT: the catalogue generator without its window. Lines whose markers are
// incomplete are named on the error stream; the run still succeeds when everything else was
// written.
int genCommand(const Invocation& call)
{
    const std::string& listing = call.positionals.at(0);
    const std::string& output = call.positionals.at(1);
    // "-" is standard output: the catalogue is made in a private temporary, which is then copied
    // there, so that standard output is written to and never replaced, whatever it is.
    const bool toStandardOutput = output == "-";
    std::string target = output;
    if (toStandardOutput) {
        const char* tmp = std::getenv("TMPDIR");
        target = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kTemporaryPrefix + "gen-XXXXXX";
        const int fd = ::mkostemp(target.data(), O_CLOEXEC);
        if (fd < 0) {
            call.err << "tallowmere-cli: Cannot create a temporary file: " << std::strerror(errno) << "\n";
            return kFailure;
        }
        ::close(fd);
    }
    const GeneratorOutcome outcome = generateCatalogue(listing, target);
    std::string bytes;
    if (toStandardOutput) {
        std::ifstream in(target, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        bytes = read.str();
        ::unlink(target.c_str());
    }
    for (const SkippedListingLine& skipped : outcome.skipped)
        call.err << "Skipped line " << skipped.lineNumber << " of " << printable(listing) << ": "
                 << printable(skipped.reason) << "\n";
    if (!outcome.ok) {
        call.err << "tallowmere-cli: " << printable(outcome.error) << "\n";
        return kFailure;
    }
    if (toStandardOutput) {
        call.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return call.out ? kSuccess : kFailure;
    }
    if (!call.has("--quiet"))
        call.out << plural(outcome.linesRead, "line") << " read, "
                 << plural(outcome.linesWritten, "catalogue line") << " written to " << printable(output)
                 << "\n";
    return kSuccess;
}

} // namespace tallowmere::cli
