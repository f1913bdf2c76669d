/*
 * Turns an ArchiveModel's plain fields into archive bytes by replaying them into an ArchiveWriter,
 * and generates random models from a std::mt19937. randomModel draws the version, header fields,
 * required records and lists, and calls randomEntry for each entry. Every draw goes through pick,
 * so a given seed and draw order reproduce the same model.
 */
#include "tests/support/ArchiveModel.h"

namespace tallowmere::testing {

std::string ArchiveModel::build() const
{
    ArchiveWriter writer;
    // With wdg4 the writer's layout has no internal name, id or required records, which is why
    // randomModel fills those only for WDG5.
    if (wdg5)
        writer.wdg5(internalId, internalName);
    else
        writer.wdg4();
    for (const auto& [id, name] : required)
        writer.required(id, name);
    for (const ListSpec& list : lists)
        writer.list(list.nameHash, list.entries);
    return writer.build();
}

std::size_t ArchiveModel::entryCount() const
{
    std::size_t count = 0;
    // Pass-through and empty entries count as entries here too.
    for (const ListSpec& list : lists)
        count += list.entries.size();
    return count;
}

namespace {

int pick(std::mt19937& random, int below)
{
    // Uniform over 0..below-1, so below must be at least 1: pick(random, 256) gives 0..255.
    return std::uniform_int_distribution<int>(0, below - 1)(random);
}

std::string randomBytes(std::mt19937& random, std::size_t length)
{
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(pick(random, 256));
    return bytes;
}

} // namespace

EntrySpec randomEntry(std::mt19937& random)
{
    EntrySpec entry;
    // One draw in three takes the MISCDATA type hash, the same as EntrySpec's default; the rest
    // take any 32-bit value.
    entry.typeHash = pick(random, 3) == 0 ? 0x0E778391u : static_cast<std::uint32_t>(random());
    entry.nameHash = static_cast<std::uint32_t>(random());
    entry.softwareFlag = static_cast<std::uint8_t>(pick(random, 256));
    entry.texturePage = static_cast<std::uint8_t>(pick(random, 256));
    // One draw in four takes a random 16-bit value, which may itself be 0; otherwise the two bytes
    // stay 0.
    entry.unread = static_cast<std::uint16_t>(pick(random, 4) == 0 ? pick(random, 65536) : 0);
    entry.passThrough = pick(random, 8) == 0;
    // Pass-through entries keep empty data, as the writer writes none for them; others are empty
    // one time in five, otherwise 0..299 bytes.
    if (!entry.passThrough)
        entry.data =
            randomBytes(random, static_cast<std::size_t>(pick(random, 5) == 0 ? 0 : pick(random, 300)));
    return entry;
}

ArchiveModel randomModel(std::mt19937& random, int maxLists, int maxEntries)
{
    ArchiveModel model;
    model.wdg5 = pick(random, 4) != 0;
    if (model.wdg5) {
        model.internalId = static_cast<std::uint32_t>(random());
        // 0..16 bytes fits the header's 16-byte name field, and the required names below are drawn
        // the same way.
        model.internalName = randomBytes(random, static_cast<std::size_t>(pick(random, 17)));
        for (int i = pick(random, 3); i > 0; --i)
            model.required.emplace_back(static_cast<std::uint32_t>(random()),
                                        randomBytes(random, static_cast<std::size_t>(pick(random, 17))));
    }
    // pick(maxLists + 1) gives 0..maxLists lists inclusive, so an archive with no lists is
    // possible.
    for (int i = pick(random, maxLists + 1); i > 0; --i) {
        ListSpec list;
        list.nameHash = static_cast<std::uint32_t>(random());
        for (int j = pick(random, maxEntries + 1); j > 0; --j)
            list.entries.push_back(randomEntry(random));
        model.lists.push_back(std::move(list));
    }
    return model;
}

} // namespace tallowmere::testing
