#pragma once

#include "wz/MapPackage.h"
#include "wz/WzZip.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tallowmere {

// A mod as built: what it will hold, made file by file when it is written (savePackage()).
struct BuiltMod
{
    std::string fileName; // "<name>.wz"
    std::vector<StreamedFile> files;
    PackageReport report;
};

// A mod from an archive's entries that belong to no map, at their folders in lower case with
// forward slashes (the tree of the game's data: stats/, components/, texpages/, audio/ ...):
// - PCX texture pages become PNG, and the models' TEXTURE lines name the ".png";
// - WAV sounds become Ogg Vorbis;
// - resource lists (.wrf) keep the lines naming files the mod holds, with the new extensions;
// - an entry without a folder goes to the folder a resource list of the archive gives it;
// - comma-separated stats (".txt" under stats/), ".slo"/".vlo" scripts, level files, entries
//   without a name, without data or without a folder, entries whose name or folder extraction
//   would refuse (files/SafePath.h), a second entry at one path and the program's own names entry
//   are left out, each with its reason in the report.
// A model whose TEXTURE page is neither in the mod nor among `gamePages` (the game's own
// "texpages/" file names in lower case; nothing: read from the installed game, when found) is
// warned about. Each file is made and checked here, then dropped: the mod is held in memory one
// file at a time, here and when it is written. `mapRows` are the rows of the archive's maps,
// which go into map packages instead.
BuiltMod buildModPackage(const LoadedArchive& archive, const std::string& name, const std::set<int>& mapRows,
                         const std::optional<std::set<std::string>>& gamePages = std::nullopt);

// The file names in "texpages/" of the installed game's base.wz and mp.wz, in lower case; empty
// when no installed game is found.
std::set<std::string> installedGamePages();

// A model's text with every TEXTURE line's ".pcx" page named ".png" instead.
std::string modelWithPngPages(const std::string& model);

} // namespace tallowmere
