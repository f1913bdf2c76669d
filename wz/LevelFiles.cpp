/*
 * Writes the two files that make an exported map a skirmish level: the binary ".gam" settings
 * record and the ".xplayers.lev" text that names the level and points at that ".gam".
 */
#include "wz/LevelFiles.h"

#include "formats/TextParts.h"

namespace tallowmere {
namespace {

constexpr std::uint32_t kGameSettingsVersion = 8;
constexpr std::size_t kLevelNameSize = 20;
constexpr int kSkirmishLevel = 14;

} // namespace

std::string writeGameSettings(const GameSettings& settings)
{
    std::string out = "game";
    append32(out, kGameSettingsVersion);
    append32(out, 0);
    append32(out, 0);
    append32(out, settings.scrollMinX);
    append32(out, settings.scrollMinY);
    append32(out, settings.scrollMaxX);
    append32(out, settings.scrollMaxY);
    // Cutting to 19 bytes and padding to 20 always leaves a terminating zero: "rush" is written as
    // its 4 bytes and 16 zeros.
    std::string name = settings.levelName.substr(0, kLevelNameSize - 1);
    name.resize(kLevelNameSize, '\0');
    out += name;
    return out;
}

std::string writeLevelFile(const std::string& level, int players, Tileset tileset, const std::string& folder)
{
    return "level   " + level + "\nplayers " + std::to_string(players) + "\ntype    " +
           std::to_string(kSkirmishLevel) + "\ndataset " + tilesetDataset(tileset) +
           "\ngame    \"multiplay/maps/" + folder + ".gam\"\n";
}

} // namespace tallowmere
