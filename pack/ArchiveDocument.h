#pragma once

#include "archive/ArchiveRecords.h"
#include "archive/ArchiveWriter.h"
#include "archive/ByteSource.h"
#include "archive/Entries.h"
#include "catalogue/Catalogues.h"
#include "catalogue/RememberedNames.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallowmere {

// An archive being edited: what it was when opened, and what it is to become, held as records and
// the places their data comes from, until it is saved. Nothing is written while editing; every
// change is a step from one state to the next, so that a front end keeps the states for undo and
// redo. Deleted entries stay in their lists, marked, until the save leaves them out, so that they
// can be restored in place.
//
// Names are Latin-1, as the archive's are.
enum class EntryChange
{
    Unchanged,
    Added,
    Replaced,
    Deleted,
    Changed, // a field of the record: its name, type, flag or page
};

struct DocumentEntry
{
    EntryRecord record;
    EntryContent content;
    std::string name;      // as the list shows it
    std::string type;      // the type's name, or its hash text
    std::string directory; // the catalogue's folder for the name
    int originalRow = -1;  // the entry's row in the archive opened (load order); -1 when added
    bool deleted = false;
    std::string file;       // the file the data comes from when added or replaced
    bool nameGiven = false; // the user gave the name here (adding, renaming): remembered when saved
};

struct DocumentList
{
    std::uint32_t nameHash = 0;
    std::string name;       // as the window shows it
    int originalIndex = -1; // the list's place in the archive opened; -1 when added
    bool nameGiven = false; // the user gave the name here (adding, renaming): remembered when saved
    std::vector<DocumentEntry> entries;
};

bool operator==(const DocumentEntry& one, const DocumentEntry& other);
inline bool operator!=(const DocumentEntry& one, const DocumentEntry& other)
{
    return !(one == other);
}

struct DocumentState
{
    int version = 5;
    NameField internalName{};
    std::uint32_t internalId = 0;
    std::vector<RequiredRecord> required;
    std::vector<DocumentList> lists;
};

// What one step changed, as little of the state as tells it: the header's fields, and the entries
// that differ (an entry set, appended or dropped at a list's end), or every list when lists were
// added, removed, renamed or moved. A history of steps holds what the steps touched, not a copy of
// the whole archive for each.
struct DocumentChange
{
    struct EntryEdit
    {
        std::size_t list = 0;
        std::size_t index = 0;
        std::optional<DocumentEntry> before; // none: appended by the step
        std::optional<DocumentEntry> after;  // none: dropped by the step
    };

    DocumentState headerBefore; // the header's fields; no lists
    DocumentState headerAfter;
    bool wholeLists = false;
    std::vector<DocumentList> listsBefore; // when wholeLists
    std::vector<DocumentList> listsAfter;
    std::vector<EntryEdit> entries; // otherwise, in list and index order

    // The change from `before` to `after`.
    static DocumentChange between(const DocumentState& before, const DocumentState& after);
    // Turns the state it was made from into the one it led to, or back.
    void redo(DocumentState& state) const;
    void undo(DocumentState& state) const;
    // How many entries it holds, to weigh a history.
    std::size_t entriesHeld() const;
};

class ArchiveDocument
{
public:
    // The archive at `path`, read with the reader's record reads and named as the loader names
    // it. Null, with `error` set, when it cannot be read.
    static std::unique_ptr<ArchiveDocument> open(const std::string& path, const Catalogues& catalogues,
                                                 std::string* error);
    // The same, over bytes already open (tests, and an archive read back after a save).
    static std::unique_ptr<ArchiveDocument> open(std::shared_ptr<ByteSource> source, const std::string& path,
                                                 const Catalogues& catalogues, std::string* error);
    // An empty WDG5 archive with one resource list, not yet saved anywhere (an empty path).
    static std::unique_ptr<ArchiveDocument> makeNew(const std::string& listName,
                                                    const Catalogues& catalogues);

    static constexpr const char* kNewListName = "new.wrf";

    const std::string& path() const { return m_path; }
    // Whether the file at path() is no longer the one opened: another program wrote it since, and
    // saving over it would undo what that program did. False for a new archive.
    bool changedOnDisk() const;
    // Whether it changed by another file taking its place (a new inode), not by a write into the
    // one opened: the bytes this document reads are then still the ones it opened.
    bool replacedOnDisk() const;
    const DocumentState& state() const { return m_state; }
    const DocumentState& original() const { return m_original; }
    // Puts back a state this document had (undo and redo).
    void restore(DocumentState state) { m_state = std::move(state); }
    // Takes a step of the history back or forward.
    void undo(const DocumentChange& change) { change.undo(m_state); }
    void redo(const DocumentChange& change) { change.redo(m_state); }
    const Catalogues& catalogues() const { return m_catalogues; }
    // The archive's bytes as opened; null for a new archive.
    const std::shared_ptr<ByteSource>& source() const { return m_source; }

    // Takes the names and directories of `entries`, rows of the archive as opened in load order,
    // for the entries still under their first name: the names the archive's own texts give, which
    // the window shows.
    void nameFrom(const Entries& entries);

    // The edits. Each returns why it cannot be made, and then changes nothing; or empty.
    // `list` and `index` name an entry of the current state.
    // A new entry's folder is `directory` as given ("a\\b"; empty: none), or when none is given
    // the one folderForNewEntry chooses for its name and type.
    std::string addFile(std::size_t list, const std::string& file, const std::string& name,
                        const std::string& typeName, const std::optional<std::string>& directory = {});
    // The same with data already read (`data`), which `label` names where a file would be: a file
    // dropped from a window whose copy may be gone by the time the archive is saved.
    std::string addData(std::size_t list, const std::string& label, std::string data, const std::string& name,
                        const std::string& typeName, const std::optional<std::string>& directory = {});
    std::string replaceData(std::size_t list, std::size_t index, const std::string& file);
    // The same with data already read, which `label` names (addData).
    std::string replaceData(std::size_t list, std::size_t index, const std::string& label, std::string data);
    std::string setDeleted(std::size_t list, std::size_t index, bool deleted);
    // A name typed with a folder ("a\\b\\name.txt", or with "/") sets both; a bare name keeps the
    // entry's folder. The entry keeps the type it shows.
    std::string rename(std::size_t list, std::size_t index, const std::string& name);
    // The folder the game loads the entry from ("a\\b", either slash; empty: the root). Archives
    // store no folders: it is kept with the entry's name, remembered and embedded.
    std::string setDirectory(std::size_t list, std::size_t index, const std::string& directory);
    std::string setType(std::size_t list, std::size_t index, const std::string& typeName);
    std::string setFlag(std::size_t list, std::size_t index, unsigned value);
    std::string setPage(std::size_t list, std::size_t index, unsigned value);
    std::string setInternalId(std::uint32_t id);
    std::string setInternalName(const std::string& name);
    std::string setRequired(const std::vector<RequiredRecord>& required);
    // A required archive typed as "ID:NAME" (such as "0:warzone"): false when it is not one, a
    // number and a name of at most 15 bytes.
    static bool requiredFromText(const std::string& text, RequiredRecord& required);
    std::string addList(const std::string& name);
    std::string renameList(std::size_t list, const std::string& name);
    std::string removeList(std::size_t list);

    // What happened to an entry, and for a changed one which fields ("name", "type", "flag",
    // "page", "folder").
    EntryChange change(const DocumentEntry& entry) const;
    // The same in words, as the editor's State column shows it: empty, "added", "replaced",
    // "deleted" or "changed: " and the fields.
    std::string changeText(const DocumentEntry& entry) const;
    std::vector<std::string> changedFields(const DocumentEntry& entry) const;
    // How many changes are pending: one per entry not unchanged, per header field changed and per
    // list added, renamed or removed.
    int pendingChanges() const;

    // The archive to write: every entry not deleted, in list order.
    ArchivePlan plan() const;

    // The names the user gave live entries in this document (files added, entries renamed, folders
    // set) and the resource lists added or renamed, as they are remembered after a save: real
    // names only (addGivenName), with type and directory.
    RememberedNames givenNames() const;
    // The real names of every live entry, with type and directory: what the names entry holds
    // (embedNames), so that the archive names its files wherever it is opened.
    RememberedNames entryNames() const;
    // Whether a live entry holds the names entry's hash.
    bool holdsEmbeddedNames() const;

    // The entry already holding `nameHash`, other than the one at (`list`, `index`), or null. The
    // game finds files by their hash alone, so two live entries must never share one.
    const DocumentEntry* hashHolder(std::uint32_t nameHash, std::size_t list, std::size_t index) const;
    // The live entry, other than the one at (`list`, `index`), known by another name of the hash
    // of `name` (namesCollide: the rule the command line's add refuses by), or null. A name whose
    // hash is held without such a collision is that entry's own (the same name, or an unnamed
    // entry's hash): the editor still refuses a second entry of it, offering to replace the first.
    const DocumentEntry* collisionWith(const std::string& name, std::size_t list, std::size_t index) const;
    // Where an entry of the current state is: false when it is not one of them.
    bool locate(const DocumentEntry* entry, std::size_t& list, std::size_t& index) const;

private:
    ArchiveDocument(const Catalogues& catalogues) : m_catalogues(catalogues) {}
    DocumentEntry* entryAt(std::size_t list, std::size_t index);
    std::string typeNameOf(std::uint32_t typeHash) const;
    std::string directoryOf(const std::string& name) const;
    const EntryRecord* originalRecord(const DocumentEntry& entry) const;

    Catalogues m_catalogues;
    std::string m_path;
    std::shared_ptr<ByteSource> m_source;
    // What the file was when opened: device, inode, size and modification time.
    std::array<long long, 5> m_stamp{};
    std::string add(std::size_t list, DocumentEntry entry, const std::optional<std::string>& directory);
    std::string replaceWith(std::size_t list, std::size_t index, const std::string& label, std::uint32_t size,
                            EntryContent content);

    std::vector<EntryRecord> m_originalRecords;     // by original row
    std::vector<std::string> m_originalDirectories; // by original row, as first shown
    DocumentState m_original;
    DocumentState m_state;
};

} // namespace tallowmere
