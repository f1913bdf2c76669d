#pragma once

#include "wz/MapPackage.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tallowmere {

struct WzExportOptions
{
    std::vector<int> maps;                  // map numbers to export; empty: all
    std::map<int, MapExportChoice> choices; // per map number; missing: what the archive gives
    ObjectForm objects = ObjectForm::Binary;
    std::string modName; // empty: no mod package
    // The game's data listing its own maps, whose names no package takes (gameMapNames()); empty:
    // the installed game's, else the built-in list.
    std::string gameMaps;
};

struct WzExportCallbacks
{
    // Called before each package with the number done, the total and what comes next.
    std::function<void(int done, int total, const std::string& next)> progress;
    // Asked between packages; true stops the export (what is written stays).
    std::function<bool()> cancelled;
    // Asked before a package replaces a file already in the folder, with the file's path: false
    // keeps the file, and the package is reported as not written. Not set: the file is replaced.
    std::function<bool(const std::string& path)> replaceExisting;
};

// Exports an archive's maps, each to "DEST/<players>c-<name>.wz", and with a mod name the rest
// to "DEST/<mod>.wz", each written safely (savePackage()). A map that cannot be exported is
// reported and nothing is written for it; the others still are. No package of the run replaces
// another: the mod's file name and each map's name are reserved in turn (PackageNames), a map's
// name numbered when taken. `destination` must be a folder.
std::vector<PackageReport> exportWz(const LoadedArchive& archive, const std::string& destination,
                                    const WzExportOptions& options, const WzExportCallbacks& callbacks = {});

// Makes `folder` ready to take packages: an existing folder is taken, a missing one is made (its
// parent must exist). Returns an empty text, or why the folder cannot be used. The window and the
// command line both call it, so they take and refuse the same folders.
std::string prepareExportFolder(const std::string& folder);

// The report as text for a user, and as JSON for scripts (an array of objects).
std::string reportText(const std::vector<PackageReport>& reports);
std::string reportJson(const std::vector<PackageReport>& reports);

} // namespace tallowmere
