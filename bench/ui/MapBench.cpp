// The map picture: a 256 by 256-tile map, the largest the game makes, drawn from its heights
// alone and with a 64-pixel tile page, and the viewer's first picture of it (reading the entry,
// the map and the tile page, drawing, showing). CPU times, against reading the map file. The goal
// for the viewer's first picture is 100 ms. Then the map view's canvas, which scales that one
// picture: a paint of an 800 by 600 view fitted and zoomed in, against the goal of a frame at 60
// frames a second (16.7 ms). Runs offscreen.

#include "archive/ArchiveLoader.h"
#include "archive/ByteSource.h"
#include "bench/ui/CpuTime.h"
#include "formats/GameMap.h"
#include "gamehash/GameHash.h"
#include "render/MapPicture.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/MapWriter.h"
#include "ui/viewers/MapCanvas.h"
#include "ui/viewers/MapView.h"
#include "ui/viewers/PreviewWindow.h"

#include <QApplication>
#include <QBuffer>

#include <cstdio>
#include <cstdlib>

using namespace tallowmere;
using namespace tallowmere::testing;
using tallowmere::bench::cpuMs;

namespace {

constexpr std::uint32_t kSide = 256;
constexpr double kGoalMs = 100.0;

// A page of 96 tiles of 64 pixels, each its own colour with a stripe, as a PNG.
std::string tilePagePng()
{
    QImage page(kTilePageColumns * 64, 12 * 64, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int tile = (y / 64) * kTilePageColumns + x / 64;
            page.setPixel(
                x, y, (x % 64) < 8 ? qRgb(250, 250, 250) : qRgb(tile * 2, 255 - tile * 2, (tile * 37) % 256));
        }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    page.save(&out, "PNG");
    return bytes.toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MapWriter writer(kSide, kSide);
    writer.heights([](std::uint32_t x, std::uint32_t y) { return (x * 7 + y * 3) % 256; });
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
            writer.tile(x, y, static_cast<std::uint16_t>(((x + y) % 96) | (((x * y) % 16) << 12)),
                        static_cast<std::uint8_t>((x * 7 + y * 3) % 256));
    const std::string mapFile = writer.build();
    const std::string page = tilePagePng();

    const double readMs = cpuMs(20, [&mapFile] {
        if (!readGameMap(mapFile).ok)
            std::abort();
    });
    const GameMap map = readGameMap(mapFile).map;
    const QImage pageImage = QImage::fromData(QByteArray::fromStdString(page));
    const int side = mapTileSide(map);
    const double heightsMs = cpuMs(20, [&] { (void)mapPicture(map, side, QImage()).isNull(); });
    const double tilesMs = cpuMs(20, [&] { (void)mapPicture(map, side, pageImage).isNull(); });

    ArchiveWriter archiveWriter;
    archiveWriter.wdg5(1, "bench").list(1).entry(2, mapFile).entry(fileNameHash("tertilesc1hw"), page);
    const auto source = std::make_shared<MemorySource>(archiveWriter.build());
    LoadOutcome loaded = loadArchive(source, "bench.wdg", Catalogues(), {});
    if (loaded.status != LoadStatus::Loaded)
        std::abort();
    QWidget owner;
    const double viewerMs = cpuMs(10, [&] {
        PreviewWindow viewer(&owner);
        viewer.showEntry(*loaded.archive, 0);
        if (viewer.form() != ContentKind::Map)
            std::abort();
    });

    // The canvas paints only what is in view, scaled from the one picture the viewer drew.
    const QImage viewPicture = mapPicture(map, mapTileSide(map, MapView::kViewSide), pageImage);
    MapCanvas canvas;
    canvas.resize(800, 600);
    canvas.setPicture(viewPicture);
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    const auto paintMs = [&] { return cpuMs(20, [&] { canvas.render(&frame); }); };
    const double fittedMs = paintMs();
    canvas.zoom(10, QPointF(400, 300));
    const double zoomedMs = paintMs();
    constexpr double kFrameMs = 1000.0 / 60;

    std::printf("Map %ux%u tiles (%zu bytes): read in %.3f ms\n", kSide, kSide, mapFile.size(), readMs);
    std::printf(
        "Picture at %d pixels a tile: heights %.3f ms (ratio to reading %.1f), tiles %.3f ms (%.1f)\n", side,
        heightsMs, heightsMs / readMs, tilesMs, tilesMs / readMs);
    std::printf("The viewer's first picture: %.3f ms; goal %.0f ms, ratio %.2f\n", viewerMs, kGoalMs,
                viewerMs / kGoalMs);
    std::printf("The map view's picture: %dx%d pixels; a paint of 800x600 fitted %.3f ms (ratio to a frame "
                "%.2f), zoomed to %.1f screen pixels a picture pixel %.3f ms (%.2f)\n",
                viewPicture.width(), viewPicture.height(), fittedMs, fittedMs / kFrameMs, canvas.scale(),
                zoomedMs, zoomedMs / kFrameMs);
    return 0;
}
