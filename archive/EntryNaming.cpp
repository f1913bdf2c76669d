#include "archive/EntryNaming.h"

#include "archive/WdgFormat.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <cstring>

namespace tallowmere {
namespace {

struct ContentTag
{
    char tag[5];
    const char* fileName;
};

// Map data files begin with one of these tags; the comparison is exact.
constexpr ContentTag kMapTags[] = {
    {"dint", "DInit.bjo"},  {"feat", "Feat.bjo"},    {"map ", "Game.map"},
    {"stru", "Struct.bjo"}, {"tagl", "TagList.tag"}, {"ttyp", "TTypes.ttp"},
};
constexpr char kGameTag[] = "game";
constexpr int kFilesPerMap = 6;

// The first four bytes of the entry's data, when those four bytes lie inside the file. The declared
// size does not matter here: an archive cut short inside a map file's data still names that file
// by its tag, and extraction reports the bytes that are missing.
bool readTag(const Entry& entry, BlockCache& data, char (&tag)[4])
{
    if (entry.dataOffset < 0)
        return false;
    const auto start = static_cast<std::uint64_t>(entry.dataOffset);
    const std::uint64_t fileSize = data.source().size();
    if (start > fileSize || fileSize - start < sizeof tag)
        return false;
    return data.read(start, tag, sizeof tag) == sizeof tag;
}

} // namespace

std::string resourceListName(std::uint32_t nameHash, const Catalogues& catalogues)
{
    if (const auto* row = catalogues.names.FindFileName(hashKey(nameHash)))
        return (*row)[1];
    if (const RememberedNames::Row* row = catalogues.remembered.find(nameHash))
        return (*row)[1];
    std::string name = "$" + hashText(nameHash);
    if (name.back() == '6')
        name += ".wrf";
    return name;
}

void nameEntry(Entry& entry, std::uint32_t typeHash, BlockCache& data, NamingCounters& counters,
               const Catalogues& catalogues)
{
    if (const auto* row = catalogues.names.FindFileName(hashKey(entry.nameHash))) {
        entry.name = (*row)[1];
        entry.type = (*row)[2];
        entry.directory = (*row)[3];
        entry.mapFile = false;
        entry.catalogued = true;
        return;
    }

    char tag[4];
    if (entry.size > 5 && !entry.passThrough && readTag(entry, data, tag)) {
        // A map's file keeps its place in the count either way; a name the user gave it (adding
        // "5c-bloat.gam") is shown instead of the tag's, in the folder given with it.
        const RememberedNames::Row* given = catalogues.remembered.find(entry.nameHash);
        for (const ContentTag& known : kMapTags) {
            if (std::memcmp(tag, known.tag, 4) == 0) {
                entry.name = known.fileName;
                entry.directory = "Map" + std::to_string(counters.maps / kFilesPerMap + 1);
                ++counters.maps;
                if (given) {
                    entry.name = (*given)[1];
                    if (!(*given)[3].empty())
                        entry.directory = (*given)[3];
                    entry.remembered = true;
                }
                return;
            }
        }
        if (std::memcmp(tag, kGameTag, 4) == 0) {
            ++counters.games;
            entry.name = "(" + std::to_string(counters.games) + ") $" + hashText(entry.nameHash) + ".gam";
            if (given) {
                entry.name = (*given)[1];
                entry.directory = (*given)[3];
                entry.remembered = true;
            }
            return;
        }
    }

    entry.mapFile = false;
    if (const RememberedNames::Row* row = catalogues.remembered.find(entry.nameHash)) {
        entry.name = (*row)[1];
        entry.directory = (*row)[3];
        entry.remembered = true;
        // The type the user gave is shown when the record still has it; a record of another type
        // is typed from its own hash below.
        if (!(*row)[2].empty() && typeNameHash((*row)[2]) == typeHash) {
            entry.type = (*row)[2];
            return;
        }
    }
    if (!entry.remembered)
        entry.name = "$" + hashText(entry.nameHash);
    if (typeHash == wdg::kMiscDataTypeHash) {
        entry.type = wdg::kMiscDataType;
        return;
    }
    const std::string typeText = hashText(typeHash);
    const int typeRow = catalogues.types.FindType(hashKey(typeHash));
    if (typeRow < 0) {
        entry.type = "$" + typeText;
        return;
    }
    if (!entry.remembered)
        entry.name += "." + catalogues.types.cell(typeRow, 2);
    entry.type = catalogues.types.cell(typeRow, 0);
}

std::vector<Entry> nameEntries(const ArchiveRecords& records, const ByteSource& source,
                               const Catalogues& catalogues)
{
    std::vector<Entry> entries;
    entries.reserve(records.entryCount());
    BlockCache data(source, kTagBlockSize);
    NamingCounters counters;
    for (const ResourceListRecord& list : records.lists) {
        const std::string listName = resourceListName(list.nameHash, catalogues);
        for (const EntryRecord& record : list.entries) {
            Entry entry;
            entry.mapFile = true;
            entry.nameHash = record.nameHash;
            entry.type = wdg::kMiscDataType;
            entry.size = record.size;
            entry.passThrough = record.passThrough();
            entry.dataOffset = static_cast<std::int64_t>(list.dataAt(record));
            entry.softwareFlag = record.softwareFlag;
            entry.texturePage = record.texturePage;
            entry.resourceList = listName;
            nameEntry(entry, record.typeHash, data, counters, catalogues);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

} // namespace tallowmere
