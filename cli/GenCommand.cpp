#include "cli/CliSupport.h"

#include <ostream>

namespace tallowmere::cli {

int genCommand(const Invocation& call)
{
    call.err << "gen: not available yet\n";
    return kFailure;
}

} // namespace tallowmere::cli
