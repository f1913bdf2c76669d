/*
 * Turns one archive row into a map picture by checking, in order, that the row exists, that its
 * data reads whole within the map size limit, that it begins as a map and that it parses. The
 * first check that fails sets `error` and ends the call, and only a map that parses is drawn.
 */
#include "render/MapEntryPicture.h"

#include "archive/ArchiveLoader.h"
#include "archive/EntryLookup.h"
#include "formats/GameMap.h"
#include "render/MapTilePage.h"

namespace tallowmere {
namespace {

// The largest map file: the largest map the reader takes, with room for its gateways.
constexpr std::uint64_t kMostMapBytes = 16 + 3ull * kMostMapSide * kMostMapSide + 1024 * 1024;

} // namespace

MapEntryPicture mapEntryPicture(const LoadedArchive& archive, int row, int pictureSide)
{
    MapEntryPicture result;
    // Rows that are negative or past the end are refused before anything is read.
    if (row < 0 || row >= archive.entries.count()) {
        result.error = "there is no row " + std::to_string(row);
        return result;
    }
    const std::optional<std::string> bytes = entryBytes(archive, row, kMostMapBytes);
    if (!bytes) {
        result.error = "the entry's data could not be read whole";
        return result;
    }
    result.isMap = looksLikeGameMap(*bytes);
    if (!result.isMap) {
        result.error = "the entry is not a map";
        return result;
    }
    const GameMapResult read = readGameMap(*bytes);
    if (!read.ok) {
        result.error =
            "the map could not be read at offset " + std::to_string(read.errorOffset) + ": " + read.error;
        return result;
    }
    // mapTileSide keeps the tile side between 1 and 16 pixels. When the archive holds no tileset
    // page, the null image draws every tile grey by height.
    result.picture = mapPicture(read.map, mapTileSide(read.map, pictureSide), findMapTilePage(archive).image);
    return result;
}

} // namespace tallowmere
