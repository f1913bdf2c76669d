#pragma once

#include "catalogue/Catalogues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// The type a new entry takes when the user names none. The name catalogue decides first: a row
// whose key is the name's hash and whose file name is this name (the game's hash folds case)
// gives its type. Otherwise the name's extension is looked up in the type catalogue; exactly one
// type for it decides, several leave the choice to the user. Extensions the type catalogue has no
// row for but the game's archives type all the same (".pcx" pages, ".wav" sounds, and a map's
// files, which are MISCDATA) take that type.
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

// Every type a user may give an entry: the type catalogue's names, in its order, and MISCDATA,
// which the loader knows by itself.
std::vector<std::string> knownTypeNames(const Catalogues& catalogues);
// Whether `typeName` is one of knownTypeNames (as its hash: the game compares hashes).
bool isKnownType(const std::string& typeName, const Catalogues& catalogues);

// The folder a new entry of this name and type goes in when the user names none ("a\b"): the
// name catalogue's row for the name; else the folder the catalogue holds most names of the type
// in that share the longest start with this name (two letters at least: the game's own files
// are named by their kind, "cy" cyborg bodies, "tr" turrets); else the type's usual folder.
// Empty when nothing decides it.
std::string folderForNewEntry(const std::string& fileName, const std::string& typeName,
                              const Catalogues& catalogues);

// A name typed as "folder\name" (or with "/"), split into its folder ("a\b", no slash at either
// end) and its last part. A name with no slash has no folder.
void splitFolder(const std::string& typed, std::string& folder, std::string& name);
// A folder typed with either slash, as the names files hold it: "a\b", no slash at either end.
std::string normalFolder(const std::string& typed);

} // namespace tallowmere
