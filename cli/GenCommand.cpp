#include "catalogue/CatalogueGenerator.h"
#include "cli/CliSupport.h"

#include <ostream>

namespace tallowmere::cli {

// gen LISTING OUTPUT: the catalogue generator without its window. Lines whose markers are
// incomplete are named on the error stream; the run still succeeds when everything else was
// written.
int genCommand(const Invocation& call)
{
    const std::string& listing = call.positionals.at(0);
    const std::string& output = call.positionals.at(1);
    const GeneratorOutcome outcome = generateCatalogue(listing, output);
    for (const SkippedListingLine& skipped : outcome.skipped)
        call.err << "Skipped line " << skipped.lineNumber << " of " << listing << ": " << skipped.reason
                 << "\n";
    if (!outcome.ok) {
        call.err << outcome.error << "\n";
        return kFailure;
    }
    call.out << outcome.linesRead << " lines read, " << outcome.linesWritten << " catalogue lines written to "
             << output << "\n";
    return kSuccess;
}

} // namespace tallowmere::cli
