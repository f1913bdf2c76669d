#pragma once

#include "wz/MapPackage.h"

#include <set>

namespace tallowmere {

// A mod from an archive's entries that belong to no map, at their folders in lower case with
// forward slashes (the tree of the game's data: stats/, components/, texpages/, audio/ ...):
// - PCX texture pages become PNG, and the models' TEXTURE lines name the ".png";
// - WAV sounds become Ogg Vorbis;
// - resource lists (.wrf) keep the lines naming files the mod holds, with the new extensions;
// - comma-separated stats (".txt" under stats/), ".slo"/".vlo" scripts, level files, entries
//   without a name and entries without data are left out, each with its reason in the report.
// `mapRows` are the rows of the archive's maps, which go into map packages instead.
BuiltPackage buildModPackage(const LoadedArchive& archive, const std::string& name,
                             const std::set<int>& mapRows);

// A model's text with every TEXTURE line's ".pcx" page named ".png" instead.
std::string modelWithPngPages(const std::string& model);

} // namespace tallowmere
