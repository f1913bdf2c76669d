// The model renderer: the largest model of the demo archive (the game's truck, 228 points) read,
// its texture page found and decoded, and its first picture drawn, as the viewer does when it
// opens the model; then the frames drawn while it is turned at 800x600. CPU times, against the
// viewer's goals (50 ms for a first picture, 16 ms for a frame) and against filling the same
// picture with Qt's painter alone; and laying a player's colour on a large page.

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "bench/ui/CpuTime.h"
#include "render/EntryPicture.h"
#include "render/TeamColour.h"
#include "tests/support/DemoArchives.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

using namespace tallowmere;
using tallowmere::bench::cpuMs;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    LoadOutcome loaded =
        loadArchive(std::make_shared<MemorySource>(testing::demoArchive()), "demo.wdg", Catalogues(), {});
    if (loaded.status != LoadStatus::Loaded) {
        std::fprintf(stderr, "the demo archive did not load: %s\n", loaded.error.c_str());
        return 1;
    }
    const LoadedArchive& archive = *loaded.archive;
    // The largest model: the one with the most points.
    int largest = -1;
    std::size_t mostPoints = 0;
    for (int row = 0; row < archive.entries.count(); ++row) {
        const PieReadResult read = readPieModel(entryBytes(archive, row, kPictureDataLimit).value_or(""));
        std::size_t points = 0;
        for (const PieLevel& level : read.model.levels)
            points += level.points.size();
        if (read.ok && points > mostPoints) {
            largest = row;
            mostPoints = points;
        }
    }
    if (largest < 0) {
        std::fprintf(stderr, "the demo archive holds no model\n");
        return 1;
    }

    ModelRenderOptions first;
    const double firstMs = cpuMs(20, [&] {
        if (renderEntryPicture(archive, largest, first).image.isNull())
            std::abort();
    });
    std::printf("First picture of %s (%zu points, %dx%d, read, page found and decoded): %.2f ms, "
                "%.2f of the 50 ms goal\n",
                archive.entries[largest].name.c_str(), mostPoints, first.size.width(), first.size.height(),
                firstMs, firstMs / 50);

    const PieModel model = readPieModel(entryBytes(archive, largest, kPictureDataLimit).value_or("")).model;
    const QImage page = findTexturePage(archive, model.texture).image;
    ModelRenderOptions turning;
    turning.size = QSize(800, 600);
    constexpr int kFrames = 36;
    const double turnMs = cpuMs(3,
                                [&] {
                                    for (int frame = 0; frame < kFrames; ++frame) {
                                        turning.yaw = static_cast<float>(frame * 10);
                                        if (renderModel(model, page, turning).isNull())
                                            std::abort();
                                    }
                                }) /
                          kFrames;
    const double fillMs = cpuMs(3,
                                [&] {
                                    for (int frame = 0; frame < kFrames; ++frame) {
                                        QImage image(turning.size, QImage::Format_RGB32);
                                        QPainter painter(&image);
                                        painter.fillRect(image.rect(), QColor(frame, 0, 0));
                                    }
                                }) /
                          kFrames;
    std::printf("A frame while turning at 800x600: %.2f ms, %.2f of the 16 ms goal; filling the picture "
                "alone %.3f ms, ratio %.1f\n",
                turnMs, turnMs / 16, fillMs, turnMs / fillMs);

    // Choosing a player in the view lays the colour on the whole page again before drawing: a
    // current model's page and mask are up to 1024x1024.
    QImage largePage = page.scaled(1024, 1024);
    QImage mask(largePage.size(), QImage::Format_RGB32);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qRgb((x ^ y) & 0xFF, 0, 0));
    const double teamMs = cpuMs(5,
                                [&] {
                                    for (int player = 0; player < ModelRenderOptions::kTeamFrames; ++player)
                                        if (withTeamColour(largePage, mask, playerColour(player)).isNull())
                                            std::abort();
                                }) /
                          ModelRenderOptions::kTeamFrames;
    std::printf("Team colour laid on a 1024x1024 page: %.2f ms, %.2f of the 16 ms goal\n", teamMs,
                teamMs / 16);
    return 0;
}
