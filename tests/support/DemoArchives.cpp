#include "tests/support/DemoArchives.h"

#include "gamehash/GameHash.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoMapData.h"
#include "tests/support/PcxWriter.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tallowmere::testing {
namespace {

constexpr std::uint32_t kMisc = 0x0E778391u;

// The demo's names and types are the game's own, hashed as the game hashes them, so the catalogues
// built from the game's resource lists name them.
std::uint32_t named(const char* fileName)
{
    return fileNameHash(fileName);
}

std::uint32_t typed(const char* typeName)
{
    return typeNameHash(typeName);
}

EntrySpec file(std::uint32_t type, std::uint32_t name, std::string data, std::uint8_t flag = 0,
               std::uint8_t page = 255)
{
    EntrySpec made;
    made.typeHash = type;
    made.nameHash = name;
    made.data = std::move(data);
    made.softwareFlag = flag;
    made.texturePage = page;
    return made;
}

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// --- Data for the entry viewer: the texture page is a real PCX picture, so that the viewer has
// a texture to show beside the text and binary entries. ---
std::string texturePageData()
{
    return pcxTexture(64);
}
// --- end of the viewer's data ---

// --- The game's own formats for the viewer: a real map with its tileset's tile page, from the
// game's own data (Debian's warzone2100-data 4.3.3, GPL-2+; scripts/make-demo-map.py writes them),
// and body stats in the game's JSON form whose models name an entry of the archive. ---
std::string demoBodyStats()
{
    return R"({
    "Body1REC": {"name": "Viper", "model": "icevan.pie", "hitpoints": 65, "weight": 300, "size": "LIGHT"},
    "Body5REC": {"name": "Cobra", "model": "icevan.pie", "hitpoints": 130, "weight": 1000, "size": "MEDIUM"},
    "Body11ABT": {"name": "Python", "model": "bodyhvy.pie", "hitpoints": 200, "weight": 2000, "size": "HEAVY",
                  "designable": true}
}
)";
}
// --- end of the game's formats ---

} // namespace

std::string demoFile(const char* name)
{
    const std::string path = std::string(TALLOWMERE_DEMO_DATA_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty())
        throw std::runtime_error("cannot read the demo file " + path);
    return bytes.str();
}

std::string demoArchive()
{
    EntrySpec passThrough = file(kMisc, 0x07E57A11u, "");
    passThrough.passThrough = true;

    ArchiveWriter writer;
    writer.wdg5(12, "demo").required(3, "mp").required(1, "warzone");
    writer.list(
        named("basic.wrf"),
        {
            file(typed("IMD"), named("icevan.pie"),
                 "PIE 2\nTYPE 200\nTEXTURE 0 page-80-water-1.png 256 256\nLEVELS 1\n", 2, 9),
            file(kMisc, named("weapons.json"), "{\"MG1Mk1\": {\"damage\": 10, \"longRange\": 896}}\n"),
            file(kMisc, named("names.txt"), "STR_DEMO \"Tallowmere demo\"\nSTR_HELLO \"Hello, commander\"\n"),
            file(typed("WAV"), named("lrgexpl.ogg"),
                 "OggS" + std::string(24, '\0') + "\x01vorbis" + std::string(64, '\x80'), 1),
            file(typed("TEXPAGE"), named("page-80-water-1.png"), texturePageData(), 0, 9),
            file(kMisc, named("brief1a.txt"), "Commander, the demo archive is ready.\n"),
            file(typed("JAVASCRIPT"), 0x0BAD1DEAu,
                 "// a script with no catalogue name\nfunction eventStart() {}\n", 1),
            file(kMisc, 0x00C0FFEEu, "unnamed miscellaneous data"),
            file(0x00001234u, 0xDEADBEEFu, "unnamed data of an unknown type", 3, 254),
            passThrough,
        });
    writer.list(0x0A11CE36u, // not in the catalogue, hash text ends in 6: $A11CE36.wrf
                {
                    file(kMisc, 0x10000001u, "dint" + repeat("\x01", 28)),
                    file(kMisc, 0x10000002u, "feat" + repeat("\x02", 28)),
                    file(kMisc, 0x10000003u, "map " + repeat("\x03", 28)),
                    file(kMisc, 0x10000004u, "stru" + repeat("\x04", 28)),
                    file(kMisc, 0x10000005u, "tagl" + repeat("\x05", 28)),
                    file(kMisc, 0x10000006u, "ttyp" + repeat("\x06", 28)),
                    file(kMisc, 0x10000007u, "game" + repeat("\x07", 28)),
                    // Map 2 is the game's own map: its features and .gam here, the rest in stats.wrf.
                    file(kMisc, 0x10000008u, std::string(kDemoFeatures, kDemoFeaturesSize)),
                    file(kMisc, 0x10000009u, std::string(kDemoGameSettings, kDemoGameSettingsSize)),
                    file(kMisc, named("weapons.json"), "{\"MG2Mk1\": {\"damage\": 14}}\n"), // again
                    file(kMisc, 0x00C0FFEEu, "more unnamed data"),                          // $C0FFEE again
                    file(kMisc, 0x1000000Au, "FEAT is not a tag in capitals"),
                });
    writer.list(0x0A11CE37u); // an empty resource list: $A11CE37
    // The game's own model and its texture page, found by the hash of the name the model gives.
    writer.list(0x0A11CE38u, // not in the catalogue: $A11CE38.wrf
                {
                    file(typed("IMD"), named("scavTruck.pie"), demoFile("scavTruck.pie"), 2),
                    file(typed("TEXPAGE"), named("page-2-crane.png"), demoFile("page-2-crane.png"), 0, 2),
                });
    writer.list(
        named("stats.wrf"),
        {
            file(kMisc, 0x20000001u, std::string(kDemoGameMap, kDemoGameMapSize)), // named by its tag
            file(typed("TERTILES"), named("tertilesc2hw"), std::string(kDemoTilePage, kDemoTilePageSize)),
            file(typed("SBODY"), named("body.json"), demoBodyStats()),
            // The rest of map 2, each the second file of its tag: Map2's, as the list groups them.
            file(kMisc, 0x20000002u, std::string(kDemoTerrainTypes, kDemoTerrainTypesSize)),
            file(kMisc, 0x20000003u, std::string(kDemoStructures, kDemoStructuresSize)),
            file(kMisc, 0x20000004u, std::string(kDemoDroids, kDemoDroidsSize)),
        });
    return writer.build();
}

std::string demoArchive4()
{
    ArchiveWriter writer;
    writer.wdg4();
    writer.list(named("cam1.wrf"), {
                                       file(kMisc, named("brief1a.txt"), "An old WDG4 briefing.\n"),
                                       file(typed("IMD"), named("icevan.pie"), "PIE 2\nTYPE 200\n", 1, 0),
                                       file(kMisc, 0x30000001u, "map " + repeat("\x01", 12)),
                                   });
    return writer.build();
}

std::string demoFilesTxt()
{
    static const char* const lines[][4] = {
        {"basic.wrf", "WRF", "wrf"},
        {"icevan.pie", "IMD", "components\\bodies"},
        {"weapons.json", "SWEAPON", "stats"},
        {"names.txt", "STR_RES", "messages\\strings"},
        {"lrgexpl.ogg", "WAV", "audio\\sfx\\explons"},
        {"page-80-water-1.png", "TEXPAGE", "texpages"},
        {"brief1a.txt", "SMSG", "messages"},
        {"cam1.wrf", "WRF", "wrf"},
        {"scavTruck.pie", "IMD", "components\\bodies"},
        {"stats.wrf", "WRF", "wrf"},
        {"tertilesc2hw", "TERTILES", "texpages"},
        {"body.json", "SBODY", "stats"},
    };
    std::ostringstream text;
    for (const auto& line : lines)
        text << std::hex << named(line[0]) << ',' << line[0] << ',' << line[1] << ',' << line[2] << '\n';
    return text.str();
}

std::string demoTypesTxt()
{
    static const char* const lines[][2] = {
        {"IMD", "pie"},       {"WAV", "ogg"},   {"TEXPAGE", "png"},
        {"JAVASCRIPT", "js"}, {"TERTILES", ""}, {"SBODY", "json"},
    };
    std::ostringstream text;
    for (const auto& line : lines)
        text << line[0] << ',' << std::hex << typed(line[0]) << ',' << line[1] << '\n';
    return text.str();
}

} // namespace tallowmere::testing
