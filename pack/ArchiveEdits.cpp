/*
 * Edits an archive plan in memory: finding a resource list by name, adding or replacing an entry,
 * finding the lists that hold a name hash, spotting names the game's hash cannot tell apart, and
 * deleting rows. Each list's record vector `plan.records.lists[i].entries` and its content vector
 * `plan.contents[i]` stay index-aligned, because every edit here changes both at the same
 * position.
 */
#include "pack/ArchiveEdits.h"

#include "archive/EntryNaming.h"
#include "formats/TextParts.h"
#include "gamehash/GameHash.h"

namespace tallowmere {

int findResourceList(const ArchiveRecords& records, const std::string& name, const Catalogues& catalogues)
{
    // The shown name is tried over all lists before any hash match, so a list whose displayed name
    // equals `name` wins over another list whose hash equals the hash of `name`.
    for (std::size_t i = 0; i < records.lists.size(); ++i)
        if (resourceListName(records.lists[i].nameHash, catalogues) == name)
            return static_cast<int>(i);
    const std::uint32_t hash = fileNameHash(name);
    for (std::size_t i = 0; i < records.lists.size(); ++i)
        if (records.lists[i].nameHash == hash)
            return static_cast<int>(i);
    return -1;
}

namespace {

void apply(EntryRecord& record, const EntryOverrides& overrides)
{
    if (overrides.typeHash)
        record.typeHash = *overrides.typeHash;
    if (overrides.softwareFlag)
        record.softwareFlag = *overrides.softwareFlag;
    if (overrides.texturePage)
        record.texturePage = *overrides.texturePage;
}

} // namespace

bool addEntry(ArchivePlan& plan, std::size_t list, const EntryRecord& record, const EntryContent& content,
              const EntryOverrides& overrides)
{
    std::vector<EntryRecord>& entries = plan.records.lists.at(list).entries;
    std::vector<EntryContent>& contents = plan.contents.at(list);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (entries[j].nameHash == record.nameHash) {
            EntryRecord& kept = entries[j];
            kept.size = record.size;
            // Only size and data change; the other fields of the kept record stay unless
            // `overrides` sets them.
            kept.dataOffset = 0; // laid out when written
            apply(kept, overrides);
            contents[j] = content;
            return true;
        }
    }
    // A new entry appends to the end of both vectors, so its row becomes the list's last.
    EntryRecord made = record;
    apply(made, overrides);
    entries.push_back(made);
    contents.push_back(content);
    return false;
}

std::vector<std::size_t> listsHolding(const ArchiveRecords& records, std::uint32_t nameHash)
{
    std::vector<std::size_t> holding;
    for (std::size_t i = 0; i < records.lists.size(); ++i)
        for (const EntryRecord& entry : records.lists[i].entries)
            if (entry.nameHash == nameHash) {
                holding.push_back(i);
                // Stops at the first match, so a list holding the hash twice is listed once.
                break;
            }
    return holding;
}

bool namesCollide(const std::string& name, std::uint32_t heldHash, const std::string& heldName)
{
    const std::uint32_t hash = fileNameHash(name);
    // A name differing from `heldName` only in case is the same file, not a collision, and a
    // `heldName` that does not itself hash to `heldHash` never collides.
    return heldHash == hash && fileNameHash(heldName) == hash && lower(heldName) != lower(name);
}

int nameCollision(const std::vector<Entry>& entries, const std::string& name)
{
    for (std::size_t row = 0; row < entries.size(); ++row)
        if (namesCollide(name, entries[row].nameHash, entries[row].name))
            return static_cast<int>(row);
    return -1;
}

void deleteRows(ArchivePlan& plan, const std::set<std::size_t>& rows)
{
    // Rows count on across lists: if list 0 has 3 entries, list 1's first entry is row 3.
    std::size_t row = 0;
    for (std::size_t i = 0; i < plan.records.lists.size(); ++i) {
        std::vector<EntryRecord>& entries = plan.records.lists[i].entries;
        std::vector<EntryContent>& contents = plan.contents[i];
        std::vector<EntryRecord> keptEntries;
        std::vector<EntryContent> keptContents;
        // Requires `contents` to be at least as long as `entries`, since `contents[j]` is read for
        // every kept row.
        for (std::size_t j = 0; j < entries.size(); ++j, ++row) {
            if (rows.count(row))
                continue;
            keptEntries.push_back(entries[j]);
            keptContents.push_back(contents[j]);
        }
        entries = std::move(keptEntries);
        contents = std::move(keptContents);
    }
}

} // namespace tallowmere
