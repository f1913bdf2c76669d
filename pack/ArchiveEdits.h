#pragma once

#include "archive/ArchiveWriter.h"
#include "archive/Entries.h"
#include "catalogue/Catalogues.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tallowmere {

// The resource list a user names: by its name as the window shows it, by "$" + its hash text,
// or by a file name whose game hash is the list's. -1 when none matches.
int findResourceList(const ArchiveRecords& records, const std::string& name, const Catalogues& catalogues);

// Fields the user sets on an entry that is added or replaced; unset ones are left alone.
struct EntryOverrides
{
    std::optional<std::uint32_t> typeHash;
    std::optional<std::uint8_t> softwareFlag;
    std::optional<std::uint8_t> texturePage;
};

// Adds an entry at the end of a list, or replaces the data of the list's entry with the same name
// hash, in its place: a replaced entry keeps every field of its record (type, software flag,
// texture page, the bytes at +18) but its size and data. `overrides` then set the fields given,
// on a new entry and on a replaced one. Returns true when an entry was replaced.
bool addEntry(ArchivePlan& plan, std::size_t list, const EntryRecord& record, const EntryContent& content,
              const EntryOverrides& overrides = {});

// The lists that hold an entry with this name hash, in table order.
std::vector<std::size_t> listsHolding(const ArchiveRecords& records, std::uint32_t nameHash);

// Whether `name` names another file than an entry known as `heldName`, holding `heldHash`, that
// the game could not tell apart from it: the game's hash of `name` is `heldHash`, `heldName` is a
// real name of that hash (names made up for unnamed entries, $HASH or a content tag's, do not hash
// to it), and the two differ other than in case.
bool namesCollide(const std::string& name, std::uint32_t heldHash, const std::string& heldName);

// The row of an entry that holds the hash of `name` under another name the program knows for it
// (from the name catalogue, the archive's own texts, or any other naming that gives the entry a
// name with its hash): adding `name` would replace that file, which the game could not tell
// apart from it. -1 when there is none. `entries` are the archive's, named as the file list names
// them; names compare as the game's hash does, without case (namesCollide).
int nameCollision(const std::vector<Entry>& entries, const std::string& name);

// Removes the entries at these rows (load order over all lists, as the list command numbers them).
void deleteRows(ArchivePlan& plan, const std::set<std::size_t>& rows);

} // namespace tallowmere
