#include "pack/ArchiveEdits.h"

#include "archive/EntryNaming.h"
#include "gamehash/GameHash.h"

namespace tallowmere {

int findResourceList(const ArchiveRecords& records, const std::string& name, const Catalogues& catalogues)
{
    for (std::size_t i = 0; i < records.lists.size(); ++i)
        if (resourceListName(records.lists[i].nameHash, catalogues) == name)
            return static_cast<int>(i);
    const std::uint32_t hash = fileNameHash(name);
    for (std::size_t i = 0; i < records.lists.size(); ++i)
        if (records.lists[i].nameHash == hash)
            return static_cast<int>(i);
    return -1;
}

bool addEntry(ArchivePlan& plan, std::size_t list, const EntryRecord& record, const EntryContent& content)
{
    std::vector<EntryRecord>& entries = plan.records.lists.at(list).entries;
    std::vector<EntryContent>& contents = plan.contents.at(list);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        if (entries[j].nameHash == record.nameHash) {
            entries[j] = record;
            contents[j] = content;
            return true;
        }
    }
    entries.push_back(record);
    contents.push_back(content);
    return false;
}

void deleteRows(ArchivePlan& plan, const std::set<std::size_t>& rows)
{
    std::size_t row = 0;
    for (std::size_t i = 0; i < plan.records.lists.size(); ++i) {
        std::vector<EntryRecord>& entries = plan.records.lists[i].entries;
        std::vector<EntryContent>& contents = plan.contents[i];
        std::vector<EntryRecord> keptEntries;
        std::vector<EntryContent> keptContents;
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
