#pragma once

#include "catalogue/Catalogues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// The type a new entry takes when the user names none. The name catalogue decides first: a row
// whose key is the name's hash and whose file name is this name (the game's hash folds case)
// gives its type. Otherwise the name's extension is looked up in the type catalogue; exactly one
// type for it decides, several leave the choice to the user.
struct EntryTypeChoice
{
    enum class Source
    {
        NameCatalogue,
        Extension,
        None,
        Ambiguous
    };

    Source source = Source::None;
    std::string typeName;                // set for NameCatalogue and Extension
    std::uint32_t typeHash = 0;          // the hash of typeName
    std::vector<std::string> candidates; // Ambiguous: every type the extension has, in catalogue order
    std::string extension;               // the name's extension in lower case, without the dot

    bool decided() const { return source == Source::NameCatalogue || source == Source::Extension; }
};

EntryTypeChoice typeForNewEntry(const std::string& fileName, const Catalogues& catalogues);

} // namespace tallowmere
