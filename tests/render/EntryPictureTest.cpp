#include "render/EntryPicture.h"

#include "archive/ArchiveLoader.h"
#include "gamehash/GameHash.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/PcxWriter.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

std::unique_ptr<LoadedArchive> load(const std::string& bytes)
{
    LoadOutcome outcome = loadArchive(std::make_shared<MemorySource>(bytes), "t.wdg", Catalogues(), {});
    EXPECT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    return std::move(outcome.archive);
}

EntrySpec named(const std::string& name, std::string data)
{
    EntrySpec entry;
    entry.typeHash = 0x0E778391u;
    entry.nameHash = fileNameHash(name);
    entry.data = std::move(data);
    return entry;
}

double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1.0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 ||
                std::abs(qBlue(p) - qBlue(q)) > 40)
                ++count;
        }
    return static_cast<double>(count) / (a.width() * a.height());
}

int greyPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += p != kModelBackground && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) ? 1 : 0;
        }
    return count;
}

ModelRenderOptions small()
{
    ModelRenderOptions view;
    view.size = QSize(160, 120);
    return view;
}

} // namespace

// The game's truck, drawn as the viewer and the CLI draw it, against a picture the renderer made
// and that was checked by eye (tests/render/reference). Its page is found under the name the
// model gives, or under the same name with .pcx and .png swapped; without it the truck is grey.
TEST(EntryPictureTest, TruckMatchesItsReference)
{
    const QImage reference(QStringLiteral(TALLOWMERE_RENDER_REFERENCE_DIR "/scavTruck-160x120.png"));
    ASSERT_FALSE(reference.isNull());
    const std::string truck = demoFile("scavTruck.pie");
    const std::string page = demoFile("page-2-crane.png");
    const struct
    {
        const char* what;
        std::vector<EntrySpec> entries;
        bool textured;
    } cases[] = {
        {"page as named", {named("scavTruck.pie", truck), named("page-2-crane.png", page)}, true},
        {"page under the other extension",
         {named("page-2-crane.pcx", page), named("scavTruck.pie", truck)},
         true},
        {"a page that is no picture, then the page",
         {named("page-2-crane.png", "not a picture"), named("page-2-crane.png", page),
          named("scavTruck.pie", truck)},
         true},
        {"no page", {named("scavTruck.pie", truck), named("page-3.png", page)}, false},
    };
    for (const auto& c : cases) {
        const auto archive = load(ArchiveWriter().wdg4().list(1, c.entries).build());
        int row = 0;
        while (archive->entries[row].nameHash != fileNameHash("scavTruck.pie"))
            ++row;
        const EntryPicture picture = renderEntryPicture(*archive, row, small());
        ASSERT_FALSE(picture.image.isNull()) << c.what << ": " << picture.error;
        if (c.textured) {
            EXPECT_EQ(picture.note, "") << c.what;
            EXPECT_LT(differing(picture.image, reference), 0.02) << c.what;
        } else {
            EXPECT_EQ(picture.note, missingTextureNote("page-2-crane.png"));
            EXPECT_GT(differing(picture.image, reference), 0.05);
            EXPECT_GT(greyPixels(picture.image), 1000);
        }
    }
}

// What is not a model gets an error naming the reason, and no picture.
TEST(EntryPictureTest, NotAModel)
{
    EntrySpec passThrough = named("p.pie", "");
    passThrough.passThrough = true;
    const auto archive = load(
        ArchiveWriter()
            .wdg4()
            .list(1, {named("a.txt", "hello"), named("b.pie", "PIE 3\nTYPE 200\nLEVELS x\n"), passThrough})
            .build());
    const struct
    {
        int row;
        const char* error;
    } cases[] = {
        {0, "Row 0 is not a model: line 1: not a model"},
        {1, "Row 1 is not a model: line 3: bad count \"x\"."},
        {2, "Row 2 is a pass-through entry: it has no data in the archive."},
        {3, "There is no row 3."},
    };
    for (const auto& c : cases) {
        const EntryPicture picture = renderEntryPicture(*archive, c.row, small());
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_EQ(picture.error.rfind(c.error, 0), 0u) << picture.error;
    }
}
