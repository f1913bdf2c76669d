#include "render/EntryPicture.h"

#include "archive/ArchiveLoader.h"
#include "gamehash/GameHash.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/support/PcxWriter.h"

#include <QBuffer>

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
// model gives, or under the same name with .pcx and .png swapped; without it the truck is grey,
// and the note says whether the page is missing or there but of no use.
TEST(EntryPictureTest, TruckMatchesItsReference)
{
    const QImage reference(QStringLiteral(TALLOWMERE_RENDER_REFERENCE_DIR "/scavTruck-160x120.png"));
    ASSERT_FALSE(reference.isNull());
    const std::string truck = demoFile("scavTruck.pie");
    const std::string page = demoFile("page-2-crane.png");
    EntrySpec passThroughPage = named("page-2-crane.png", "");
    passThroughPage.passThrough = true;
    const struct
    {
        const char* what;
        std::vector<EntrySpec> entries;
        std::string note; // empty: textured
    } cases[] = {
        {"page as named", {named("scavTruck.pie", truck), named("page-2-crane.png", page)}, ""},
        {"page under the other extension",
         {named("page-2-crane.pcx", page), named("scavTruck.pie", truck)},
         ""},
        {"a page that is no picture, then the page",
         {named("page-2-crane.png", "not a picture"), named("page-2-crane.png", page),
          named("scavTruck.pie", truck)},
         ""},
        {"no page",
         {named("scavTruck.pie", truck), named("page-3.png", page)},
         missingTextureNote("page-2-crane.png")},
        {"only a page that is no picture",
         {named("scavTruck.pie", truck), named("page-2-crane.pcx", "not a picture")},
         undecodableTextureNote("page-2-crane.png")},
        {"only a pass-through page",
         {named("scavTruck.pie", truck), passThroughPage},
         "The texture page \"page-2-crane.png\" can't be read: Row 1 is a pass-through entry: it has no data "
         "in the archive. The model is drawn in flat grey."},
    };
    for (const auto& c : cases) {
        const auto archive = load(ArchiveWriter().wdg4().list(1, c.entries).build());
        int row = 0;
        while (archive->entries[row].nameHash != fileNameHash("scavTruck.pie"))
            ++row;
        const EntryPicture picture = renderEntryPicture(*archive, row, small());
        ASSERT_FALSE(picture.image.isNull()) << c.what << ": " << picture.error;
        EXPECT_EQ(picture.note, c.note) << c.what;
        if (c.note.empty()) {
            EXPECT_LT(differing(picture.image, reference), 0.02) << c.what;
        } else {
            EXPECT_GT(differing(picture.image, reference), 0.05) << c.what;
            EXPECT_GT(greyPixels(picture.image), 1000) << c.what;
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

namespace {

std::string pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A square facing the viewer, its page laid on it upright, the page half grey; the mask marks the
// page's left half.
std::string maskedSquare(const char* type)
{
    return std::string("PIE 3\nTYPE ") + type +
           "\nTEXTURE 0 page-9-square.png 0 0\nLEVELS 1\nLEVEL 1\nPOINTS 4\n"
           "\t-1 -1 0\n\t1 -1 0\n\t1 1 0\n\t-1 1 0\nPOLYGONS 1\n\t200 4 0 1 2 3 0 1 1 1 1 0 0 0\n";
}

} // namespace

// A model whose TYPE says it has a team colour mask takes the chosen player's colour where the
// mask marks its page; a model without that flag, or without the mask in the archive, does not.
TEST(EntryPictureTest, TeamColourWhereTheMaskSays)
{
    QImage page(32, 32, QImage::Format_RGB32);
    page.fill(qRgb(128, 128, 128));
    QImage mask(32, 32, QImage::Format_RGB32);
    mask.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    const EntrySpec pageEntry = named("page-9-square.png", pngOf(page));
    const EntrySpec maskEntry = named("page-9_tcmask.png", pngOf(mask));

    ModelRenderOptions view;
    view.size = QSize(64, 64);
    view.yaw = 0;
    view.pitch = 0;
    const auto colours = [&](const std::vector<EntrySpec>& entries, int player) {
        const auto archive = load(ArchiveWriter().wdg4().list(1, entries).build());
        int row = 0;
        while (archive->entries[row].nameHash != fileNameHash("square.pie"))
            ++row;
        view.teamFrame = player;
        const EntryPicture picture = renderEntryPicture(*archive, row, view);
        EXPECT_EQ(picture.note, "");
        return std::make_pair(picture.image.pixel(24, 32), picture.image.pixel(40, 32)); // left, right
    };
    const auto isGrey = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); };

    const std::vector<EntrySpec> masked = {named("square.pie", maskedSquare("10200")), pageEntry, maskEntry};
    const auto [greenLeft, greenRight] = colours(masked, 0);
    EXPECT_GT(qGreen(greenLeft), qRed(greenLeft) + 40) << std::hex << greenLeft;
    EXPECT_TRUE(isGrey(greenRight)) << std::hex << greenRight;
    const auto [redLeft, redRight] = colours(masked, 4);
    EXPECT_GT(qRed(redLeft), qGreen(redLeft) + 40) << std::hex << redLeft;
    EXPECT_EQ(redRight, greenRight);

    for (const auto& entries :
         {std::vector<EntrySpec>{named("square.pie", maskedSquare("200")), pageEntry, maskEntry},
          std::vector<EntrySpec>{named("square.pie", maskedSquare("10200")), pageEntry}}) {
        const auto [left, right] = colours(entries, 4);
        EXPECT_TRUE(isGrey(left)) << std::hex << left;
        EXPECT_EQ(left, right);
    }
}

// A picture to be saved is the whole model or none: a model whose polygons would cover far more
// pixels than any model of the game is refused with the reason, not drawn in part.
TEST(EntryPictureTest, AModelBeyondTheBudgetIsRefusedNotDrawnInPart)
{
    const auto squares = [](int count) {
        std::string text = "PIE 3\nTYPE 200\nTEXTURE 0 page-9-square.png 0 0\nLEVELS 1\nLEVEL 1\nPOINTS 4\n"
                           "\t-1 -1 0\n\t1 -1 0\n\t1 1 0\n\t-1 1 0\nPOLYGONS " +
                           std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            text += "\t200 4 0 1 2 3 0 1 1 1 1 0 0 0\n";
        return text;
    };
    const auto archive = load(ArchiveWriter()
                                  .wdg4()
                                  .list(1, {named("few.pie", squares(10)), named("many.pie", squares(5000))})
                                  .build());
    ModelRenderOptions view;
    view.size = QSize(256, 256);
    view.yaw = 0;
    view.pitch = 0;
    const EntryPicture few = renderEntryPicture(*archive, 0, view);
    EXPECT_FALSE(few.image.isNull()) << few.error;
    const EntryPicture many = renderEntryPicture(*archive, 1, view);
    EXPECT_TRUE(many.image.isNull());
    EXPECT_EQ(many.error.rfind("The model's polygons would cover more than 20000000 pixels", 0), 0u)
        << many.error;
    EXPECT_GT(savedPictureRenderBudget(QSize(8192, 8192)), kInteractiveRenderBudget)
        << "a large picture may cover more";
}
