#pragma once

#include "archive/ArchiveWriter.h"
#include "catalogue/RememberedNames.h"

#include <cstdint>
#include <string>

namespace tallowmere {

// The names entry: a resource list kept inside an archive that names its files, with their
// directories and types, so that any copy of the program names every entry from the archive's
// own contents (the names-from-contents scan reads ".wrf" texts as lists). It lies in a directory
// of its own, so that an unpacked archive doesn't take it for one of its resource lists.
inline constexpr char kEmbeddedNamesFile[] = "tallowmere-names.wrf";
inline constexpr char kEmbeddedNamesType[] = "WRF";
inline constexpr char kEmbeddedNamesFolder[] = "tallowmere";

// Takes into `names` a name the user gave an entry of name hash `nameHash` and type hash
// `typeHash`, when it is the entry's real name: one that hashes to the entry's hash (not a "$HASH"
// stand-in nor a label of another hash), and not the names entry's own. The type is kept when it
// is a type name of the entry's type hash, else left empty. Directories are "a\b".
void addGivenName(RememberedNames& names, const std::string& name, const std::string& type,
                  std::uint32_t typeHash, const std::string& directory, std::uint32_t nameHash);

// The names entry's text for `names`: itself first, then a "directory" line and the "file" lines
// under it for each directory. Names without a type, or with a quote in the name or directory, are
// left out: a list line cannot hold them.
std::string embeddedNamesText(const RememberedNames& names);

// Puts the names entry for `names` into `plan`: the data of the entry holding its hash is replaced
// where it is (its type made WRF), so that saving again never adds a second one; otherwise it is
// added at the end of the last list. The names that entry gave files the plan still holds are
// kept where `names` has none for them. A plan without lists is left as it is.
void embedNames(ArchivePlan& plan, const RememberedNames& names);

} // namespace tallowmere
