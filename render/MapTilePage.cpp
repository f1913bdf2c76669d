/*
 * Finds a tileset's tile page in an archive by trying a fixed list of names in turn. Both lookups
 * share firstPageOf, which skips names with no row, entries too large or unreadable, and data that
 * does not decode. It returns the first picture that decodes with the name it was found under, or
 * an empty page when none does.
 */
#include "render/MapTilePage.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "imageformats/ImageFormats.h"

#include <QBuffer>
#include <QImageReader>

namespace tallowmere {
namespace {

// Tile pages are a few megabytes at most; anything larger is not one.
constexpr std::uint64_t kMostPageBytes = 32 * 1024 * 1024;

} // namespace

QStringList mapTilePageNames()
{
    QStringList names;
    // The names are grouped by tileset, so every form of tileset 1 is tried before any of tileset
    // 2.
    for (int tileset = 1; tileset <= 3; ++tileset) {
        for (const char* form : {"tertilesc%1hw", "tertilesc%1hw.png", "tertilesc%1hw.pcx", "tertilesc%1.png",
                                 "tertilesc%1.pcx"})
            names.append(QString::fromLatin1(form).arg(tileset));
    }
    return names;
}

namespace {

MapTilePage firstPageOf(const LoadedArchive& archive, const QStringList& names)
{
    // Done before any decode, so the reader knows the formats that registerImageFormats adds.
    registerImageFormats();
    for (const QString& name : names) {
        const int row = rowNamed(archive.entries, name.toStdString());
        if (row < 0)
            continue;
        const std::optional<std::string> bytes = entryBytes(archive, row, kMostPageBytes);
        if (!bytes)
            continue;
        QByteArray data = QByteArray::fromStdString(*bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (!image.isNull())
            return {image, name};
    }
    return {};
}

} // namespace

MapTilePage findMapTilePage(const LoadedArchive& archive)
{
    return firstPageOf(archive, mapTilePageNames());
}

MapTilePage findMapTilePage(const LoadedArchive& archive, int tileset)
{
    QStringList names;
    // The prefix filter keeps the list's order. A tileset with no names, such as 4, gives an empty
    // list and so an empty page.
    for (const QString& name : mapTilePageNames())
        if (name.startsWith(QStringLiteral("tertilesc%1").arg(tileset)))
            names.append(name);
    return firstPageOf(archive, names);
}

} // namespace tallowmere
