// Writing a model as OBJ (with its page and material) and a picture as PNG: whatever happens
// meanwhile, each output is either as it was or whole.
#include "render/PictureFiles.h"

#include "files/TemporaryCleanup.h"
#include "formats/PieModel.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

PieModel truck()
{
    const PieReadResult read = readPieModel(tallowmere::testing::demoFile("scavTruck.pie"));
    EXPECT_TRUE(read.ok) << read.error;
    return read.model;
}

// A 2 by 2 page: its PNG is smaller than the material naming it under a long name, so that a
// file size limit can stop each of the three files in turn.
QImage smallPage()
{
    QImage page(2, 2, QImage::Format_RGB32);
    page.fill(qRgb(200, 40, 40));
    return page;
}

const std::string kStem(120, 'm');

struct Outputs
{
    std::string png, mtl, obj;
};

Outputs reference(const PieModel& model, const std::string& comment)
{
    TempDir dir;
    const std::string obj = dir.file(kStem + ".obj");
    const FilesWritten written = saveModelObj(model, smallPage(), comment, obj, NonRegularTarget::Refuse);
    EXPECT_TRUE(written.ok()) << written.error;
    return {readFile(dir.file(kStem + ".png")), readFile(dir.file(kStem + ".mtl")), readFile(obj)};
}

} // namespace

// A signal at any byte of any of the three files (a file size limit raises SIGXFSZ there) leaves
// no temporary, and each file old or whole; a new OBJ only once its page and material are new.
TEST(PictureFiles, ASignalAtEveryStepLeavesEachFileOldOrWhole)
{
    const PieModel model = truck();
    const Outputs made = reference(model, "truck");
    ASSERT_LT(made.png.size(), made.mtl.size());
    ASSERT_LT(made.mtl.size(), made.obj.size());
    std::set<rlim_t> limits = {0,
                               made.png.size() - 1,
                               made.png.size(),
                               made.mtl.size() - 1,
                               made.mtl.size(),
                               made.obj.size() - 1,
                               made.obj.size()};
    for (rlim_t limit = 0; limit < made.obj.size(); limit += made.obj.size() / 40 + 1)
        limits.insert(limit);
    std::set<std::string> stoppedIn;
    for (const rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        TempDir dir;
        const Outputs paths{dir.write(kStem + ".png", "old"), dir.write(kStem + ".mtl", "old"),
                            dir.write(kStem + ".obj", "old")};
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            const TemporaryCleanupOnSignals cleanup;
            ::_exit(saveModelObj(model, smallPage(), "truck", paths.obj, NonRegularTarget::Refuse).ok() ? 0
                                                                                                        : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)) << status;
        EXPECT_EQ(namesIn(dir.path()),
                  (std::set<std::string>{kStem + ".mtl", kStem + ".obj", kStem + ".png"}));
        const std::string png = readFile(paths.png);
        const std::string mtl = readFile(paths.mtl);
        const std::string obj = readFile(paths.obj);
        EXPECT_TRUE(png == "old" || png == made.png);
        EXPECT_TRUE(mtl == "old" || mtl == made.mtl);
        EXPECT_TRUE(obj == "old" || obj == made.obj);
        if (obj != "old") {
            EXPECT_EQ(png, made.png);
            EXPECT_EQ(mtl, made.mtl);
        }
        EXPECT_EQ(finished, obj == made.obj);
        stoppedIn.insert(finished ? "none" : png == "old" ? "png" : mtl == "old" ? "mtl" : "obj");
    }
    // Every step was reached.
    EXPECT_EQ(stoppedIn, (std::set<std::string>{"png", "mtl", "obj", "none"}));
}

// Two programs exporting to the same name at once: the files are always one export's or the
// other's, whole, and no temporary stays behind.
TEST(PictureFiles, TwoWritersAtOnceLeaveOneWholeExport)
{
    const PieModel model = truck();
    const Outputs first = reference(model, "first");
    const Outputs second = reference(model, "second");
    ASSERT_NE(first.obj, second.obj);
    TempDir dir;
    const std::string obj = dir.file(kStem + ".obj");
    pid_t children[2] = {};
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            bool ok = true;
            for (int round = 0; round < 30; ++round)
                ok = saveModelObj(model, smallPage(), i == 0 ? "first" : "second", obj,
                                  NonRegularTarget::Refuse)
                         .ok() &&
                     ok;
            ::_exit(ok ? 0 : 3);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{kStem + ".mtl", kStem + ".obj", kStem + ".png"}));
    const std::string written = readFile(obj);
    EXPECT_TRUE(written == first.obj || written == second.obj);
    EXPECT_EQ(readFile(dir.file(kStem + ".png")), first.png);
    EXPECT_EQ(readFile(dir.file(kStem + ".mtl")), first.mtl);
}

// Outputs that would lose a file are refused before anything is written; a name that is not an
// OBJ's is refused too.
TEST(PictureFiles, RefusesOutputsThatWouldLoseAFile)
{
    const PieModel model = truck();
    const struct
    {
        const char* what;
        const char* name;     // the OBJ's name in the folder
        const char* linkName; // a link made to the input first, or null
        const char* readOnly; // a read-only file made first, or null
        const char* error;
    } cases[] = {
        {"the OBJ is the input", "input.obj", nullptr, nullptr, "which the data is read from"},
        {"the page is a link to the input", "out.obj", "out.png", nullptr, "out.png: it is "},
        {"the material is read-only", "out.obj", nullptr, "out.mtl", "out.mtl: the file is read-only."},
        {"not an OBJ's name", "out.png", nullptr, nullptr,
         "a model is written to a file ending in \".obj\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string input =
            dir.write(c.name == std::string("input.obj") ? "input.obj" : "input.wdg", "input");
        if (c.linkName)
            fs::create_symlink(input, dir.file(c.linkName));
        if (c.readOnly) {
            dir.write(c.readOnly, "mine");
            fs::permissions(dir.file(c.readOnly), fs::perms::owner_read);
        }
        const std::set<std::string> before = namesIn(dir.path());
        const FilesWritten written =
            saveModelObj(model, smallPage(), "x", dir.file(c.name), NonRegularTarget::Refuse, {input});
        EXPECT_NE(written.error.find(c.error), std::string::npos) << written.error;
        EXPECT_TRUE(written.paths.empty());
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_EQ(readFile(input), "input");
    }
}

// A picture is the same file whatever resolution the image carries: the window's pictures carry
// the screen's, the command line's Qt's default, and both write one PNG.
TEST(PictureFiles, APictureIsTheSamePngAtEveryResolution)
{
    const TempDir dir;
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    std::string first;
    for (const int dotsPerMetre : {2835, 3780, 5669}) {
        SCOPED_TRACE(dotsPerMetre);
        QImage image = picture.copy();
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        const std::string path = dir.file("picture" + std::to_string(dotsPerMetre) + ".png");
        ASSERT_TRUE(savePicturePng(image, path, NonRegularTarget::Refuse).ok());
        const std::string png = readFile(path);
        if (first.empty())
            first = png;
        EXPECT_EQ(png, first);
    }
}
