#pragma once

#include "wz/MapPackage.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tallowmere {

struct LoadedArchive;

// The maps the game brings: their bare names in lower case ("rush", "dustymaze-2v2"), whether
// from folders ("multiplay/maps/4c-rush") or levels ("Sk-Rush"), and where the list came from.
struct GameMapNames
{
    std::set<std::string> names;
    std::string from; // "/usr/share/games/warzone2100/mp.wz", or "the built-in list"
};

// The game's maps as its data `mpWz` lists them (empty: the installed game's mp.wz, when one is
// found); the list of the game's own maps of version 4.3 when no such file can be read.
GameMapNames gameMapNames(const std::string& mpWz = {});

// The names the packages of one export take. A map's name is that of its folder
// ("<players>c-<name>") and of its level ("<name>-T1"), so one name may be taken once per export
// whatever the players, and never one of the game's own maps: the game would find the level or
// the folder of another map. The level name must begin with a letter (the game's level parser
// stops at a leading digit) and stay under 20 characters (the game saves no longer ones), so a
// name takes at most 16.
class PackageNames
{
public:
    static constexpr std::size_t kMostNameLength = 16;

    explicit PackageNames(GameMapNames gameMaps);

    // Takes a package's file name ("demo-mod.wz"); false when a package of this export has it.
    bool reserveFile(const std::string& fileName);

    // Holds the names of the map packages already in `folder` (their levels and map folders), as
    // an earlier export left them: the game would load one level for both. A package of the
    // same file name is the one this export replaces, and does not hold its name against it.
    void holdFolder(const std::string& folder);

    struct Reserved
    {
        std::string name;               // empty with `error`
        std::vector<std::string> notes; // how the name was changed, and why
        std::string error;              // the rule a given name breaks
    };
    // Reserves a map's name: `wanted` as the user gave it (`given`: refused when it breaks a rule,
    // numbered when taken) or as the archive gives it (changed to follow the rules, numbered when
    // taken), for a package of `players`.
    Reserved reserveMap(const std::string& wanted, bool given, int players);

    const GameMapNames& gameMaps() const { return m_gameMaps; }

private:
    bool taken(const std::string& name, int players) const;

    GameMapNames m_gameMaps;
    std::set<std::string> m_names;
    std::set<std::string> m_files;
    std::map<std::string, std::set<std::string>> m_inFolder; // a name, and the packages holding it
};

// One map of an export, before its package is built: what its files tell, the choice with the
// name reserved for it, and what became of the name.
struct PlannedMap
{
    MapDescription description;
    MapExportChoice choice;
    std::vector<std::string> nameNotes;
    std::string nameError; // why the map takes no name (a given name breaking a rule)
};

// Describes the map and reserves its name. A map that cannot be exported reserves nothing.
PlannedMap planMap(PackageNames& names, const LoadedArchive& archive, const MapSource& source,
                   const MapExportChoice& choice);

// The package of a planned map (buildMapPackage()), its name's notes and error in the report.
BuiltPackage buildPlannedMap(const MapSource& source, const PlannedMap& plan);

} // namespace tallowmere
