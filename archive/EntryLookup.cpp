/*
 * Looks entries up by the hash of their file name and reads a row's data whole. EntryIndex maps
 * each name hash to a row once, so later lookups cost one hash each, while the free rowNamed
 * builds a fresh index on every call. entryBytes checks the row, where its data lies and its size
 * before it allocates and reads.
 */
#include "archive/EntryLookup.h"

#include "archive/ArchiveLoader.h"
#include "archive/ContentKind.h"
#include "gamehash/GameHash.h"

namespace tallowmere {

EntryIndex::EntryIndex(const Entries& entries)
{
    for (int row = 0; row < entries.count(); ++row) {
        // Pass-through rows have no data, so they are never found by name.
        if (!entries[row].passThrough)
            m_rows.emplace(entries[row].nameHash, row); // the first row of a name stays
    }
}

int EntryIndex::rowNamed(std::string_view fileName) const
{
    const std::size_t slash = fileName.find_last_of("\\/");
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    // A name ending in a separator, such as "maps/", leaves nothing to hash and finds no row.
    if (fileName.empty())
        return -1;
    const auto found = m_rows.find(fileNameHash(fileName));
    return found == m_rows.end() ? -1 : found->second;
}

int rowNamed(const Entries& entries, std::string_view fileName)
{
    return EntryIndex(entries).rowNamed(fileName);
}

std::optional<std::string> entryBytes(const LoadedArchive& archive, int row, std::uint64_t most,
                                      std::string* error)
{
    const auto fail = [error](std::string why) -> std::optional<std::string> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    const std::string rowText = "Row " + std::to_string(row);
    if (row < 0 || row >= archive.entries.count() || !archive.source)
        return fail("There is no row " + std::to_string(row) + ".");
    const Entry& entry = archive.entries[row];
    switch (entryData(entry, archive.source->size())) {
    case EntryData::PassThrough:
        return fail(rowText + " is a pass-through entry: it has no data in the archive.");
    case EntryData::BeyondEnd:
        return fail(rowText + ": the archive ends before the entry's data does.");
    case EntryData::InArchive:
        break;
    }
    // This is checked before the buffer is allocated, so an oversized declared size never
    // allocates.
    if (entry.size > most)
        return fail(rowText + " is too large (" + std::to_string(entry.size) + " bytes, at most " +
                    std::to_string(most) + ").");
    std::string bytes(entry.size, '\0');
    try {
        // A short count means the source ended before the data did. Read errors thrown by the
        // source become an error message.
        if (archive.source->readAt(static_cast<std::uint64_t>(entry.dataOffset), bytes.data(),
                                   bytes.size()) != bytes.size())
            return fail(rowText + ": the archive ends before the entry's data does.");
    } catch (const std::exception& failure) {
        return fail("Error reading row " + std::to_string(row) + ": " + failure.what());
    }
    if (error)
        error->clear();
    return bytes;
}

} // namespace tallowmere
