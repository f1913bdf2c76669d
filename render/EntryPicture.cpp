/*
 * Turns an entry's bytes into a picture. renderEntryPicture reads the entry, tries it as a model
 * first and then as a map, and hands it to renderModelPicture or renderMapPicture. A model's
 * texture page is found by file-name hash, under its own name and then the alternative name, and a
 * team-colour mask is looked up when the model's type asks for one. A missing or undecodable page
 * only adds a note. A map takes the tile page of its row's tileset, or any tile page when no row
 * is given.
 */
#include "render/EntryPicture.h"

#include "archive/MapSources.h"

#include "archive/ArchiveError.h"
#include "archive/ArchiveLoader.h"
#include "archive/ContentKind.h"
#include "archive/EntryLookup.h"
#include "formats/GameMap.h"
#include "gamehash/GameHash.h"
#include "imageformats/ImageFormats.h"
#include "render/MapPicture.h"
#include "render/MapTilePage.h"
#include "render/TeamColour.h"

#include <QByteArray>

#include <algorithm>

namespace tallowmere {

// Candidates are tried in order, and rows in archive order within each. The first row that decodes
// wins. If rows matched but none decoded, the first of them comes back with no image and a note,
// so the entry can still be named. With no match, the row keeps its default.
TexturePage findTexturePage(const LoadedArchive& archive, const std::string& name)
{
    // Formats are registered before any QImage decoding below.
    registerImageFormats();
    std::vector<std::string> candidates{name};
    const std::string other = pieTextureAlternative(name);
    if (!other.empty())
        candidates.push_back(other);
    TexturePage unusable; // the first entry of the name that gave no picture
    for (const std::string& candidate : candidates) {
        const std::uint32_t hash = fileNameHash(candidate);
        for (int row = 0; row < archive.entries.count(); ++row) {
            if (archive.entries[row].nameHash != hash)
                continue;
            std::string error;
            std::optional<std::string> bytes = entryBytes(archive, row, kPictureDataLimit, &error);
            // A failed or empty read yields a null image and falls through to the unusable case,
            // with the read error in the note when there is one.
            const std::string data = bytes ? std::move(*bytes) : std::string();
            QImage image =
                data.empty()
                    ? QImage()
                    : QImage::fromData(QByteArray::fromRawData(data.data(), static_cast<int>(data.size())));
            if (!image.isNull())
                return {image.copy(), row, candidate, {}};
            if (unusable.row < 0) {
                unusable.row = row;
                unusable.name = candidate;
                // The note names the asked-for texture, not the alternative candidate that
                // matched.
                unusable.note = error.empty() ? undecodableTextureNote(name)
                                              : "The texture page \"" + name + "\" can't be read: " + error +
                                                    " The model is drawn in flat grey.";
            }
        }
    }
    if (unusable.row >= 0)
        return unusable;
    TexturePage missing;
    missing.note = missingTextureNote(name);
    return missing;
}

ModelTextures findModelTextures(const LoadedArchive& archive, const PieModel& model)
{
    ModelTextures textures;
    textures.page = findTexturePage(archive, model.texture);
    textures.note = textures.page.note;
    // The mask is only looked up when the model's type has the team-colour bit and its page
    // decoded; without a page the mask would have nothing to tint.
    if ((model.type & PieModel::kTeamColourMask) && !textures.page.image.isNull())
        textures.teamMask = findTexturePage(archive, teamColourMaskName(model.texture)).image;
    return textures;
}

std::string missingTextureNote(const std::string& name)
{
    return "The texture page \"" + name + "\" is not in this archive: the model is drawn in flat grey.";
}

std::string undecodableTextureNote(const std::string& name)
{
    return "The texture page \"" + name +
           "\" is in this archive but can't be decoded as a picture: the model "
           "is drawn in flat grey.";
}

EntryPicture renderModelPicture(const LoadedArchive& archive, const PieModel& model,
                                const ModelRenderOptions& view)
{
    EntryPicture picture;
    // kAllLevels passes; otherwise the level must index model.levels. For a model with 2 levels
    // and view.level 2, the error reads "The model has 2 levels: there is no level 3."
    if (view.level != ModelRenderOptions::kAllLevels &&
        (view.level < 0 || static_cast<std::size_t>(view.level) >= model.levels.size())) {
        const std::size_t levels = model.levels.size();
        picture.error = "The model has " + std::to_string(levels) + (levels == 1 ? " level" : " levels") +
                        ": there is no level " + std::to_string(static_cast<long long>(view.level) + 1) + ".";
        return picture;
    }
    const ModelTextures textures = findModelTextures(archive, model);
    picture.note = textures.note;
    RenderBudget budget;
    // The pixel budget follows the requested picture size, and renderModel reports through outcome
    // whether it stayed within it.
    budget.pixels = savedPictureRenderBudget(view.size);
    RenderOutcome outcome = RenderOutcome::Complete;
    picture.image = renderModel(
        model, withTeamColour(textures.page.image, textures.teamMask, playerColour(view.teamFrame)), view,
        budget, &outcome);
    // A picture with polygons missing is no picture of the model.
    if (outcome != RenderOutcome::Complete) {
        picture.image = QImage();
        picture.error = "The model's polygons would cover more than " + std::to_string(budget.pixels) +
                        " pixels, far beyond any model of the game: it is not drawn.";
    }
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
    // A map row settles its own tileset, and the note then names that choice; without a row any
    // tile page is taken.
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
    // A null page still yields a picture, drawn from heights alone.
    picture.image = mapPicture(map, mapTileSide(map, side), page.image);
    return picture;
}

EntryPicture renderEntryPicture(const LoadedArchive& archive, int row, const ModelRenderOptions& view)
{
    EntryPicture picture;
    // On a failed read, entryBytes has already written the reason into picture.error.
    const std::optional<std::string> bytes = entryBytes(archive, row, kPictureDataLimit, &picture.error);
    if (!bytes)
        return picture;
    const std::string& data = *bytes;

    // Models.
    const PieReadResult model = readPieModel(data);
    // A model is tried first, so data that parses as a model is never treated as a map.
    if (model.ok)
        return renderModelPicture(archive, model.model, view);

    // Maps.
    if (looksLikeGameMap(data)) {
        // Data that looks like a map but fails to parse reports the parse error and its offset,
        // rather than the model error.
        const GameMapResult map = readGameMap(data);
        if (!map.ok) {
            picture.error = "Row " + std::to_string(row) + " is not a readable map: " + map.error +
                            " (at offset " + std::to_string(map.errorOffset) + ").";
            return picture;
        }
        return renderMapPicture(archive, map.map, view, row);
    }

    // Data that is neither a model nor a map-like file reports why it failed as a model.
    picture.error = "Row " + std::to_string(row) + " is not a model: " + model.error + ".";
    return picture;
}

} // namespace tallowmere
