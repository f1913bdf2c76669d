// render and convert: the game's models and pictures to standard files.
#include "tests/cli/support/CliRunner.h"

#ifdef TALLOWMERE_CLI_PICTURES
#include "archive/ArchiveLoader.h"
#include "formats/PieModel.h"
#include "gamehash/GameHash.h"
#include "imageformats/ImageFormats.h"
#include "render/EntryPicture.h"
#include "tests/support/PcxWriter.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

constexpr const char* kTruckRow = "22";
constexpr const char* kPcxRow = "4"; // page-80-water-1.png, a PCX picture

// The names are sorted so that the whole-directory comparisons below do not depend on the order
// the filesystem returns them in.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own temporary folder holding a fresh copy of the demo archive. dir is
// declared before demo so that it exists when demo's initializer writes into it.
class CliPicture : public ::testing::Test
{
protected:
    TempDir dir;
    std::string demo = dir.write("demo.wdg", demoArchive());

    // Loads the demo with empty catalogues and default options, so the results match what the
    // command line produces from the same file.
    std::unique_ptr<LoadedArchive> loadDemo() const
    {
        LoadOutcome outcome = loadArchive(demo, Catalogues(), {});
        return std::move(outcome.archive);
    }
};

} // namespace

// render draws what the viewer draws, pixel for pixel, at the size and angles asked.
TEST_F(CliPicture, RenderWritesTheViewersPicture)
{
    const std::string output = dir.file("truck.png");
    const CliResult r = runCli({"render", "--size", "200x150", "--yaw", "-45", "--pitch", "10.5", "--level",
                                "1", demo, kTruckRow, output});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QImage written(QString::fromStdString(output));
    ModelRenderOptions options;
    options.size = QSize(200, 150);
    options.yaw = -45;
    options.pitch = 10.5f;
    // The command line counts levels from 1 while the options count from 0, so "--level 1"
    // corresponds to 0 here.
    options.level = 0;
    const EntryPicture expected = renderEntryPicture(*loadDemo(), 22, options);
    ASSERT_FALSE(expected.image.isNull()) << expected.error;
    // The picture read back from the file is converted to RGB32 so that the comparison is on
    // pixels only, not on the format QImage chose when loading it.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected.image);

    // Defaults: the viewer's first view.
    ASSERT_EQ(runCli({"render", demo, kTruckRow, output}).status, 0);
    // With no options, the written size must equal the default size in ModelRenderOptions.
    EXPECT_EQ(QImage(QString::fromStdString(output)).size(), ModelRenderOptions().size);
}

// --team draws a model in a player's colour where its page's team colour mask says, as the viewer
// does with the player chosen.
TEST_F(CliPicture, RenderInAPlayersColour)
{
    // The page is plain grey and the mask is all white, so every textured pixel of the square
    // takes the player's colour.
    QImage page(16, 16, QImage::Format_RGB32);
    page.fill(qRgb(128, 128, 128));
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    const auto png = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    };
    const auto entry = [](const char* name, std::string data) {
        EntrySpec made;
        made.typeHash = 0x0E778391u;
        // Entries are named by fileNameHash of their file names, so the model's TEXTURE line and
        // the mask's name can find these entries.
        made.nameHash = fileNameHash(name);
        made.data = std::move(data);
        return made;
    };
    // The model has one level with four points and one polygon over them. Its TEXTURE line names
    // page-9-square.png, and the mask entry page-9_tcmask.png is stored beside it.
    const std::string square = "PIE 3\nTYPE 10200\nTEXTURE 0 page-9-square.png 0 0\nLEVELS 1\nLEVEL 1\n"
                               "POINTS 4\n-1 -1 0\n1 -1 0\n1 1 0\n-1 1 0\n"
                               "POLYGONS 1\n200 4 0 1 2 3 0 1 1 1 1 0 0 0\n";
    const std::string archive = dir.write(
        "team.wdg", ArchiveWriter()
                        .wdg4()
                        .list(1, {entry("square.pie", square), entry("page-9-square.png", png(page)),
                                  entry("page-9_tcmask.png", png(mask))})
                        .build());
    LoadOutcome loaded = loadArchive(archive, Catalogues(), {});
    ASSERT_TRUE(loaded.archive) << loaded.error;
    // Slot 0 holds player 0's picture and slot 1 holds player 5's, so the two can be compared
    // after the loop.
    QImage pictures[2];
    for (const int player : {0, 5}) {
        const std::string output = dir.file("team" + std::to_string(player) + ".png");
        const CliResult r = runCli({"render", "--team", std::to_string(player), archive, "0", output});
        ASSERT_EQ(r.status, 0) << r.err;
        ModelRenderOptions options;
        // "--team N" on the command line is expected to match teamFrame = N in the options.
        options.teamFrame = player;
        const EntryPicture expected = renderEntryPicture(*loaded.archive, 0, options);
        pictures[player == 0 ? 0 : 1] =
            QImage(QString::fromStdString(output)).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(pictures[player == 0 ? 0 : 1], expected.image) << player;
    }
    // One pixel where the square is drawn is sampled: player 0 must come out clearly green and
    // player 5 clearly blue, each by a margin of more than 40.
    const QRgb green = pictures[0].pixel(240, 180), blue = pictures[1].pixel(240, 180);
    EXPECT_GT(qGreen(green), qBlue(green) + 40) << std::hex << green;
    EXPECT_GT(qBlue(blue), qGreen(blue) + 40) << std::hex << blue;
}

// Bad options and entries are refused with a clear message; an existing output stays as it was
// and nothing else is left beside it.
TEST_F(CliPicture, RefusalsLoseNothing)
{
    // The output already exists with known content, so each refusal can be checked to leave it
    // byte for byte unchanged.
    const std::string output = dir.write("keep.png", "the old file");
    const struct
    {
        std::vector<std::string> args;
        // Status 2 means the command line itself was wrong. Status 1 means the archive, the entry
        // or the output was at fault.
        int status;
        const char* message;
    } cases[] = {
        {{"render", "--size", "0x10", demo, kTruckRow, output}, 2, "--size takes WIDTHxHEIGHT"},
        {{"render", "--size", "wide", demo, kTruckRow, output}, 2, "--size takes WIDTHxHEIGHT"},
        {{"render", "--yaw", "north", demo, kTruckRow, output}, 2, "--yaw takes degrees"},
        {{"render", "--level", "0", demo, kTruckRow, output}, 2, "--level takes a level number from 1"},
        {{"render", "--team", "8", demo, kTruckRow, output}, 2, "--team takes a player from 0 to 7, not '8'"},
        {{"render", "--team", "-1", demo, kTruckRow, output}, 2, "--team takes a player from 0 to 7"},
        {{"render", "--level", "2", demo, kTruckRow, output},
         1,
         "The model has 1 level: there is no level 2."},
        {{"render", demo, "0", output}, 1, "Row 0 is not a model: line 4: LEVELS 1 but 0 LEVEL blocks."},
        {{"render", demo, "9", output}, 1, "Row 9 is a pass-through entry"},
        {{"render", demo, "99", output}, 1, "No entry at row 99"},
        {{"convert", demo, kTruckRow, dir.file("truck.stl")},
         2,
         "convert writes a model to .obj or a picture"},
        {{"convert", demo, "1", output}, 1, "Row 1 is not a picture this program reads."},
        {{"convert", demo, "1", dir.file("weapons.obj")}, 1, "Row 1 is not a model: line 1: not a model"},
        {{"render", demo, kTruckRow}, 2, "'render' takes 3 arguments"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every error in the command line's one form: about the archive when it concerns the archive,
        // with the way to the help when the command line was wrong.
        const bool aboutTheArchive = c.status == 1 && std::string(c.message).rfind("No entry", 0) != 0;
        // rfind with a start position of 0 only matches at the very beginning, so this checks that
        // the message is a prefix of the error.
        EXPECT_EQ(
            r.err.rfind("tallowmere-cli: " + (aboutTheArchive ? demo + ": " : std::string()) + c.message, 0),
            0u)
            << r.err;
        // Only command-line mistakes point to that command's help.
        if (c.status == 2) {
            EXPECT_NE(r.err.find("\nTry 'tallowmere-cli " + c.args[0] + " --help'.\n"), std::string::npos)
                << r.err;
        }
        EXPECT_EQ(readFile(output), "the old file");
        // The folder still holds exactly the two starting files, so no partial or temporary output
        // was left behind.
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"demo.wdg", "keep.png"}));
    }
    // An output that cannot be written is the subject of its error.
    const std::string nowhere = dir.file("nowhere/truck.png");
    // convert is given row 4, the PCX picture, because its output here is a .png. render uses the
    // truck model.
    for (const char* command : {"render", "convert"}) {
        const CliResult r =
            runCli({command, demo, command == std::string("render") ? kTruckRow : "4", nowhere});
        EXPECT_EQ(r.status, 1);
        // The error names the unwritable output rather than the archive.
        EXPECT_EQ(r.err, "tallowmere-cli: " + nowhere + ": Couldn't write it: No such file or directory\n");
    }
}

// An output that is not a regular file is written into, never replaced.
TEST_F(CliPicture, WritesIntoADevice)
{
    // "/dev/null" is a character device, so the test expects the command to write into it and
    // succeed.
    const CliResult r = runCli({"render", demo, kTruckRow, "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat info
    {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // The path must still be a character device afterwards, not a regular file put in its place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A model becomes OBJ with its material and page beside it; v is flipped, as OBJ counts it up.
TEST_F(CliPicture, ConvertsAModelToObj)
{
    const std::string output = dir.file("truck.obj");
    const CliResult r = runCli({"convert", demo, kTruckRow, output});
    ASSERT_EQ(r.status, 0) << r.err;
    // The material and the texture page are written beside the .obj and named after its stem,
    // "truck".
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"demo.wdg", "truck.mtl", "truck.obj", "truck.png"}));
    const std::string obj = readFile(output);
    // The file begins by naming the entry and its row, then references the .mtl file and starts
    // the object "level1".
    EXPECT_EQ(obj.rfind("# scavTruck.pie (row 22)\nmtllib truck.mtl\no level1\n", 0), 0u)
        << obj.substr(0, 80);
    EXPECT_NE(readFile(dir.file("truck.mtl")).find("map_Kd truck.png\n"), std::string::npos);
    // The page is written at 256x256.
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("truck.png"))).size(), QSize(256, 256));

    // The same model is parsed directly from the demo's source file, so its counts and texture
    // coordinates can be compared with the OBJ.
    const PieReadResult model = readPieModel(demoFile("scavTruck.pie"));
    ASSERT_TRUE(model.ok);
    std::istringstream lines(obj);
    std::string line;
    std::size_t points = 0;
    std::vector<std::pair<float, float>> texCoords;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v")
            ++points;
        if (kind == "vt") {
            float u = 0, v = 0;
            words >> u >> v;
            texCoords.emplace_back(u, v);
        }
    }
    // Every "v" line in the file is counted, and the total must equal the point count of the
    // parsed model's first level.
    EXPECT_EQ(points, model.model.levels[0].points.size());
    const PieTexCoord first = model.model.levels[0].polygons[0].texCoords[0];
    ASSERT_FALSE(texCoords.empty());
    EXPECT_NEAR(texCoords[0].first, first.u, 1e-5);
    // OBJ counts v upwards, so a PIE v of 0.25 must appear as 0.75.
    EXPECT_NEAR(texCoords[0].second, 1.0f - first.v, 1e-5);
}

// Without its page in the archive the model is still converted, with no material, and says so.
TEST_F(CliPicture, ConvertsAModelWithoutItsPage)
{
    EntrySpec truck;
    truck.typeHash = 0x0E778391u;
    truck.nameHash = fileNameHash("scavTruck.pie");
    truck.data = demoFile("scavTruck.pie");
    // The archive holds only the truck, so the page it names, page-2-crane.png, cannot be found.
    const std::string alone = dir.write("alone.wdg", ArchiveWriter().wdg4().list(1, {truck}).build());
    const CliResult r = runCli({"convert", alone, "0", dir.file("truck.obj")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The missing page is reported with the same note that missingTextureNote produces, and the
    // command still succeeds.
    EXPECT_NE(r.err.find(missingTextureNote("page-2-crane.png")), std::string::npos);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"alone.wdg", "demo.wdg", "truck.obj"}));
    // With no page there is no .mtl file, and the .obj has no mtllib line pointing to one.
    EXPECT_EQ(readFile(dir.file("truck.obj")).find("mtllib"), std::string::npos);
}

// The archive read is never an output, under its own name or through a link, and a read-only
// output is kept: each is refused before anything is written.
TEST_F(CliPicture, NeverWritesOverTheArchiveOrAReadOnlyFile)
{
    const std::string archiveBytes = readFile(demo);
    // truck.mtl is a link to the archive, so converting to truck.obj would write its material
    // through the link onto the archive itself.
    std::filesystem::create_symlink(demo, dir.file("truck.mtl"));
    const std::string locked = dir.write("locked.png", "mine");
    // With only owner_read set, the command must refuse the file rather than replace it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"render", demo, kTruckRow, demo}, "which the data is read from"},
        {{"convert", demo, kPcxRow, dir.file("demo.wdg")}, "convert writes a model to .obj or a picture"},
        {{"convert", demo, kTruckRow, dir.file("truck.obj")}, "truck.mtl: Couldn't write it: it is "},
        {{"render", demo, kTruckRow, locked}, "locked.png: Couldn't write it: the file is read-only."},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        // The test only requires that each case fails; it does not check which non-zero status is
        // used.
        EXPECT_NE(r.status, 0) << c.args[3];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(demo), archiveBytes) << c.args[3];
        EXPECT_EQ(readFile(locked), "mine");
        // None of the refused runs leaves a .obj, a .png or any other new file in the folder.
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"demo.wdg", "locked.png", "truck.mtl"}));
    }
}

// A PCX picture becomes a PNG of the same pixels.
TEST_F(CliPicture, ConvertsAPictureToPng)
{
    const std::string output = dir.file("water.png");
    const CliResult r = runCli({"convert", demo, kPcxRow, output});
    ASSERT_EQ(r.status, 0) << r.err;
    // The image formats are registered so that QImage can decode the PCX reference built on the
    // next line.
    registerImageFormats();
    // pcxTexture(64) is expected to produce the same picture as row 4 of the demo, which is why it
    // is usable as the reference.
    const std::string pcx = pcxTexture(64);
    const QImage original =
        QImage::fromData(QByteArray::fromRawData(pcx.data(), static_cast<qsizetype>(pcx.size())));
    ASSERT_FALSE(original.isNull());
    // Both images are converted to ARGB32 so that only their pixels, including alpha, are
    // compared.
    EXPECT_EQ(QImage(QString::fromStdString(output)).convertToFormat(QImage::Format_ARGB32),
              original.convertToFormat(QImage::Format_ARGB32));
}

#endif
