/*
 * Holds an archive under edit as two DocumentStates: m_original, built once by open or makeNew,
 * and m_state, which every edit changes and plan() finally turns into the records and data sources
 * to write. Each edit checks its input first and returns a message without touching the state when
 * it refuses, so a refused edit leaves nothing half done. Names are kept unique by hash across all
 * live entries through hashHolder, because entries are told apart only by the hashes they store.
 * DocumentChange::between records the difference between two states, and undo and redo replay it,
 * so a history holds only what each step touched. The file stamp taken at open lets changedOnDisk
 * notice another writer.
 */
#include "pack/ArchiveDocument.h"

#include "archive/ArchiveError.h"
#include "archive/EntryNaming.h"
#include "formats/TextParts.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/ArchiveEdits.h"
#include "pack/EmbeddedNames.h"
#include "pack/EntryTyping.h"
#include "pack/HashNames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tallowmere {
namespace {

// The size of a file that is to become an entry's data, or why it cannot be one.
std::string entryFileSize(const std::string& file, std::uint32_t& size)
{
    // Zero-initialised so that no field is left unset if stat fails partway.
    struct stat info
    {};
    if (::stat(file.c_str(), &info) != 0)
        return "Couldn't use " + file + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "Couldn't use " + file + ": not a regular file";
    // A size above 4294967294 is refused here, so the cast to 32 bits below never truncates.
    if (static_cast<std::uint64_t>(info.st_size) > 0xFFFFFFFEu)
        return "Couldn't use " + file + ": an archive entry holds at most 4294967294 bytes";
    size = static_cast<std::uint32_t>(info.st_size);
    return {};
}

// The file's identity and last change, or all zero when it cannot be seen.
std::array<long long, 5> fileStamp(const std::string& path)
{
    struct stat info
    {};
    // An empty path (a new archive) or a file that is gone gives the all-zero stamp, which differs
    // from any stamp taken of a file that existed.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    // The order is device, inode, size, then modification seconds and nanoseconds; replacedOnDisk
    // reads indexes 0 and 1 as device and inode, so the order must stay.
    return {static_cast<long long>(info.st_dev), static_cast<long long>(info.st_ino),
            static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
            static_cast<long long>(info.st_mtim.tv_nsec)};
}

// Empty when the name is non-empty and at most `limit` bytes; `what` names the thing in the
// message. For example, a 5000-byte name with limit 4096 gives "The name '…' has 5000 bytes; the
// archive holds at most 4096".
std::string nameProblem(const std::string& name, std::size_t limit, const char* what)
{
    if (name.empty())
        return std::string("The ") + what + " is empty";
    if (name.size() > limit)
        return std::string("The ") + what + " '" + name + "' has " + std::to_string(name.size()) +
               " bytes; the archive holds at most " + std::to_string(limit);
    return {};
}

} // namespace

// Every field of the entry takes part, because between() skips equal entries; a field left out
// here would let an edit to it go unrecorded and be lost on undo. The content's source is compared
// as the pointer it holds, so two memory sources with the same bytes still differ.
bool operator==(const DocumentEntry& one, const DocumentEntry& other)
{
    return one.record == other.record && one.content.source == other.content.source &&
           one.content.offset == other.content.offset && one.content.path == other.content.path &&
           one.name == other.name && one.type == other.type && one.directory == other.directory &&
           one.originalRow == other.originalRow && one.deleted == other.deleted && one.file == other.file &&
           one.nameGiven == other.nameGiven;
}

namespace {

// Only version, internal name, internal ID and required archives are copied; the lists stay empty,
// so a change's header snapshots hold no entries.
DocumentState headerOf(const DocumentState& state)
{
    DocumentState header;
    header.version = state.version;
    header.internalName = state.internalName;
    header.internalId = state.internalId;
    header.required = state.required;
    return header;
}

// Writes the four header fields and leaves the lists as they are.
void setHeader(DocumentState& state, const DocumentState& header)
{
    state.version = header.version;
    state.internalName = header.internalName;
    state.internalId = header.internalId;
    state.required = header.required;
}

// True when both states have the same lists in the same order, each with equal hash, name,
// original index and nameGiven; entries are not compared. Adding, removing, renaming or moving a
// list makes it false.
bool sameListShape(const DocumentState& before, const DocumentState& after)
{
    if (before.lists.size() != after.lists.size())
        return false;
    for (std::size_t i = 0; i < before.lists.size(); ++i) {
        const DocumentList& one = before.lists[i];
        const DocumentList& other = after.lists[i];
        if (one.nameHash != other.nameHash || one.name != other.name ||
            one.originalIndex != other.originalIndex || one.nameGiven != other.nameGiven)
            return false;
    }
    return true;
}

// Moves a state along a change's entry edits, forward (before to after) or back.
void applyEdits(DocumentState& state, const std::vector<DocumentChange::EntryEdit>& edits, bool forward)
{
    // Entries are set first, then those dropped at the ends go (from the end), then those
    // appended come (in order).
    for (const DocumentChange::EntryEdit& edit : edits) {
        // Undo reads the same edits with the roles swapped: what the step led to becomes the
        // starting point.
        const std::optional<DocumentEntry>& from = forward ? edit.before : edit.after;
        const std::optional<DocumentEntry>& to = forward ? edit.after : edit.before;
        // Both sides present: the entry is overwritten in place. The state must have the shape of
        // `from`, since the index is not checked.
        if (from && to)
            state.lists[edit.list].entries[edit.index] = *to;
    }
    // Edits without a target exist only past the end of the shorter list, so popping in reverse
    // removes them from the highest index down. A list of 5 cut to 3 has edits 3 and 4 with no
    // `after`; going forward pops entry 4, then entry 3.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        if (!(forward ? edit->after : edit->before))
            state.lists[edit->list].entries.pop_back();
    // Appended entries are pushed in ascending index order so each lands at its own index. A list
    // grown from 3 to 5 pushes edit 3's `after`, then edit 4's.
    for (const DocumentChange::EntryEdit& edit : edits)
        if (!(forward ? edit.before : edit.after))
            state.lists[edit.list].entries.push_back(*(forward ? edit.after : edit.before));
}

} // namespace

DocumentChange DocumentChange::between(const DocumentState& before, const DocumentState& after)
{
    DocumentChange change;
    change.headerBefore = headerOf(before);
    change.headerAfter = headerOf(after);
    // Any change to the lists themselves makes entry indexes unreliable across the step, so both
    // full list sets are kept instead.
    if (!sameListShape(before, after)) {
        change.wholeLists = true;
        change.listsBefore = before.lists;
        change.listsAfter = after.lists;
        return change;
    }
    for (std::size_t i = 0; i < before.lists.size(); ++i) {
        const std::vector<DocumentEntry>& one = before.lists[i].entries;
        const std::vector<DocumentEntry>& other = after.lists[i].entries;
        // Indexes run to the longer list; the side that lacks the index leaves its optional empty,
        // which marks the entry as appended or dropped.
        for (std::size_t j = 0; j < std::max(one.size(), other.size()); ++j) {
            EntryEdit edit;
            edit.list = i;
            edit.index = j;
            if (j < one.size())
                edit.before = one[j];
            if (j < other.size())
                edit.after = other[j];
            // Equal entries are skipped, so only the indexes that differ are stored, in list and
            // index order.
            if (edit.before && edit.after && *edit.before == *edit.after)
                continue;
            change.entries.push_back(std::move(edit));
        }
    }
    return change;
}

// The header is set first, then the lists; `state` must be the one the change was made from, or
// the unchecked indexes in applyEdits may miss.
void DocumentChange::redo(DocumentState& state) const
{
    setHeader(state, headerAfter);
    if (wholeLists)
        state.lists = listsAfter;
    else
        applyEdits(state, entries, true);
}

// The mirror of redo: the header before, then the lists before or the edits read backwards.
void DocumentChange::undo(DocumentState& state) const
{
    setHeader(state, headerBefore);
    if (wholeLists)
        state.lists = listsBefore;
    else
        applyEdits(state, entries, false);
}

// Counts each entry copy held: both whole-list snapshots, plus one for each present side of an
// edit. A whole-lists change between two lists of 100 entries weighs 200.
std::size_t DocumentChange::entriesHeld() const
{
    std::size_t held = 0;
    for (const DocumentList& list : listsBefore)
        held += list.entries.size();
    for (const DocumentList& list : listsAfter)
        held += list.entries.size();
    for (const EntryEdit& edit : entries)
        held += (edit.before ? 1u : 0u) + (edit.after ? 1u : 0u);
    return held;
}

std::unique_ptr<ArchiveDocument> ArchiveDocument::open(const std::string& path, const Catalogues& catalogues,
                                                       std::string* error)
{
    // On failure FileSource::open is left to fill `error`, and null is returned.
    std::shared_ptr<FileSource> source = FileSource::open(path, error);
    if (!source)
        return nullptr;
    return open(source, path, catalogues, error);
}

std::unique_ptr<ArchiveDocument> ArchiveDocument::open(std::shared_ptr<ByteSource> source,
                                                       const std::string& path, const Catalogues& catalogues,
                                                       std::string* error)
{
    ArchiveRecords records;
    // Only ArchiveError becomes a null result with its message; any other exception passes to the
    // caller.
    try {
        records = readArchiveRecords(*source);
    } catch (const ArchiveError& problem) {
        if (error)
            *error = problem.what();
        return nullptr;
    }
    // The constructor is private, so the document is built with new inside this static member.
    std::unique_ptr<ArchiveDocument> document(new ArchiveDocument(catalogues));
    document->m_path = path;
    document->m_source = source;
    // The stamp is taken when the document is built, so a later write by another program makes
    // changedOnDisk true.
    document->m_stamp = fileStamp(path);
    // One name per entry, indexed below by the running row across all lists in load order.
    const std::vector<Entry> named = nameEntries(records, *source, catalogues);
    DocumentState& state = document->m_original;
    state.version = records.version;
    state.internalName = records.internalName;
    state.internalId = records.internalId;
    state.required = records.required;
    // The plan built from the records gives, for each list and entry, where its bytes sit in
    // `source`.
    const ArchivePlan plan = ArchivePlan::fromArchive(records, source);
    // Row counts entries across lists: with 3 entries in list 0, list 1's first entry is row 3.
    int row = 0;
    for (std::size_t i = 0; i < records.lists.size(); ++i) {
        DocumentList list;
        list.nameHash = records.lists[i].nameHash;
        list.name = resourceListName(list.nameHash, catalogues);
        list.originalIndex = static_cast<int>(i);
        for (std::size_t j = 0; j < records.lists[i].entries.size(); ++j, ++row) {
            DocumentEntry entry;
            entry.record = records.lists[i].entries[j];
            entry.content = plan.contents[i][j];
            const Entry& shown = named[static_cast<std::size_t>(row)];
            entry.name = shown.name;
            entry.type = shown.type;
            entry.directory = shown.directory;
            entry.originalRow = row;
            // These two vectors are indexed by originalRow; edits never change them, and only
            // nameFrom updates the directories.
            document->m_originalRecords.push_back(entry.record);
            document->m_originalDirectories.push_back(entry.directory);
            list.entries.push_back(std::move(entry));
        }
        state.lists.push_back(std::move(list));
    }
    // The current state starts as a copy of the original, so a freshly opened document has no
    // pending changes.
    document->m_state = state;
    return document;
}

std::unique_ptr<ArchiveDocument> ArchiveDocument::makeNew(const std::string& listName,
                                                          const Catalogues& catalogues)
{
    // A new archive has no source, an empty path and a zero stamp, so changedOnDisk is false for
    // it; the version keeps DocumentState's default of 5.
    std::unique_ptr<ArchiveDocument> document(new ArchiveDocument(catalogues));
    DocumentList list;
    list.nameHash = fileNameHash(listName);
    list.name = resourceListName(list.nameHash, catalogues);
    list.originalIndex = 0;
    // The name the user gave a list no catalogue knows is shown, and remembered once saved.
    if (list.name[0] == '$') {
        list.name = listName;
        list.nameGiven = true;
    }
    // The list gets originalIndex 0 in the original state too, so pendingChanges counts it as
    // neither added nor removed.
    document->m_original.lists.push_back(list);
    document->m_state = document->m_original;
    return document;
}

void ArchiveDocument::nameFrom(const Entries& entries)
{
    // Both states are named alike, so comparing an entry with the original does not show the
    // naming itself as a change.
    for (DocumentState* state : {&m_original, &m_state}) {
        for (DocumentList& list : state->lists) {
            for (DocumentEntry& entry : list.entries) {
                const int row = entry.originalRow;
                // Skipped are rows out of range, rows whose hash differs from the entry's, and
                // entries renamed since opening (hash no longer the original record's), which keep
                // the name the user gave.
                if (row < 0 || row >= entries.count() || entries[row].nameHash != entry.record.nameHash ||
                    entry.record.nameHash != m_originalRecords[static_cast<std::size_t>(row)].nameHash)
                    continue;
                entry.name = entries[row].name;
                entry.directory = entries[row].directory;
                // The original folder moves with the name, so changedFields does not report
                // "folder" for names taken from the archive's texts.
                m_originalDirectories[static_cast<std::size_t>(row)] = entry.directory;
            }
        }
    }
}

bool ArchiveDocument::changedOnDisk() const
{
    // Any difference in device, inode, size or modification time counts, including the file having
    // vanished.
    return m_source && !m_path.empty() && fileStamp(m_path) != m_stamp;
}

bool ArchiveDocument::replacedOnDisk() const
{
    if (!changedOnDisk())
        return false;
    const std::array<long long, 5> now = fileStamp(m_path);
    // Index 0 is the device and 1 the inode: a different file now at the path, not a write into
    // the one opened.
    return now[0] != m_stamp[0] || now[1] != m_stamp[1];
}

// Null when either index is out of range; the pointer stays valid only until that list's vector is
// resized.
DocumentEntry* ArchiveDocument::entryAt(std::size_t list, std::size_t index)
{
    if (list >= m_state.lists.size() || index >= m_state.lists[list].entries.size())
        return nullptr;
    return &m_state.lists[list].entries[index];
}

std::string ArchiveDocument::typeNameOf(std::uint32_t typeHash) const
{
    // Column 0 of the catalogue row is the type's name; an unknown hash falls back to its hash
    // text.
    const int row = m_catalogues.types.FindType(hashKey(typeHash));
    return row >= 0 ? m_catalogues.types.cell(row, 0) : hashText(typeHash);
}

std::string ArchiveDocument::directoryOf(const std::string& name) const
{
    const NameCatalogue::Row* row = m_catalogues.names.FindFileName(hashKey(fileNameHash(name)));
    // The catalogue is looked up by hash, so its name is compared, ignoring case, to make sure it
    // is this name and not another with the same hash; otherwise the result is empty.
    return row && lower((*row)[1]) == lower(name) ? (*row)[3] : std::string();
}

const EntryRecord* ArchiveDocument::originalRecord(const DocumentEntry& entry) const
{
    // Null for entries added in this document (row -1) and for rows past the records read at open.
    if (entry.originalRow < 0 || static_cast<std::size_t>(entry.originalRow) >= m_originalRecords.size())
        return nullptr;
    return &m_originalRecords[static_cast<std::size_t>(entry.originalRow)];
}

const DocumentEntry* ArchiveDocument::hashHolder(std::uint32_t nameHash, std::size_t list,
                                                 std::size_t index) const
{
    // Deleted entries are passed over, so a name whose only holder is deleted may be given again;
    // restoring that entry is then refused.
    for (std::size_t i = 0; i < m_state.lists.size(); ++i) {
        const std::vector<DocumentEntry>& entries = m_state.lists[i].entries;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            // Callers checking a new name pass an index pair that matches no entry, such as the
            // list count, so that every entry is searched.
            if (i == list && j == index)
                continue;
            if (!entries[j].deleted && entries[j].record.nameHash == nameHash)
                return &entries[j];
        }
    }
    return nullptr;
}

const DocumentEntry* ArchiveDocument::collisionWith(const std::string& name, std::size_t list,
                                                    std::size_t index) const
{
    // The same walk as hashHolder, but an entry counts only when namesCollide reports a clash with
    // its hash and shown name.
    for (std::size_t i = 0; i < m_state.lists.size(); ++i) {
        const std::vector<DocumentEntry>& entries = m_state.lists[i].entries;
        for (std::size_t j = 0; j < entries.size(); ++j)
            if (!(i == list && j == index) && !entries[j].deleted &&
                namesCollide(name, entries[j].record.nameHash, entries[j].name))
                return &entries[j];
    }
    return nullptr;
}

RememberedNames ArchiveDocument::givenNames() const
{
    RememberedNames names;
    for (const DocumentList& list : m_state.lists) {
        // A list's name is kept only when the user gave it, it is not hash text, and it really
        // hashes to the list's stored hash.
        if (list.nameGiven && !hashInName(list.name) && fileNameHash(list.name) == list.nameHash)
            names.add(list.name, kEmbeddedNamesType, "");
    }
    for (const DocumentList& list : m_state.lists)
        for (const DocumentEntry& entry : list.entries)
            if (entry.nameGiven && !entry.deleted)
                addGivenName(names, entry.name, entry.type, entry.record.typeHash, entry.directory,
                             entry.record.nameHash);
    return names;
}

RememberedNames ArchiveDocument::entryNames() const
{
    // Unlike givenNames, every live entry takes part, whoever named it.
    RememberedNames names;
    for (const DocumentList& list : m_state.lists)
        for (const DocumentEntry& entry : list.entries)
            if (!entry.deleted)
                addGivenName(names, entry.name, entry.type, entry.record.typeHash, entry.directory,
                             entry.record.nameHash);
    return names;
}

bool ArchiveDocument::holdsEmbeddedNames() const
{
    // Found by the hash of the embedded names file, since entries are matched by hash alone.
    const std::uint32_t hash = fileNameHash(kEmbeddedNamesFile);
    for (const DocumentList& list : m_state.lists)
        for (const DocumentEntry& entry : list.entries)
            if (!entry.deleted && entry.record.nameHash == hash)
                return true;
    return false;
}

bool ArchiveDocument::locate(const DocumentEntry* entry, std::size_t& list, std::size_t& index) const
{
    for (std::size_t i = 0; i < m_state.lists.size(); ++i) {
        const std::vector<DocumentEntry>& entries = m_state.lists[i].entries;
        // The pointer is found by comparing it with each list's storage range, so a pointer into
        // another state or into storage since reallocated gives false.
        if (!entries.empty() && entry >= entries.data() && entry < entries.data() + entries.size()) {
            list = i;
            index = static_cast<std::size_t>(entry - entries.data());
            return true;
        }
    }
    return false;
}

namespace {

// The refusal when a name's hash is another entry's. A name that collides with the holder's
// (namesCollide) names another file, which the game finds by hash alone and would take for it;
// otherwise it is the holder's own name (or the hash of an unnamed entry), a file the archive
// holds once. Either way, replacing the holder is the way to put new data in its place.
std::string collision(const std::string& name, const DocumentEntry& holder)
{
    // The closing phrase depends on whether namesCollide sees two different names or the holder's
    // own name.
    return "The name " + name + " has the hash " + hashText(fileNameHash(name)) + ", which " + holder.name +
           " already holds; " +
           (namesCollide(name, holder.record.nameHash, holder.name) ? "the game could not tell them apart"
                                                                    : "the archive holds each file once") +
           " (replace " + holder.name + " to put new data in its place)";
}

} // namespace

std::string ArchiveDocument::addFile(std::size_t list, const std::string& file, const std::string& name,
                                     const std::string& typeName, const std::optional<std::string>& directory)
{
    // The file's size is read now and only its path is kept; the size check refuses the file
    // before anything is set.
    DocumentEntry entry;
    if (std::string problem = entryFileSize(file, entry.record.size); !problem.empty())
        return problem;
    entry.content.path = file;
    entry.file = file;
    entry.name = name;
    entry.type = typeName;
    return add(list, std::move(entry), directory);
}

std::string ArchiveDocument::addData(std::size_t list, const std::string& label, std::string data,
                                     const std::string& name, const std::string& typeName,
                                     const std::optional<std::string>& directory)
{
    // The bytes are moved into a memory source held by the entry, so nothing depends on the file
    // still existing at save time.
    if (data.size() > 0xFFFFFFFEu)
        return "Couldn't use " + label + ": an archive entry holds at most 4294967294 bytes";
    DocumentEntry entry;
    entry.record.size = static_cast<std::uint32_t>(data.size());
    entry.content.source = std::make_shared<MemorySource>(std::move(data));
    entry.file = label;
    entry.name = name;
    entry.type = typeName;
    return add(list, std::move(entry), directory);
}

// Checks run in order (list exists, name valid, type chosen, hash free), and the list is changed
// only after all pass.
std::string ArchiveDocument::add(std::size_t list, DocumentEntry entry,
                                 const std::optional<std::string>& directory)
{
    const std::string& name = entry.name;
    if (list >= m_state.lists.size())
        return "There is no resource list to add " + name + " to";
    if (std::string problem = nameProblem(name, 4096, "name"); !problem.empty())
        return problem;
    if (entry.type.empty())
        return "Choose a type for " + name;
    const std::uint32_t nameHash = fileNameHash(name);
    // The list count matches no entry, so every live entry is checked for the new hash.
    if (const DocumentEntry* holder = hashHolder(nameHash, m_state.lists.size(), 0))
        return collision(name, *holder);
    entry.record.nameHash = nameHash;
    entry.record.typeHash = typeNameHash(entry.type);
    // A given folder is normalised; without one, folderForNewEntry picks it from the name and
    // type.
    entry.directory =
        directory ? normalFolder(*directory) : folderForNewEntry(name, entry.type, m_catalogues);
    entry.nameGiven = true;
    // originalRow stays -1 from DocumentEntry's default, so change() reports the entry as added.
    m_state.lists[list].entries.push_back(std::move(entry));
    return {};
}

std::string ArchiveDocument::replaceData(std::size_t list, std::size_t index, const std::string& file)
{
    // The file's size is checked here, before replaceWith touches the entry.
    std::uint32_t size = 0;
    if (std::string problem = entryFileSize(file, size); !problem.empty())
        return problem;
    EntryContent content;
    content.path = file;
    return replaceWith(list, index, file, size, std::move(content));
}

std::string ArchiveDocument::replaceData(std::size_t list, std::size_t index, const std::string& label,
                                         std::string data)
{
    // The same 4294967294-byte limit as a file, checked before the bytes are moved into a memory
    // source.
    if (data.size() > 0xFFFFFFFEu)
        return "Couldn't use " + label + ": an archive entry holds at most 4294967294 bytes";
    const auto size = static_cast<std::uint32_t>(data.size());
    EntryContent content;
    content.source = std::make_shared<MemorySource>(std::move(data));
    return replaceWith(list, index, label, size, std::move(content));
}

std::string ArchiveDocument::replaceWith(std::size_t list, std::size_t index, const std::string& label,
                                         std::uint32_t size, EntryContent content)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    // A deleted entry is brought back by new data, but only if no live entry took its hash while
    // it was deleted.
    if (entry->deleted) {
        if (const DocumentEntry* holder = hashHolder(entry->record.nameHash, list, index))
            return "Couldn't bring " + entry->name + " back with new data: " + holder->name +
                   " holds its hash now, and the game could not tell them apart";
    }
    entry->record.size = size;
    // A pass-through entry given data becomes an ordinary one at the canonical place.
    entry->record.dataOffset = 0;
    entry->content = std::move(content);
    // A non-empty label is what makes change() report the entry as replaced.
    entry->file = label;
    entry->deleted = false;
    return {};
}

std::string ArchiveDocument::setDeleted(std::size_t list, std::size_t index, bool deleted)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    // Deleting is always allowed; only restoring needs the entry's hash to be free.
    if (!deleted && entry->deleted) {
        if (const DocumentEntry* holder = hashHolder(entry->record.nameHash, list, index))
            return "Couldn't restore " + entry->name + ": " + holder->name +
                   " holds its hash now, and the game could not tell them apart";
    }
    entry->deleted = deleted;
    return {};
}

std::string ArchiveDocument::rename(std::size_t list, std::size_t index, const std::string& typed)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    std::string folder;
    std::string name;
    // splitFolder takes any folder part from the typed text; only the name part is checked against
    // the limits.
    splitFolder(typed, folder, name);
    if (std::string problem = nameProblem(name, 4096, "name"); !problem.empty())
        return problem;
    const std::uint32_t nameHash = fileNameHash(name);
    // The entry itself is excluded, so renaming to its own name or its own hash is allowed.
    if (const DocumentEntry* holder = hashHolder(nameHash, list, index))
        return collision(name, *holder);
    entry->record.nameHash = nameHash;
    entry->name = name;
    // Only a typed slash or backslash sets the folder: "a/b.txt" sets folder "a", while a bare
    // "b.txt" keeps the entry's folder.
    if (typed.find_first_of("\\/") != std::string::npos)
        entry->directory = folder;
    // The type shown may be the catalogue's for the old name, not the record's: the entry keeps
    // what the user saw, whatever its new name tells.
    if (!entry->type.empty() && entry->type[0] != '$' && typeNameHash(entry->type) != entry->record.typeHash)
        entry->record.typeHash = typeNameHash(entry->type);
    // Marked as given so the new name is remembered on save.
    entry->nameGiven = true;
    return {};
}

std::string ArchiveDocument::setDirectory(std::size_t list, std::size_t index, const std::string& directory)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    // Only a quote is refused; the rest is normalised.
    if (directory.find('"') != std::string::npos)
        return "A folder cannot hold a quote";
    entry->directory = normalFolder(directory);
    entry->nameGiven = true;
    return {};
}

std::string ArchiveDocument::setType(std::size_t list, std::size_t index, const std::string& typeName)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    if (typeName.empty())
        return "The type is empty";
    // The typed name is stored as shown and its hash goes into the record.
    entry->record.typeHash = typeNameHash(typeName);
    entry->type = typeName;
    return {};
}

std::string ArchiveDocument::setFlag(std::size_t list, std::size_t index, unsigned value)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    // The record's flag field is one byte, so only 0 to 255 fit.
    if (value > 255)
        return "The flag is a number from 0 to 255";
    entry->record.softwareFlag = static_cast<std::uint8_t>(value);
    return {};
}

std::string ArchiveDocument::setPage(std::size_t list, std::size_t index, unsigned value)
{
    DocumentEntry* entry = entryAt(list, index);
    if (!entry)
        return "There is no such entry";
    // The page is one byte as well.
    if (value > 255)
        return "The page is a number from 0 to 255";
    entry->record.texturePage = static_cast<std::uint8_t>(value);
    return {};
}

std::string ArchiveDocument::setInternalId(std::uint32_t id)
{
    // A version-4 archive has no header, so each header setter refuses it.
    if (m_state.version == 4)
        return "A WDG4 archive has no header to set: it holds no internal ID, name or required archives";
    m_state.internalId = id;
    return {};
}

std::string ArchiveDocument::setInternalName(const std::string& name)
{
    if (m_state.version == 4)
        return "A WDG4 archive has no header to set: it holds no internal ID, name or required archives";
    // Longer than 15 bytes is refused before nameFieldOf fills the fixed field.
    if (name.size() > 15)
        return "The internal name '" + name + "' has " + std::to_string(name.size()) +
               " bytes; the archive holds at most 15";
    m_state.internalName = nameFieldOf(name);
    return {};
}

std::string ArchiveDocument::setRequired(const std::vector<RequiredRecord>& required)
{
    if (m_state.version == 4)
        return "A WDG4 archive has no header to set: it holds no internal ID, name or required archives";
    m_state.required = required;
    return {};
}

bool ArchiveDocument::requiredFromText(const std::string& text, RequiredRecord& required)
{
    const std::size_t colon = text.find(':');
    // The colon must come after 1 to 10 characters, all digits (find_first_not_of stops at the
    // colon only then), so stoull below cannot overflow. "12a:x" fails, its first non-digit being
    // at 2, not 3; "99999999999:x" fails with its colon at 11.
    if (colon == 0 || colon == std::string::npos || colon > 10 ||
        text.find_first_not_of("0123456789") != colon)
        return false;
    const unsigned long long id = std::stoull(text.substr(0, colon));
    const std::string name = text.substr(colon + 1);
    // Ten digits may still exceed 32 bits, so the ID is range-checked; an empty name after the
    // colon is accepted.
    if (id > 0xFFFFFFFFull || name.size() > 15)
        return false;
    required.id = static_cast<std::uint32_t>(id);
    required.name = nameFieldOf(name);
    return true;
}

std::string ArchiveDocument::addList(const std::string& name)
{
    if (std::string problem = nameProblem(name, 4096, "list's name"); !problem.empty())
        return problem;
    const std::uint32_t nameHash = fileNameHash(name);
    // List hashes must be unique, like entry hashes.
    for (const DocumentList& list : m_state.lists)
        if (list.nameHash == nameHash)
            return "The archive has a resource list " + list.name + " with the hash of " + name + " already";
    DocumentList list;
    // originalIndex stays -1, so pendingChanges counts the list as added.
    list.nameHash = nameHash;
    // A name known to the catalogue is shown in its form; an unknown one keeps the typed name and
    // is marked as given.
    list.name = resourceListName(nameHash, m_catalogues);
    if (list.name[0] == '$') {
        list.name = name;
        list.nameGiven = true;
    }
    m_state.lists.push_back(std::move(list));
    return {};
}

std::string ArchiveDocument::renameList(std::size_t index, const std::string& name)
{
    if (index >= m_state.lists.size())
        return "There is no such resource list";
    if (std::string problem = nameProblem(name, 4096, "list's name"); !problem.empty())
        return problem;
    const std::uint32_t nameHash = fileNameHash(name);
    for (std::size_t i = 0; i < m_state.lists.size(); ++i)
        if (i != index && m_state.lists[i].nameHash == nameHash)
            return "The archive has a resource list " + m_state.lists[i].name + " with the hash of " + name +
                   " already";
    DocumentList& list = m_state.lists[index];
    list.nameHash = nameHash;
    list.name = resourceListName(nameHash, m_catalogues);
    // nameGiven is worked out afresh, so a list renamed to a catalogued name stops being
    // remembered.
    list.nameGiven = list.name[0] == '$';
    if (list.nameGiven)
        list.name = name;
    return {};
}

std::string ArchiveDocument::removeList(std::size_t index)
{
    if (index >= m_state.lists.size())
        return "There is no such resource list";
    // The list's entries go with it, and pendingChanges counts the removal once, not per entry.
    m_state.lists.erase(m_state.lists.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
}

EntryChange ArchiveDocument::change(const DocumentEntry& entry) const
{
    // The order matters: an entry added and then deleted reports Added, and a replaced entry
    // reports Replaced even if its fields changed too.
    if (entry.originalRow < 0)
        return EntryChange::Added;
    if (entry.deleted)
        return EntryChange::Deleted;
    if (!entry.file.empty())
        return EntryChange::Replaced;
    return changedFields(entry).empty() ? EntryChange::Unchanged : EntryChange::Changed;
}

std::string ArchiveDocument::changeText(const DocumentEntry& entry) const
{
    // Every status but Changed has a fixed word; Changed falls through to list its fields.
    switch (change(entry)) {
    case EntryChange::Unchanged:
        return {};
    case EntryChange::Added:
        return "added";
    case EntryChange::Replaced:
        return "replaced";
    case EntryChange::Deleted:
        return "deleted";
    case EntryChange::Changed:
        break;
    }
    std::string text = "changed: ";
    const std::vector<std::string> fields = changedFields(entry);
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i ? ", " : "") + fields[i];
    return text;
}

std::vector<std::string> ArchiveDocument::changedFields(const DocumentEntry& entry) const
{
    std::vector<std::string> fields;
    const EntryRecord* before = originalRecord(entry);
    // Added entries have no original record, so they list no fields.
    if (!before)
        return fields;
    if (before->nameHash != entry.record.nameHash)
        fields.push_back("name");
    if (before->typeHash != entry.record.typeHash)
        fields.push_back("type");
    if (before->softwareFlag != entry.record.softwareFlag)
        fields.push_back("flag");
    if (before->texturePage != entry.record.texturePage)
        fields.push_back("page");
    // The folder is compared with the one first shown (after nameFrom), not with the catalogue's.
    if (m_originalDirectories[static_cast<std::size_t>(entry.originalRow)] != entry.directory)
        fields.push_back("folder");
    return fields;
}

int ArchiveDocument::pendingChanges() const
{
    int count = 0;
    // The version is not compared; only ID, name and required archives count.
    if (m_state.internalId != m_original.internalId)
        ++count;
    if (m_state.internalName != m_original.internalName)
        ++count;
    if (!(m_state.required == m_original.required))
        ++count;
    // Marks which original lists are still present, so each one missing adds one. With two
    // original lists, list 1 removed, list 0 renamed and one entry changed, the count is 3.
    std::vector<bool> kept(m_original.lists.size(), false);
    for (const DocumentList& list : m_state.lists) {
        if (list.originalIndex < 0) {
            ++count;
        } else {
            kept[static_cast<std::size_t>(list.originalIndex)] = true;
            if (list.nameHash != m_original.lists[static_cast<std::size_t>(list.originalIndex)].nameHash)
                ++count;
        }
        for (const DocumentEntry& entry : list.entries)
            if (change(entry) != EntryChange::Unchanged)
                ++count;
    }
    for (const bool present : kept)
        if (!present)
            ++count;
    return count;
}

ArchivePlan ArchiveDocument::plan() const
{
    ArchivePlan plan;
    plan.records.version = m_state.version;
    plan.records.internalName = m_state.internalName;
    plan.records.internalId = m_state.internalId;
    plan.records.required = m_state.required;
    for (const DocumentList& list : m_state.lists) {
        ResourceListRecord records;
        records.nameHash = list.nameHash;
        std::vector<EntryContent> contents;
        for (const DocumentEntry& entry : list.entries) {
            // Deleted entries are left out here and only here; lists are kept even when empty.
            if (entry.deleted)
                continue;
            records.entries.push_back(entry.record);
            contents.push_back(entry.content);
        }
        plan.records.lists.push_back(std::move(records));
        // Records and contents are pushed in step, so each list's entry i and content i stay
        // paired.
        plan.contents.push_back(std::move(contents));
    }
    return plan;
}

} // namespace tallowmere
