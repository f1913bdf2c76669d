/*
 * Checks, table by table, three helpers of the archive's content code. contentForms takes an
 * entry's bytes plus whether they decode as an image, and returns the forms the entry may be shown
 * in and the one preferred. entryData places an entry's data against the archive's length, and
 * hexLine formats one row of a hex dump. looksLikeText is checked against the same text flags as
 * contentForms, so the two must agree on every sample.
 */
#include "archive/ContentKind.h"
#include "tests/support/Bytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace tallowmere;
using tallowmere::testing::bytes;

namespace {

// Concatenates `times` copies of text; zero copies give an empty string.
std::string repeat(const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Gives each kind a name so that a failing EXPECT_STREQ prints words rather than an enum value; a
// value outside the listed kinds falls through to "?".
const char* kindName(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Text:
        return "Text";
    case ContentKind::Image:
        return "Image";
    case ContentKind::Hex:
        return "Hex";
    case ContentKind::Map:
        return "Map";
    case ContentKind::Table:
        return "Table";
    case ContentKind::Model:
        return "Model";
    }
    return "?";
}

} // namespace

TEST(ContentKind, KindOfTheGamesData)
{
    // decodesAsImage is an input, not a result: contentForms is told it and must hand it back
    // unchanged as forms.image.
    struct Case
    {
        const char* what;
        std::string sample;
        bool decodesAsImage;
        const char* preferred;
        bool text;
    };
    // 95 printable bytes and 5 others are text; 94 and 6 are not.
    const std::string fivePercent = repeat("a", 95) + repeat("\x01", 5);
    const std::string sixPercent = repeat("a", 94) + repeat("\x01", 6);
    // The rows pin down the text rule. NULs at the end, or a sample of NULs only, still count as
    // text, but one NUL between other bytes makes it Hex. Tab, newline, CR, form feed and bytes
    // such as E9 and A9 pass, while C1 bytes such as 85 do not. An image is preferred even when
    // the same bytes are also text.
    const Case cases[] = {
        {"empty entry", "", false, "Text", true},
        {"catalogue line", "1a2b3c4d,body1.pie,IMD,components\\bodies\r\n", false, "Text", true},
        {"stats", "WeaponName,Damage,Range\nMG1Mk1,10,896\n", false, "Text", true},
        {"text model", "PIE 2\nTYPE 200\nTEXTURE 0 page-9.pcx 256 256\n\tPOINTS 8\n", false, "Text", true},
        {"script with a form feed", "event start { }\f\n", false, "Text", true},
        {"Latin-1 letters", "Caf\xE9 d\xE9j\xE0 vu \xA9\n", false, "Text", true},
        {"text padded with NULs", "STR_DEMO \"demo\"\n" + std::string(16, '\0'), false, "Text", true},
        {"only NULs", std::string(8, '\0'), false, "Text", true},
        {"NUL inside", "abc" + std::string(1, '\0') + "def", false, "Hex", false},
        {"5 in 100 unprintable", fivePercent, false, "Text", true},
        {"6 in 100 unprintable", sixPercent, false, "Hex", false},
        {"C1 controls are unprintable", repeat("\x85", 10), false, "Hex", false},
        {"sound", "RIFF" + bytes({0x24, 0x08, 0, 0}) + "WAVEfmt ", false, "Hex", false},
        {"PCX texture", bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0}), true, "Image", false},
        {"texture page data", bytes({0x0A, 5, 1, 8}) + repeat("\x11\x22\x33\x44", 64), false, "Hex", false},
        {"an image that is also text (XPM)", "/* XPM */\nstatic char* x[] = {\"1 1 1 1\"};\n", true, "Image",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContentForms forms = contentForms(c.sample, c.decodesAsImage);
        EXPECT_STREQ(kindName(forms.preferred), c.preferred);
        EXPECT_EQ(forms.text, c.text);
        EXPECT_EQ(forms.image, c.decodesAsImage);
        // Hex is offered for every sample, the empty one included, and whatever is preferred must
        // be among the forms allowed.
        EXPECT_TRUE(forms.hex);
        EXPECT_TRUE(forms.allows(forms.preferred));
        EXPECT_EQ(looksLikeText(c.sample), c.text);
    }
}

TEST(ContentKind, WhereAnEntrysDataIs)
{
    struct Case
    {
        const char* what;
        std::int64_t offset;
        std::uint32_t size;
        bool passThrough;
        EntryData expected;
    };
    // Entries are placed against an archive of 1000 bytes. An entry fits when offset plus size is
    // at most 1000, so 900 + 100 fits, and 901 + 100, ending at 1001, does not.
    constexpr std::uint64_t kArchive = 1000;
    // The end must be computed wide enough that 900 + 0xFFFFFFFF does not wrap back under 1000. A
    // negative offset is never inside, and a pass-through entry is PassThrough whatever its offset
    // and size.
    const Case cases[] = {
        {"inside", 100, 50, false, EntryData::InArchive},
        {"ends at the end", 900, 100, false, EntryData::InArchive},
        {"empty at the end", 1000, 0, false, EntryData::InArchive},
        {"one byte past the end", 901, 100, false, EntryData::BeyondEnd},
        {"starts past the end", 1001, 0, false, EntryData::BeyondEnd},
        {"size wraps past 2^32", 900, 0xFFFFFFFFu, false, EntryData::BeyondEnd},
        {"far offset", std::int64_t{0x1FFFFFFFF}, 1, false, EntryData::BeyondEnd},
        {"negative offset", -1, 1, false, EntryData::BeyondEnd},
        {"pass-through", 0x1FFFFFFFE, 0xFFFFFFFFu, true, EntryData::PassThrough},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry entry;
        entry.dataOffset = c.offset;
        entry.size = c.size;
        entry.passThrough = c.passThrough;
        EXPECT_EQ(entryData(entry, kArchive), c.expected);
    }
}

TEST(ContentKind, HexLines)
{
    struct Case
    {
        std::uint64_t offset;
        std::string bytes;
        const char* line;
    };
    // A row is the offset in eight hex digits, two spaces, sixteen bytes with an extra space after
    // the eighth, two spaces, then the bytes as characters. Short rows are padded so the text
    // column stays put, and offsets past 32 bits widen to nine digits. Bytes 00, 7F and 9F show as
    // dots, while A0 and above are written as two-byte UTF-8 sequences. Only the first sixteen
    // bytes of a longer input appear.
    const Case cases[] = {
        {0, "PIE 2\nTYPE 200\nT",
         "00000000  50 49 45 20 32 0A 54 59  50 45 20 32 30 30 0A 54  PIE 2.TYPE 200.T"},
        {0x10, "abc", "00000010  61 62 63                                          abc"},
        {0xFFFFFFF0, bytes({0x00, 0x7F, 0x9F, 0xA0, 0xE9, 0xFF}),
         "FFFFFFF0  00 7F 9F A0 E9 FF                                 ...\xC2\xA0\xC3\xA9\xC3\xBF"},
        {0x100000000, "", "100000000                                                    "},
        {0x20, repeat("x", 20),
         "00000020  78 78 78 78 78 78 78 78  78 78 78 78 78 78 78 78  xxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(hexLine(c.offset, c.bytes), c.line);
    }
}
