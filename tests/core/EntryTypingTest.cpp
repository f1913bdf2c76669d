// The type and folder a new entry takes when the user names none, shared by the editor, add and
// pack; and a folder typed with a name.

#include "pack/EntryTyping.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tallowmere;

namespace {

// Five types with hashes and extensions, two of them sharing json, and six named files. Their keys
// are computed from their names, so a name lookup matches what the typing code hashes.
Catalogues catalogues()
{
    Catalogues c;
    c.types.addLine("IMD,4e14,pie");
    c.types.addLine("TEXPAGE,8ad45e5,png");
    c.types.addLine("WAV,5b66,ogg");
    c.types.addLine("SBODY,577399,json");
    c.types.addLine("SWEAPON,8b9656e,json");
    for (const char* line : {"cybd_std.pie,IMD,components\\bodies", "cybd_run.pie,IMD,components\\bodies",
                             "cyfire.pie,IMD,effects", "fxsmoke.pie,IMD,effects", "fxflame.pie,IMD,effects",
                             "page-9.png,TEXPAGE,texpages"}) {
        const std::string text = line;
        // The text before the first comma is the file name; the whole line then follows its hash
        // key.
        c.names.addLine(hashKey(fileNameHash(text.substr(0, text.find(',')))) + "," + text);
    }
    return c;
}

// The extension decides the type, in either case. pie, pcx and wav give the game's types even
// where the catalogue lists another extension, and the map files' extensions give MISCDATA. An
// extension shared by two catalogue types is Ambiguous, and one known nowhere is None; both come
// with no type name.
TEST(EntryTyping, ExtensionsTheTypeCatalogueLacksStillGetTheGamesTypes)
{
    const Catalogues c = catalogues();
    const struct
    {
        const char* name;
        EntryTypeChoice::Source source;
        const char* type;
    } cases[] = {
        {"tank.pie", EntryTypeChoice::Source::Extension, "IMD"},
        {"PAGE-1.PCX", EntryTypeChoice::Source::Extension, "TEXPAGE"},
        {"boom.wav", EntryTypeChoice::Source::Extension, "WAV"},
        {"game.map", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"struct.bjo", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"5c-bloat.gam", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"5c-bloat.addon.lev", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"ttypes.ttp", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"taglist.tag", EntryTypeChoice::Source::Extension, "MISCDATA"},
        {"body.json", EntryTypeChoice::Source::Ambiguous, ""},
        {"notes.zzz", EntryTypeChoice::Source::None, ""},
    };
    // The map files' type is the one the loader knows by itself.
    EXPECT_EQ(typeForNewEntry("game.map", c).typeHash, 0x0E778391u);
    for (const auto& one : cases) {
        const EntryTypeChoice choice = typeForNewEntry(one.name, c);
        EXPECT_EQ(choice.source, one.source) << one.name;
        EXPECT_EQ(choice.typeName, one.type) << one.name;
        // Only a decided choice carries a hash, and it must be the hash of its type name.
        if (choice.decided()) {
            EXPECT_EQ(choice.typeHash, typeNameHash(one.type)) << one.name;
        }
    }
}

// The offered list begins with the first catalogue type and holds MISCDATA exactly once, though no
// catalogue row names it. isKnownType matches whole names, so a near miss fails.
TEST(EntryTyping, TheTypesOfferedAreTheCataloguesAndMiscdata)
{
    const Catalogues c = catalogues();
    const std::vector<std::string> known = knownTypeNames(c);
    EXPECT_EQ(known.front(), "IMD");
    EXPECT_EQ(std::count(known.begin(), known.end(), "MISCDATA"), 1);
    EXPECT_TRUE(isKnownType("SWEAPON", c));
    EXPECT_FALSE(isKnownType("WAVV", c));
}

// A folder comes first from the catalogue row of the same name, then from rows of that type whose
// names begin like the new one, then from the type alone. The type alone also covers STR_RES,
// which the catalogue never lists. An empty or unknown type gives no folder.
TEST(EntryTyping, ANewFilesFolderComesFromTheCatalogueThenTheType)
{
    const Catalogues c = catalogues();
    const struct
    {
        const char* name;
        const char* type;
        const char* folder;
    } cases[] = {
        {"cyfire.pie", "IMD", "effects"},               // the catalogue's own row
        {"cybd_mine.pie", "IMD", "components\\bodies"}, // named like two of its models
        {"fxspark.pie", "IMD", "effects"},
        {"mytank.pie", "IMD", "components\\bodies"}, // named like none: the type's folder
        {"page-15.png", "TEXPAGE", "texpages"},
        {"mynames.txt", "STR_RES", "messages\\strings"},
        {"mine.bin", "", ""},
        {"mine.bin", "SOMETHING", ""},
    };
    for (const auto& one : cases)
        EXPECT_EQ(folderForNewEntry(one.name, one.type, c), one.folder) << one.name;
}

// Both separators split. Empty levels and a leading separator are dropped, and the folder is
// rejoined with backslashes; a trailing separator leaves an empty name.
TEST(EntryTyping, ANameTypedWithAFolderIsSplit)
{
    const struct
    {
        const char* typed;
        const char* folder;
        const char* name;
    } cases[] = {
        {"names2.txt", "", "names2.txt"},
        {"messages\\strings\\names2.txt", "messages\\strings", "names2.txt"},
        {"messages/strings/names2.txt", "messages\\strings", "names2.txt"},
        {"/texpages//page.png", "texpages", "page.png"},
        {"folder\\", "folder", ""},
    };
    for (const auto& one : cases) {
        std::string folder;
        std::string name;
        splitFolder(one.typed, folder, name);
        EXPECT_EQ(folder, one.folder) << one.typed;
        EXPECT_EQ(name, one.name) << one.typed;
    }
    // normalFolder applies the same cleaning to a folder alone, trimming separators at both ends.
    EXPECT_EQ(normalFolder("/a/b\\c/"), "a\\b\\c");
}

} // namespace
