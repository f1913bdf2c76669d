#include "pack/EntryTyping.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <algorithm>

namespace tallowmere {

namespace {

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

EntryTypeChoice typeForNewEntry(const std::string& fileName, const Catalogues& catalogues)
{
    EntryTypeChoice choice;
    const std::size_t dot = fileName.find_last_of('.');
    choice.extension = dot == std::string::npos ? std::string() : lowerAscii(fileName.substr(dot + 1));

    const std::uint32_t nameHash = fileNameHash(fileName);
    if (const NameCatalogue::Row* row = catalogues.names.FindFileName(hashKey(nameHash))) {
        if (!(*row)[2].empty() && lowerAscii((*row)[1]) == lowerAscii(fileName)) {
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
        if (type.empty() || lowerAscii(catalogues.types.cell(row, 2)) != choice.extension)
            continue;
        if (std::find(choice.candidates.begin(), choice.candidates.end(), type) == choice.candidates.end())
            choice.candidates.push_back(type);
    }
    if (choice.candidates.size() == 1) {
        choice.source = EntryTypeChoice::Source::Extension;
        choice.typeName = choice.candidates.front();
        choice.typeHash = typeNameHash(choice.typeName);
    } else if (choice.candidates.size() > 1) {
        choice.source = EntryTypeChoice::Source::Ambiguous;
    }
    return choice;
}

} // namespace tallowmere
