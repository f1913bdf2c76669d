// tallowmere-cli render on a map entry: the picture the viewer's Map form shows, written as a PNG.

#include "tests/cli/support/CliRunner.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"

#include <gtest/gtest.h>

#ifdef TALLOWMERE_CLI_PICTURES
#include <QImage>

#include <filesystem>

using tallowmere::testing::CliResult;
using tallowmere::testing::runCli;
using tallowmere::testing::TempDir;

TEST(CliRenderMap, DrawsTheMapAsTheViewerDoes)
{
    TempDir dir;
    const std::string demo = dir.write("demo.wdg", tallowmere::testing::demoArchive());
    struct Case
    {
        std::vector<std::string> options;
        int side;
    };
    const Case cases[] = {
        {{}, 512},                       // the viewer's picture: 64 tiles of 8 pixels
        {{"--size", "200x100"}, 192},    // 3 pixels a tile fit 200
        {{"--size", "4000x4000"}, 1024}, // at most 16 pixels a tile
    };
    for (const Case& c : cases) {
        const std::string output = dir.file("map.png");
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {demo, "24", output});
        const CliResult r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const QImage picture(QString::fromStdString(output));
        EXPECT_EQ(picture.size(), QSize(c.side, c.side));
    }

    // A map the reader refuses is an error naming the offset, and nothing is written.
    const std::string refused = dir.file("refused.png");
    const CliResult r = runCli({"render", demo, "12", refused});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Row 12 is not a readable map: "), std::string::npos) << r.err;
    // Its version is 0x03030303, which no map has.
    EXPECT_NE(r.err.find("version 50529027 not supported (at offset 4)"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(refused));
}
#endif
