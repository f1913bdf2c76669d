#include "cli/CliSupport.h"

#include <ostream>

namespace tallowmere::cli {

int extractCommand(const Invocation& call)
{
    call.err << "extract: not available yet\n";
    return kFailure;
}

} // namespace tallowmere::cli
