#include "archive/EntryLookup.h"

#include "archive/ArchiveLoader.h"
#include "archive/ContentKind.h"
#include "gamehash/GameHash.h"

namespace tallowmere {

EntryIndex::EntryIndex(const Entries& entries)
{
    for (int row = 0; row < entries.count(); ++row) {
        if (!entries[row].passThrough)
            m_rows.emplace(entries[row].nameHash, row); // the first row of a name stays
    }
}

int EntryIndex::rowNamed(std::string_view fileName) const
{
    const std::size_t slash = fileName.find_last_of("\\/");
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    if (fileName.empty())
        return -1;
    const auto found = m_rows.find(fileNameHash(fileName));
    return found == m_rows.end() ? -1 : found->second;
}

int rowNamed(const Entries& entries, std::string_view fileName)
{
    return EntryIndex(entries).rowNamed(fileName);
}

std::optional<std::string> entryBytes(const LoadedArchive& archive, int row, std::uint64_t most)
{
    if (row < 0 || row >= archive.entries.count() || !archive.source)
        return std::nullopt;
    const Entry& entry = archive.entries[row];
    if (entryData(entry, archive.source->size()) != EntryData::InArchive || entry.size > most)
        return std::nullopt;
    std::string bytes(entry.size, '\0');
    try {
        if (archive.source->readAt(static_cast<std::uint64_t>(entry.dataOffset), bytes.data(),
                                   bytes.size()) != bytes.size())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tallowmere
