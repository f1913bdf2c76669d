/*
 * Picks the type and the folder an added entry gets when the user names neither, and lists the
 * types a user may give. Both choices try the name catalogue first, taking a row only when its
 * file name equals this name and not merely its hash. After that, typeForNewEntry tries the type
 * catalogue's extension column and then a built-in table, while folderForNewEntry holds a vote
 * among same-type names and then uses a table of usual folders. Folders are kept as normalFolder
 * makes them: backslashes, none at either end.
 */
#include "pack/EntryTyping.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include "archive/WdgFormat.h"
#include "formats/TextParts.h"

#include <algorithm>
#include <map>

namespace tallowmere {

namespace {

// Extensions the type catalogue leaves out whose files the game's archives hold all the same.
struct ExtensionType
{
    const char* extension;
    const char* type;
};
// Consulted only when no type catalogue row has the extension; it is matched against the
// lower-cased extension, so it holds lower case.
constexpr ExtensionType kBuiltInTypes[] = {
    {"pcx", "TEXPAGE"},          {"wav", "WAV"},
    {"map", wdg::kMiscDataType}, {"bjo", wdg::kMiscDataType},
    {"gam", wdg::kMiscDataType}, {"lev", wdg::kMiscDataType},
    {"ttp", wdg::kMiscDataType}, {"tag", wdg::kMiscDataType},
};

// Where the game looks for a type's files when the name tells nothing more.
struct TypeFolder
{
    const char* type;
    const char* folder;
};
// The last fallback of folderForNewEntry, matched to the type name exactly, case included.
constexpr TypeFolder kTypeFolders[] = {
    {"IMD", "components\\bodies"}, {"TEXPAGE", "texpages"},  {"STR_RES", "messages\\strings"},
    {"SMSG", "messages"},          {"JAVASCRIPT", "script"}, {"WAV", "audio"},
};

// Length of the shared start, byte by byte with case kept; callers lower-case both sides. "cybody"
// and "cyleg" give 2.
std::size_t commonStart(const std::string& one, const std::string& other)
{
    std::size_t n = 0;
    while (n < one.size() && n < other.size() && one[n] == other[n])
        ++n;
    return n;
}

} // namespace

std::vector<std::string> knownTypeNames(const Catalogues& catalogues)
{
    std::vector<std::string> names;
    // Column 0 holds the type name; a repeat keeps its first place, so the order follows the
    // catalogue.
    for (int row = 0; row < catalogues.types.rowCount(); ++row) {
        const std::string& type = catalogues.types.cell(row, 0);
        if (!type.empty() && std::find(names.begin(), names.end(), type) == names.end())
            names.push_back(type);
    }
    if (std::find(names.begin(), names.end(), wdg::kMiscDataType) == names.end())
        names.push_back(wdg::kMiscDataType);
    return names;
}

bool isKnownType(const std::string& typeName, const Catalogues& catalogues)
{
    // Compared by hash, so any spelling that hashes like a known type counts; the list is rebuilt
    // on each call.
    const std::uint32_t hash = typeNameHash(typeName);
    for (const std::string& known : knownTypeNames(catalogues))
        if (typeNameHash(known) == hash)
            return true;
    return false;
}

std::string normalFolder(const std::string& typed)
{
    std::string folder = typed;
    // Only the ends are trimmed: "/a/b//" gives "a\b", while a doubled slash inside stays.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const std::size_t first = folder.find_first_not_of('\\');
    // Empty or all slashes: no folder.
    if (first == std::string::npos)
        return {};
    const std::size_t last = folder.find_last_not_of('\\');
    return folder.substr(first, last - first + 1);
}

void splitFolder(const std::string& typed, std::string& folder, std::string& name)
{
    // Splits at the last slash of either kind: "a/b\c.wav" gives folder "a\b" and name "c.wav"; a
    // trailing slash leaves the name empty.
    const std::size_t slash = typed.find_last_of("\\/");
    if (slash == std::string::npos) {
        folder.clear();
        name = typed;
        return;
    }
    folder = normalFolder(typed.substr(0, slash));
    name = typed.substr(slash + 1);
}

std::string folderForNewEntry(const std::string& fileName, const std::string& typeName,
                              const Catalogues& catalogues)
{
    const std::string name = lower(fileName);
    // Column 1 is the file name, 2 the type, 3 the folder. A row found by hash is taken only when
    // its name matches ignoring case, and its folder is returned as it stands, even when empty.
    if (const NameCatalogue::Row* row = catalogues.names.FindFileName(hashKey(fileNameHash(fileName))))
        if (lower((*row)[1]) == name)
            return (*row)[3];
    if (typeName.empty())
        return {};
    // The folders of the type's catalogued names that start most like this one.
    std::size_t best = 2;
    std::map<std::string, int> votes;
    for (int index = 0; index < catalogues.names.rowCount(); ++index) {
        const NameCatalogue::Row& row = catalogues.names.row(index);
        if (row[2] != typeName || row[3].empty())
            continue;
        const std::size_t shared = commonStart(name, lower(row[1]));
        if (shared < best)
            continue;
        if (shared > best) {
            best = shared;
            votes.clear();
        }
        ++votes[row[3]];
    }
    // The map orders folders by name and max_element keeps the first largest, so a tie goes to the
    // folder that sorts first.
    if (!votes.empty())
        return std::max_element(votes.begin(), votes.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    for (const TypeFolder& usual : kTypeFolders)
        if (typeName == usual.type)
            return usual.folder;
    return {};
}

EntryTypeChoice typeForNewEntry(const std::string& fileName, const Catalogues& catalogues)
{
    EntryTypeChoice choice;
    const std::size_t dot = fileName.find_last_of('.');
    // The text after the last dot, lower-cased: "a.TAR.GZ" gives "gz"; no dot or a final dot gives
    // none.
    choice.extension = dot == std::string::npos ? std::string() : lower(fileName.substr(dot + 1));

    const std::uint32_t nameHash = fileNameHash(fileName);
    if (const NameCatalogue::Row* row = catalogues.names.FindFileName(hashKey(nameHash))) {
        // Needs a type in the row and the same name ignoring case.
        if (!(*row)[2].empty() && lower((*row)[1]) == lower(fileName)) {
            choice.source = EntryTypeChoice::Source::NameCatalogue;
            choice.typeName = (*row)[2];
            choice.typeHash = typeNameHash(choice.typeName);
            return choice;
        }
    }

    if (choice.extension.empty())
        return choice;
    for (int row = 0; row < catalogues.types.rowCount(); ++row) {
        const std::string& type = catalogues.types.cell(row, 0);
        // Column 2 holds an extension, compared lower-cased; each type is listed once.
        if (type.empty() || lower(catalogues.types.cell(row, 2)) != choice.extension)
            continue;
        if (std::find(choice.candidates.begin(), choice.candidates.end(), type) == choice.candidates.end())
            choice.candidates.push_back(type);
    }
    // Several types leave typeName empty for the user; none falls to the built-in table, and no
    // match there leaves None.
    if (choice.candidates.size() == 1) {
        choice.source = EntryTypeChoice::Source::Extension;
        choice.typeName = choice.candidates.front();
        choice.typeHash = typeNameHash(choice.typeName);
    } else if (choice.candidates.size() > 1) {
        choice.source = EntryTypeChoice::Source::Ambiguous;
    } else {
        for (const ExtensionType& builtIn : kBuiltInTypes)
            if (choice.extension == builtIn.extension) {
                choice.source = EntryTypeChoice::Source::Extension;
                choice.typeName = builtIn.type;
                choice.typeHash = typeNameHash(choice.typeName);
            }
    }
    return choice;
}

} // namespace tallowmere
