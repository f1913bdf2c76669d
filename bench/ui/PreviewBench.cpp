// The entry viewer: decoding a 256 by 256 PCX texture, and opening a 3 GiB text entry, which is
// read in pieces (the bytes read are counted). CPU times, against reading the same bytes. Runs
// offscreen.

#include "archive/ArchiveLoader.h"
#include "bench/ui/CpuTime.h"
#include "imageformats/ImageFormats.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/PcxWriter.h"
#include "ui/HexView.h"
#include "ui/PreviewWindow.h"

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

namespace {

// An archive's first bytes, then lines of text up to `size` bytes; counts what is read.
class TextTail final : public ByteSource
{
public:
    TextTail(std::string head, std::uint64_t size) : m_head(std::move(head)), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const override
    {
        std::size_t done = 0;
        for (; done < length && offset + done < m_size; ++done) {
            const std::uint64_t at = offset + done;
            buffer[done] = at < m_head.size() ? m_head[at]
                           : (at - m_head.size()) % 64 == 63
                               ? '\n'
                               : static_cast<char>('a' + (at - m_head.size()) % 64 % 26);
        }
        m_read += done;
        return done;
    }
    std::uint64_t bytesRead() const { return m_read; }

private:
    std::string m_head;
    std::uint64_t m_size;
    mutable std::uint64_t m_read = 0;
};

} // namespace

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
    ArchiveWriter writer;
    writer.wdg5(1, "big").list(0x1u, {EntrySpec{0x0E778391u, 0x2u, "abcd", 0, 0, false}});
    std::string head = writer.build();
    put32(head, writer.tableOffset() + 12 + 12, kSize);
    head.resize(head.size() - 4);
    auto source = std::make_shared<TextTail>(head, head.size() + kSize);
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
    const double open = cpuMs(1, [&] { viewer.showEntry(*loaded.archive, 0); });
    const std::uint64_t openRead = source->bytesRead() - before;
    const double read = cpuMs(3, [&] {
        std::string copy(openRead, '\0');
        source->readAt(head.size(), copy.data(), copy.size());
    });
    std::printf("Text entry of %u bytes: opened in %.1f ms, %llu bytes read (%.4f%% of the entry); "
                "reading those bytes alone %.1f ms, ratio %.1f\n",
                kSize, open, static_cast<unsigned long long>(openRead),
                100.0 * static_cast<double>(openRead) / kSize, read, open / read);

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
