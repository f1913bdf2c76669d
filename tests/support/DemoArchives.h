#pragma once

#include <string>

namespace tallowmere::testing {

// The demo archives shipped beside the program. Their named entries carry real names of the game,
// hashed as the game hashes them, so the catalogues built from the game's resource lists name
// them; together they show every way an entry gets its name.
std::string demoArchive();  // WDG5
std::string demoArchive4(); // WDG4

// A file of the game's own data in tests/support/demo (GPL-2+, from Debian's warzone2100-data; the
// README there names its source), as it is: "scavTruck.pie", "page-2-crane.png".
std::string demoFile(const char* name);

// The demo catalogue: the lines of the shipped "Files.txt" and "Types.txt" that name the demo
// archives, for tests that name them without depending on the rest of the shipped catalogues.
std::string demoFilesTxt();
std::string demoTypesTxt();

} // namespace tallowmere::testing
