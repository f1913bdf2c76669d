#pragma once

#include <string>

namespace tallowmere::testing {

// The demo archives shipped beside the program. They name their entries against the bundled
// "Files.txt" and "Types.txt" and show every way an entry gets its name.
std::string demoArchive();  // WDG5
std::string demoArchive4(); // WDG4

} // namespace tallowmere::testing
