/*
 * Decodes a map's small binary side files (terrain types, object records and game settings), each
 * from a whole file in memory into a result whose ok flag says whether value may be used. Each
 * reader checks the four-byte tag, then the header length, then that the claimed count fits the
 * remaining bytes, and only then allocates. readMapObjects takes its record layout from
 * objectNameSize and objectRecordSize, and derives the record size from the file for versions
 * these do not know.
 */
#include "formats/MapFiles.h"

#include <algorithm>

namespace tallowmere {
namespace {

constexpr std::size_t kFileHeaderSize = 12;

std::uint32_t read32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

// Keeps the field up to its first zero byte, or all of it when there is none: find gives npos,
// which min turns into the field's length.
std::string zeroEnded(std::string_view field)
{
    return std::string(field.substr(0, std::min(field.find('\0'), field.size())));
}

} // namespace

TerrainTypesResult readTerrainTypes(std::string_view bytes)
{
    TerrainTypesResult result;
    if (bytes.substr(0, 4) != "ttyp") {
        result.error = "not a terrain type file: it does not begin with \"ttyp\"";
        return result;
    }
    // The tag test comes first, so a file shorter than four bytes is reported as not a terrain
    // file rather than as cut short.
    if (bytes.size() < kFileHeaderSize) {
        result.error = "the terrain type file ends inside its header";
        return result;
    }
    result.value.version = read32(bytes, 4);
    const std::uint32_t count = read32(bytes, 8);
    // Two bytes per type, computed in 64 bits so that a count near 2^32 cannot wrap; the error
    // reports how many whole types the remaining bytes would hold.
    const std::uint64_t need = static_cast<std::uint64_t>(count) * 2;
    if (need > bytes.size() - kFileHeaderSize) {
        result.error = "the terrain type file claims " + std::to_string(count) + " types, but holds only " +
                       std::to_string((bytes.size() - kFileHeaderSize) / 2);
        return result;
    }
    result.value.types.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kFileHeaderSize + 2 * i;
        result.value.types[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                           (static_cast<unsigned char>(bytes[at + 1]) << 8));
    }
    result.trailingBytes = bytes.size() - kFileHeaderSize - static_cast<std::size_t>(need);
    result.ok = true;
    return result;
}

std::string_view objectTag(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Structure:
        return "stru";
    case ObjectKind::Feature:
        return "feat";
    case ObjectKind::Droid:
        return "dint";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::size_t objectNameSize(std::uint32_t version)
{
    return version <= 19 ? 40 : 60;
}

std::size_t objectRecordSize(ObjectKind kind, std::uint32_t version)
{
    switch (kind) {
    case ObjectKind::Structure:
        return version >= 7 && version <= 8 ? 120 : 0;
    case ObjectKind::Feature:
        if (version >= 7 && version <= 13)
            return 76;
        return version >= 14 && version <= 19 ? 84 : 0;
    case ObjectKind::Droid:
        if (version >= 7 && version <= 19)
            return 76;
        return version >= 20 && version <= 39 ? 96 : 0;
    }
    return 0;
}

MapObjectsResult readMapObjects(std::string_view bytes)
{
    MapObjectsResult result;
    MapObjects& objects = result.value;
    const std::string_view tag = bytes.substr(0, 4);
    if (tag == "stru")
        objects.kind = ObjectKind::Structure;
    else if (tag == "feat")
        objects.kind = ObjectKind::Feature;
    else if (tag == "dint")
        objects.kind = ObjectKind::Droid;
    else {
        result.error = "not an object file: it does not begin with \"stru\", \"feat\" or \"dint\"";
        return result;
    }
    if (bytes.size() < kFileHeaderSize) {
        result.error = "the object file ends inside its header";
        return result;
    }
    objects.version = read32(bytes, 4);
    const std::uint32_t count = read32(bytes, 8);
    const std::size_t available = bytes.size() - kFileHeaderSize;
    const std::size_t nameSize = objectNameSize(objects.version);
    // The part every record shares, a name and six 32-bit numbers, is 64 bytes up to version 19
    // and 84 from version 20; whatever a record holds past it goes to rest.
    const std::size_t leastRecord = nameSize + 6 * 4;
    std::size_t recordSize = objectRecordSize(objects.kind, objects.version);
    if (recordSize == 0) {
        // A version the game does not read as it is: every record is as long as the others.
        if (count == 0)
            recordSize = leastRecord;
        else if (available % count != 0) {
            result.error = "the object file's " + std::to_string(available) + " bytes of records are not " +
                           std::to_string(count) + " records of one size (version " +
                           std::to_string(objects.version) + ")";
            return result;
        } else
            recordSize = available / count;
    }
    // A derived size can fall below the shared part, and then the fixed fields would run past the
    // record.
    if (recordSize < leastRecord) {
        result.error = "the object file's records of " + std::to_string(recordSize) +
                       " bytes are too short for version " + std::to_string(objects.version);
        return result;
    }
    // Only a known size can fail here, since a derived one multiplied by the count gives back
    // exactly the available bytes.
    if (static_cast<std::uint64_t>(count) * recordSize > available) {
        result.error = "the object file claims " + std::to_string(count) + " records of " +
                       std::to_string(recordSize) + " bytes, but holds only " + std::to_string(available) +
                       " bytes of them";
        return result;
    }
    objects.recordSize = recordSize;
    objects.objects.resize(count);
    std::size_t at = kFileHeaderSize;
    for (MapObject& object : objects.objects) {
        object.name = zeroEnded(bytes.substr(at, nameSize));
        const std::size_t numbers = at + nameSize;
        object.id = read32(bytes, numbers);
        object.x = read32(bytes, numbers + 4);
        object.y = read32(bytes, numbers + 8);
        object.z = read32(bytes, numbers + 12);
        object.direction = read32(bytes, numbers + 16);
        object.player = read32(bytes, numbers + 20);
        // Example: a version 20 droid record is 96 bytes, so rest holds its last 96 - 84 = 12
        // bytes, and a version 7 structure keeps 120 - 64 = 56.
        object.rest = std::string(bytes.substr(numbers + 24, recordSize - leastRecord));
        at += recordSize;
    }
    // This is zero for a derived record size with a nonzero count; with a count of 0, every byte
    // after the header is trailing.
    result.trailingBytes = bytes.size() - at;
    result.ok = true;
    return result;
}

GameSettingsResult readGameSettings(std::string_view bytes)
{
    GameSettingsResult result;
    if (bytes.substr(0, 4) != "game") {
        result.error = "not a game settings file: it does not begin with \"game\"";
        return result;
    }
    // Bytes beyond the 52 are ignored, and the version is stored without being checked.
    if (bytes.size() < kGameSettingsSize) {
        result.error = "the game settings file holds " + std::to_string(bytes.size()) + " of " +
                       std::to_string(kGameSettingsSize) + " bytes";
        return result;
    }
    GameSettings& settings = result.value;
    settings.version = read32(bytes, 4);
    settings.gameTime = read32(bytes, 8);
    settings.gameType = read32(bytes, 12);
    settings.scrollMinX = read32(bytes, 16);
    settings.scrollMinY = read32(bytes, 20);
    settings.scrollMaxX = read32(bytes, 24);
    settings.scrollMaxY = read32(bytes, 28);
    // The name field spans offsets 32 to 51, the last bytes the size check guarantees.
    settings.levelName = zeroEnded(bytes.substr(32, 20));
    result.ok = true;
    return result;
}

} // namespace tallowmere
