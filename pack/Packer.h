#pragma once

#include "archive/ArchiveWriter.h"
#include "catalogue/Catalogues.h"
#include "pack/EmbeddedNames.h"

#include <functional>
#include <string>
#include <vector>

namespace tallowmere {

struct PackPlan
{
    ArchivePlan plan;
    std::string error;              // empty when the plan is complete
    std::vector<std::string> notes; // things the user should know (a shortened internal name, ...)
    bool fromManifest = false;
    // The files of the folder that nothing packed (with a manifest: also the lists' lines the
    // manifest doesn't hold), one text each; they are notes, or the error with `strict`.
    std::vector<std::string> unreferenced;
    // The real names the folder gave its entries (name, type, directory): what is remembered.
    RememberedNames given;
    // The files the plan was read from besides the data files (the manifest, the resource lists):
    // the archive written must be none of them.
    std::vector<std::string> inputs;
    bool ok() const { return error.empty(); }
};

struct PackOptions
{
    bool wdg4 = false;
    // Files of the folder that nothing packs (and lists the manifest doesn't reflect), and type
    // names the type catalogue does not know, are an error instead of notes.
    bool strict = false;
    // Pack the files that symbolic links inside the folder name; refused otherwise.
    bool followLinks = false;
    // Adds the names entry (see embedNames) naming every file packed with its directory and type.
    bool embedNames = false;
    // The catalogues that type the files of a folder without manifest or lists, asked for only
    // then; none (or null) refuses such a folder.
    std::function<const Catalogues*()> catalogues;
    // The type catalogue that judges the type names typed in lists and manifests; none, no judging.
    const Catalogues* knownTypes = nullptr;
    // The type (Latin-1) a folder of plain files gives the files whose extension the type
    // catalogue knows no type for; empty refuses them. An extension of several types is still
    // refused: the user chooses among them.
    std::string fallbackType;
};

// What the archive built from `folder` holds: from its manifest when it has one, otherwise from
// the resource lists (".wrf") directly in it and the files they name (names and types hashed with
// the game's hash, a WDG5 header with ID 0 and the folder's name), otherwise from every file
// below it (hidden ones aside): one list named after the folder, each file's path giving its
// directory, typed as a new entry is typed (typeForNewEntry). A name or list name that carries
// its hash ("$1CE6AF7.png", "$A11CE36.wrf") is packed under that hash. `wdg4` makes a WDG4
// archive, which has no header fields. Every data file is looked at (it must be a regular file of
// at most 4294967294 bytes); all that are missing are named in the error, and then nothing is to
// be written.
//
// Every data file must lie inside `folder`: an absolute path, a ".." that climbs out, or (unless
// `followLinks`) a symbolic link on the way is refused, so that packing a folder from elsewhere
// cannot ship files from outside it.
PackPlan planFromFolder(const std::string& folder, const PackOptions& options);
PackPlan planFromFolder(const std::string& folder, bool wdg4);

} // namespace tallowmere
