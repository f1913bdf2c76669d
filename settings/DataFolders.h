#pragma once

#include "catalogue/Catalogues.h"

#include <functional>
#include <optional>
#include <string>

namespace tallowmere {

// The two folders the program reads its data from.
//
// The program's folder holds what ships with the program: "Files.txt", "Types.txt", "Readme.htm"
// and the demo archives. It is found relative to the executable, so a build tree, an installed
// program and an installed program whose prefix was moved elsewhere all find theirs.
//
// The user's folder, $XDG_DATA_HOME/Tallowmere, holds a user's own catalogues, which take the
// place of the program's, file by file, when they are present. It need not exist.
struct DataFolders
{
    std::string program;
    std::string user; // empty: no user folder is consulted
};

// The name of the program's folder under an install prefix's data directory.
inline constexpr const char* kInstalledDataFolder = "share/tallowmere";

// The program's folder for an executable in `executableDir`: <executableDir>/../share/tallowmere
// when that folder exists (an installed program), otherwise the executable's own folder (a build
// tree, where everything lands beside the programs).
std::string programFolder(const std::string& executableDir);

// $XDG_DATA_HOME/Tallowmere. As the XDG base directory rules have it, an unset, empty or relative
// XDG_DATA_HOME counts as $HOME/.local/share. Empty when neither gives an absolute folder.
std::string userFolder(const char* xdgDataHome, const char* home);

// Both folders for an executable in `executableDir`, the user's from this process's environment.
DataFolders dataFolders(const std::string& executableDir);

// Where "Files.txt" and "Types.txt" are read from. Each comes from the user's folder when a file
// of that name is there, otherwise from the program's folder. An `override` (the CLI's
// --catalogues) names the one folder both are read from.
CataloguePaths cataloguePaths(const DataFolders& folders,
                              const std::optional<std::string>& override = std::nullopt);

// True when files can be created in `folder`.
bool folderIsWritable(const std::string& folder);

// The folder the catalogue generator writes "Files2.txt" into: the program's folder when files can
// be created in it, otherwise the user's folder (which the caller creates when it is missing).
std::string generatorFolder(const DataFolders& folders,
                            const std::function<bool(const std::string&)>& isWritable = folderIsWritable);

} // namespace tallowmere
