#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere::testing {

// One entry of an archive as a names file gives it: its name, its directory ("a\b") and data.
struct CataloguedEntry
{
    std::string name;
    std::string directory;
    std::string data;
};

// An archive ("WDG5", named "named") of one list holding the entries in order, and the names
// catalogue's lines ("HASH,name,MISCDATA,directory") that name them, as a names file would.
// With `shareFirst`, every entry after the first points at the first entry's data instead of
// holding its own (an archive whose entries share one block).
struct CataloguedArchive
{
    std::string bytes;
    std::vector<std::string> nameLines;
};
CataloguedArchive cataloguedArchive(const std::vector<CataloguedEntry>& entries, bool shareFirst = false);

} // namespace tallowmere::testing
