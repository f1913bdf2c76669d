#include "tests/support/DemoArchives.h"

#include "tests/support/ArchiveWriter.h"
#include "tests/support/PcxWriter.h"

namespace tallowmere::testing {
namespace {

constexpr std::uint32_t kMisc = 0x0E778391u;
constexpr std::uint32_t kImd = 0x02FA8C31u;
constexpr std::uint32_t kWav = 0x00A1B2C3u;
constexpr std::uint32_t kTexpage = 0x09D0E1F2u;
constexpr std::uint32_t kScript = 0x05C1E7A0u;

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

} // namespace

std::string demoArchive()
{
    EntrySpec passThrough = file(kMisc, 0x07E57A11u, "");
    passThrough.passThrough = true;

    ArchiveWriter writer;
    writer.wdg5(12, "demo").required(3, "mp").required(1, "warzone");
    writer.list(
        0x5E6F7081u, // base.wrf
        {
            file(kImd, 0x1A2B3C4Du, "PIE 2\nTYPE 200\nTEXTURE 0 page-9.pcx 256 256\nLEVELS 1\n", 2, 9),
            file(kMisc, 0x2B3C4D5Eu, "WeaponName,Damage,Range\nMG1Mk1,10,896\nCannon1Mk1,45,1088\n"),
            file(kMisc, 0x3C4D5E6Fu, "STR_DEMO \"Tallowmere demo\"\nSTR_HELLO \"Hello, commander\"\n"),
            file(kWav, 0x4D5E6F70u, "RIFF" + std::string(4, '\0') + "WAVEfmt " + std::string(64, '\x80'), 1),
            file(kTexpage, 0x8192B3C4u, texturePageData(), 0, 9),
            file(kMisc, 0x92A3B4C5u, "Commander, the demo archive is ready.\n"),
            file(kScript, 0x0BAD1DEAu, "// a script with no catalogue name\nevent start { }\n", 1),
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
                    file(kMisc, 0x10000008u, "feat" + repeat("\x08", 28)),
                    file(kMisc, 0x10000009u, "game" + repeat("\x09", 28)),
                    file(kMisc, 0x2B3C4D5Eu, "WeaponName,Damage\nMG2Mk1,14\n"), // weapons.txt again
                    file(kMisc, 0x00C0FFEEu, "more unnamed data"),              // $C0FFEE again
                    file(kMisc, 0x1000000Au, "FEAT is not a tag in capitals"),
                });
    writer.list(0x0A11CE37u); // an empty resource list: $A11CE37
    return writer.build();
}

std::string demoArchive4()
{
    ArchiveWriter writer;
    writer.wdg4();
    writer.list(0x6F708192u, // cam1.wrf
                {
                    file(kMisc, 0x92A3B4C5u, "An old WDG4 briefing.\n"),
                    file(kImd, 0x1A2B3C4Du, "PIE 2\nTYPE 200\n", 1, 0),
                    file(kMisc, 0x30000001u, "map " + repeat("\x01", 12)),
                });
    return writer.build();
}

} // namespace tallowmere::testing
