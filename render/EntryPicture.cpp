#include "render/EntryPicture.h"

#include "wz/MapSources.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/ContentKind.h"
#include "formats/GameMap.h"
#include "gamehash/GameHash.h"
#include "imageformats/ImageFormats.h"
#include "render/MapPicture.h"
#include "render/MapTilePage.h"

#include <QByteArray>

#include <algorithm>

namespace tallowmere {

std::string readEntryData(const LoadedArchive& archive, int row, std::string& error)
{
    if (row < 0 || row >= archive.entries.count()) {
        error = "There is no row " + std::to_string(row) + ".";
        return {};
    }
    const Entry& entry = archive.entries[row];
    switch (entryData(entry, archive.source->size())) {
    case EntryData::PassThrough:
        error = "Row " + std::to_string(row) + " is a pass-through entry: it has no data in the archive.";
        return {};
    case EntryData::BeyondEnd:
        error = "Row " + std::to_string(row) + ": the archive ends before the entry's data does.";
        return {};
    case EntryData::InArchive:
        break;
    }
    if (entry.size > kPictureDataLimit) {
        error = "Row " + std::to_string(row) + " is too large to draw (" + std::to_string(entry.size) +
                " bytes).";
        return {};
    }
    std::string data(entry.size, '\0');
    try {
        const std::size_t got =
            archive.source->readAt(static_cast<std::uint64_t>(entry.dataOffset), data.data(), data.size());
        if (got != data.size()) {
            error = "Row " + std::to_string(row) + ": the archive ends before the entry's data does.";
            return {};
        }
    } catch (const ArchiveError& failure) {
        error = "Error reading row " + std::to_string(row) + ": " + failure.what();
        return {};
    }
    error.clear();
    return data;
}

TexturePage findTexturePage(const LoadedArchive& archive, const std::string& name)
{
    registerImageFormats();
    std::vector<std::string> candidates{name};
    const std::string other = pieTextureAlternative(name);
    if (!other.empty())
        candidates.push_back(other);
    for (const std::string& candidate : candidates) {
        const std::uint32_t hash = fileNameHash(candidate);
        for (int row = 0; row < archive.entries.count(); ++row) {
            if (archive.entries[row].nameHash != hash)
                continue;
            std::string error;
            const std::string data = readEntryData(archive, row, error);
            if (data.empty())
                continue;
            QImage image =
                QImage::fromData(QByteArray::fromRawData(data.data(), static_cast<int>(data.size())));
            if (!image.isNull())
                return {image.copy(), row, candidate};
        }
    }
    return {};
}

std::string missingTextureNote(const std::string& name)
{
    return "The texture page \"" + name + "\" is not in this archive: the model is drawn in flat grey.";
}

EntryPicture renderModelPicture(const LoadedArchive& archive, const PieModel& model,
                                const ModelRenderOptions& view)
{
    EntryPicture picture;
    if (view.level != ModelRenderOptions::kAllLevels &&
        (view.level < 0 || static_cast<std::size_t>(view.level) >= model.levels.size())) {
        const std::size_t levels = model.levels.size();
        picture.error = "The model has " + std::to_string(levels) + (levels == 1 ? " level" : " levels") +
                        ": there is no level " + std::to_string(static_cast<long long>(view.level) + 1) + ".";
        return picture;
    }
    const TexturePage page = findTexturePage(archive, model.texture);
    if (page.image.isNull())
        picture.note = missingTextureNote(model.texture);
    picture.image = renderModel(model, page.image, view);
    return picture;
}

EntryPicture renderMapPicture(const LoadedArchive& archive, const GameMap& map,
                              const ModelRenderOptions& view, int row)
{
    // The viewer's picture unless a size is asked for: then its longer side is the one the map fits.
    const int side = view.size == ModelRenderOptions().size ? kMapPictureSide
                                                            : std::max(view.size.width(), view.size.height());
    EntryPicture picture;
    MapTilePage page;
    if (row >= 0) {
        const TilesetChoice tileset = mapRowTileset(archive, row);
        page = findMapTilePage(archive, static_cast<int>(tileset.tileset));
        if (page.image.isNull())
            picture.note = "The archive holds no tile page of the tileset (" +
                           describeTilesetChoice(tileset) + "): the map shows its heights only.";
    } else {
        page = findMapTilePage(archive);
        if (page.image.isNull())
            picture.note = "The archive holds no tile page: the map shows its heights only.";
    }
    picture.image = mapPicture(map, mapTileSide(map, side), page.image);
    return picture;
}

EntryPicture renderEntryPicture(const LoadedArchive& archive, int row, const ModelRenderOptions& view)
{
    EntryPicture picture;
    const std::string data = readEntryData(archive, row, picture.error);
    if (!picture.error.empty())
        return picture;

    // Models.
    const PieReadResult model = readPieModel(data);
    if (model.ok)
        return renderModelPicture(archive, model.model, view);

    // Maps.
    if (looksLikeGameMap(data)) {
        const GameMapResult map = readGameMap(data);
        if (!map.ok) {
            picture.error = "Row " + std::to_string(row) + " is not a readable map: " + map.error +
                            " (at offset " + std::to_string(map.errorOffset) + ").";
            return picture;
        }
        return renderMapPicture(archive, map.map, view, row);
    }

    picture.error = "Row " + std::to_string(row) + " is not a model: " + model.error + ".";
    return picture;
}

} // namespace tallowmere
