// The entry viewer: decoding a 256 by 256 PCX texture, and opening a 3 GiB text entry, which is
// read in pieces (the bytes read are counted): its first screen, then the filling of the rest. CPU times,
// against reading the same bytes. Runs offscreen.

#include "archive/ArchiveLoader.h"
#include "bench/ui/CpuTime.h"
#include "imageformats/ImageFormats.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/HugeTextArchive.h"
#include "tests/support/PcxWriter.h"
#include "ui/viewers/HexView.h"
#include "ui/viewers/PreviewWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tallowmere;
using namespace tallowmere::testing;
using tallowmere::bench::cpuMs;

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerImageFormats();

    // A 256 by 256 texture, as the game's texture pages are.
    const std::string texture = pcxTexture(256);
    const QByteArray bytes(texture.data(), static_cast<qsizetype>(texture.size()));
    const auto decodeMs = [](const QByteArray& file) {
        return cpuMs(50, [&file] {
            QByteArray held = file;
            QBuffer buffer(&held);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            if (reader.read().isNull())
                std::abort();
        });
    };
    // The same picture as a BMP file, which Qt reads by itself.
    QByteArray bmp;
    {
        QBuffer out(&bmp);
        out.open(QIODevice::WriteOnly);
        QImage::fromData(bytes).save(&out, "BMP");
    }
    const double pcx = decodeMs(bytes);
    const double qtBmp = decodeMs(bmp);
    std::printf(
        "PCX 256x256 (%zu bytes): decoded in %.3f ms; the same picture as BMP (%lld bytes, Qt's reader) "
        "%.3f ms; ratio %.2f\n",
        texture.size(), pcx, static_cast<long long>(bmp.size()), qtBmp, pcx / qtBmp);

    constexpr std::uint32_t kSize = 0xC0000000u;
    const auto source = hugeTextArchive(kSize);
    Catalogues catalogues;
    LoadOutcome loaded = loadArchive(source, "big.wdg", catalogues, {});
    if (loaded.status != LoadStatus::Loaded) {
        std::fprintf(stderr, "the benchmark archive did not load: %s\n", loaded.error.c_str());
        return 1;
    }

    QWidget owner;
    PreviewWindow viewer(&owner);
    viewer.show();
    const std::uint64_t before = source->bytesRead();
    // The first screen: what showEntry does before the window returns to the event loop.
    const double open = cpuMs(1, [&] { viewer.showEntry(*loaded.archive, 0); });
    const std::uint64_t openRead = source->bytesRead() - before;
    const double read = cpuMs(3, [&] {
        std::string copy(openRead, '\0');
        source->readAt(source->size() - kSize, copy.data(), copy.size()); // where the entry starts
    });
    std::printf("Text entry of %u bytes: first screen shown in %.1f ms, %llu bytes read (%.4f%% of the "
                "entry); reading those bytes alone %.1f ms, ratio %.1f\n",
                kSize, open, static_cast<unsigned long long>(openRead),
                100.0 * static_cast<double>(openRead) / kSize, read, open / read);
    // The rest of the text's first 4 MiB, piece by piece from the event loop: the whole work,
    // and the longest time the window spends in one piece without answering.
    double longestPiece = 0;
    int pieces = 0;
    const double fill = cpuMs(1, [&] {
        while (viewer.filling()) {
            longestPiece = std::max(longestPiece, cpuMs(1, [] { QCoreApplication::processEvents(); }));
            ++pieces;
        }
    });
    const double readFill = cpuMs(3, [&] {
        std::string copy(PreviewWindow::kWholeLimit, '\0');
        source->readAt(source->size() - kSize, copy.data(), copy.size());
    });
    std::printf("  filled to %llu bytes in %d rounds of the event loop, %.1f ms in all (reading them alone "
                "%.1f ms, ratio %.1f); longest round %.1f ms\n",
                static_cast<unsigned long long>(PreviewWindow::kWholeLimit), pieces, fill, readFill,
                fill / readFill, longestPiece);

    viewer.showForm(ContentKind::Hex);
    auto* hex = viewer.findChild<HexView*>(QStringLiteral("hexView"));
    const std::uint64_t beforeHex = source->bytesRead();
    const double scroll = cpuMs(1, [&] {
        for (int step = 0; step <= 100; ++step) {
            hex->verticalScrollBar()->setValue(
                static_cast<int>(static_cast<qint64>(hex->verticalScrollBar()->maximum()) * step / 100));
            // What a paint reads and formats: the lines in view.
            if (hex->visibleLines().isEmpty())
                std::abort();
        }
    });
    std::printf("Hex view of the same entry: 101 jumps from start to end, %.3f ms each to read and format "
                "the lines in view, %llu bytes read each\n",
                scroll / 101, static_cast<unsigned long long>((source->bytesRead() - beforeHex) / 101));
    return 0;
}
