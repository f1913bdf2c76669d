// Reads the fuzzer's bytes as a map file, as the files that go with a map (object files, terrain
// types, game settings) and as stats. A map read succeeds only with every tile and gateway the
// sizes claim inside the bytes; an error names an offset inside them. An object file read holds
// exactly the records its count claims, inside the bytes.

#include "formats/GameMap.h"
#include "formats/MapFiles.h"
#include "formats/StatsTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tallowmere::GameMapResult read = tallowmere::readGameMap(bytes);
    if (read.ok) {
        const tallowmere::GameMap& map = read.map;
        const std::uint64_t tileSize = map.version >= tallowmere::kWideHeightMapVersion ? 4 : 3;
        const std::uint64_t needed = 16 + tileSize * map.width * map.height +
                                     (map.gateways.empty() ? 0 : 8 + 4ull * map.gateways.size());
        if (map.width == 0 || map.height == 0 || map.tiles.size() != std::size_t{map.width} * map.height ||
            map.tiles.size() > tallowmere::kMostMapTiles || map.version < tallowmere::kOldestMapVersion ||
            map.version > tallowmere::kWideHeightMapVersion || needed > size || !read.error.empty())
            __builtin_trap();
        (void)map.at(map.width - 1, map.height - 1);
    } else if (read.errorOffset > size || read.error.empty() || !read.map.tiles.empty()) {
        __builtin_trap();
    }

    const tallowmere::MapObjectsResult objects = tallowmere::readMapObjects(bytes);
    if (objects.ok) {
        const tallowmere::MapObjects& value = objects.value;
        if (value.recordSize * value.objects.size() + 12 + objects.trailingBytes != size)
            __builtin_trap();
    } else if (objects.error.empty()) {
        __builtin_trap();
    }
    const tallowmere::TerrainTypesResult terrain = tallowmere::readTerrainTypes(bytes);
    if (terrain.ok && 12 + 2 * terrain.value.types.size() + terrain.trailingBytes != size)
        __builtin_trap();
    const tallowmere::GameSettingsResult settings = tallowmere::readGameSettings(bytes);
    if (settings.ok && (size < tallowmere::kGameSettingsSize || settings.value.levelName.size() > 20))
        __builtin_trap();

    const tallowmere::StatsTableResult stats =
        tallowmere::readStatsTable(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (stats.ok) {
        if (stats.table.columns.size() > tallowmere::kMostStatsColumns ||
            stats.table.rows.size() * static_cast<std::size_t>(stats.table.columns.size()) >
                tallowmere::kMostStatsCells)
            __builtin_trap();
        for (const std::vector<tallowmere::StatsCell>& row : stats.table.rows) {
            for (const tallowmere::StatsCell& cell : row)
                if (cell.column < 0 || cell.column >= stats.table.columns.size())
                    __builtin_trap();
        }
    } else if (stats.error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
