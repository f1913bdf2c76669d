#include "pack/EmbeddedNames.h"

#include "catalogue/ResourceList.h"
#include "gamehash/GameHash.h"
#include "pack/HashNames.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tallowmere {

void addGivenName(RememberedNames& names, const std::string& name, const std::string& type,
                  std::uint32_t typeHash, const std::string& directory, std::uint32_t nameHash)
{
    if (name.empty() || hashInName(name) || fileNameHash(name) != nameHash ||
        nameHash == fileNameHash(kEmbeddedNamesFile))
        return;
    names.add(name, !type.empty() && type[0] != '$' && typeNameHash(type) == typeHash ? type : "", directory);
}

std::string embeddedNamesText(const RememberedNames& names)
{
    std::vector<RememberedNames::Row> rows = names.rows();
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const RememberedNames::Row& a, const RememberedNames::Row& b) { return a[3] < b[3]; });
    // The list names itself first, so that the entry is named by its own text.
    std::string text = std::string("// The names of this archive's files, kept by Tallowmere.\n") +
                       "directory \"" + kEmbeddedNamesFolder + "\"\nfile " + kEmbeddedNamesType + " \"" +
                       kEmbeddedNamesFile + "\"\n";
    std::string directory = kEmbeddedNamesFolder;
    for (const RememberedNames::Row& row : rows) {
        if (row[2].empty() || row[1].find('"') != std::string::npos || row[3].find('"') != std::string::npos)
            continue;
        if (row[3] != directory) {
            std::string shown = row[3];
            std::replace(shown.begin(), shown.end(), '\\', '/');
            text += "directory \"" + shown + "\"\n";
            directory = row[3];
        }
        text += "file " + row[2] + " \"" + row[1] + "\"\n";
    }
    return text;
}

namespace {

// The text of an entry the plan takes from an archive, or empty when its data is elsewhere.
std::string dataOf(const EntryRecord& record, const EntryContent& content)
{
    if (!content.source || record.passThrough() || record.size > (64u << 20))
        return {};
    std::string text(record.size, '\0');
    if (content.source->readAt(content.offset, text.data(), text.size()) != text.size())
        return {};
    return text;
}

// `names`, and the names an earlier names entry gave files the plan still holds that `names`
// lacks: a name embedded once is not lost because the document it was saved from no longer
// knew it.
RememberedNames withEarlierNames(const ArchivePlan& plan, const RememberedNames& names,
                                 const std::string& earlier)
{
    RememberedNames merged = names;
    if (earlier.empty())
        return merged;
    std::unordered_set<std::uint32_t> held;
    for (const ResourceListRecord& list : plan.records.lists)
        for (const EntryRecord& entry : list.entries)
            held.insert(entry.nameHash);
    const ParsedResourceList parsed = parseResourceList(earlier);
    for (const ResourceListFile& file : parsed.files) {
        const std::uint32_t hash = fileNameHash(file.name);
        if (!merged.find(hash) && held.count(hash) != 0)
            addGivenName(merged, file.name, file.type, typeNameHash(file.type), file.directory, hash);
    }
    return merged;
}

} // namespace

void embedNames(ArchivePlan& plan, const RememberedNames& names)
{
    ArchiveRecords& records = plan.records;
    if (records.lists.empty())
        return;
    std::string earlier;
    for (std::size_t list = 0; list < records.lists.size() && earlier.empty(); ++list)
        for (std::size_t i = 0; i < records.lists[list].entries.size() && earlier.empty(); ++i)
            if (records.lists[list].entries[i].nameHash == fileNameHash(kEmbeddedNamesFile))
                earlier = dataOf(records.lists[list].entries[i], plan.contents[list][i]);
    const std::string text = embeddedNamesText(withEarlierNames(plan, names, earlier));
    EntryRecord made;
    made.nameHash = fileNameHash(kEmbeddedNamesFile);
    made.typeHash = typeNameHash(kEmbeddedNamesType);
    made.size = static_cast<std::uint32_t>(text.size());
    EntryContent content;
    content.source = std::make_shared<MemorySource>(text);
    // The game finds files by hash alone: an entry holding the names entry's hash is the names
    // entry of an earlier save (or of a folder unpacked from an archive that had one).
    for (std::size_t list = 0; list < records.lists.size(); ++list)
        for (std::size_t i = 0; i < records.lists[list].entries.size(); ++i) {
            EntryRecord& record = records.lists[list].entries[i];
            if (record.nameHash == made.nameHash) {
                record.typeHash = made.typeHash;
                record.size = made.size;
                record.dataOffset = 0; // laid out when written
                plan.contents[list][i] = content;
                return;
            }
        }
    records.lists.back().entries.push_back(made);
    plan.contents.back().push_back(content);
}

} // namespace tallowmere
