#pragma once

#include "archive/ArchiveWriter.h"
#include "catalogue/Catalogues.h"

#include <set>
#include <string>

namespace tallowmere {

// The resource list a user names: by its name as the window shows it, by "$" + its hash text,
// or by a file name whose game hash is the list's. -1 when none matches.
int findResourceList(const ArchiveRecords& records, const std::string& name, const Catalogues& catalogues);

// Adds an entry at the end of a list, or replaces the list's entry with the same name hash
// (keeping its place). Returns true when an entry was replaced.
bool addEntry(ArchivePlan& plan, std::size_t list, const EntryRecord& record, const EntryContent& content);

// Removes the entries at these rows (load order over all lists, as the list command numbers them).
void deleteRows(ArchivePlan& plan, const std::set<std::size_t>& rows);

} // namespace tallowmere
