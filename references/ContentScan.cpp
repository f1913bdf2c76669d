#include "references/ContentScan.h"

#include "archive/ArchiveError.h"
#include "archive/ContentKind.h"
#include "catalogue/ResourceList.h"

#include <algorithm>

namespace tallowmere {
namespace {

// Bytes read first to tell text from binary data when neither the name nor the type says which:
// enough for the test to be sure of a picture or a sound without reading the rest of it.
constexpr std::size_t kFirstRead = 1024;

// What an entry's name or type says about its data.
enum class Said
{
    Text,    // the game writes files of this kind as text
    Binary,  // pictures, sounds, compiled data: never read
    Nothing, // look at the first bytes
};

// Extensions, and types of the type catalogue, that settle the question without reading.
constexpr const char* kBinaryExtensions[] = {".pcx", ".png", ".ktx", ".ktx2", ".wav", ".ogg",
                                             ".bjo", ".map", ".gam", ".ttp",  ".jpg"};
constexpr const char* kTextExtensions[] = {".pie", ".txt", ".json", ".js",  ".slo", ".vlo", ".wrf",
                                           ".lev", ".tag", ".cfg",  ".ini", ".xml", ".csv", ".img"};
constexpr const char* kBinaryTypes[] = {"TEXPAGE", "WAV", "TERTILES"};
constexpr const char* kTextTypes[] = {"WRF",        "IMD",      "STR_RES",    "SMSG",        "JAVASCRIPT",
                                      "RESCH",      "SWEAPON",  "SSENSOR",    "SECM",        "SREPAIR",
                                      "SSTRUCT",    "SPROP",    "SBODY",      "SBRAIN",      "SCONSTR",
                                      "SPROPTYPES", "SPROPSND", "STERRTABLE", "SBPIMD",      "SWEAPMOD",
                                      "STEMPL",     "SSTRMOD",  "SFEAT",      "RESEARCHMSG", "AUDIOCFG"};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the name ends with `ending` (lower case) in any case of its letters.
bool endsWithFolded(const std::string& name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (lower(name[name.size() - ending.size() + i]) != ending[i])
            return false;
    return true;
}

template <std::size_t N>
bool endsWithAny(const std::string& name, const char* const (&endings)[N])
{
    return std::any_of(std::begin(endings), std::end(endings),
                       [&name](const char* ending) { return endsWithFolded(name, ending); });
}

template <std::size_t N>
bool isAny(const std::string& type, const char* const (&types)[N])
{
    return std::any_of(std::begin(types), std::end(types),
                       [&type](const char* known) { return type == known; });
}

Said saidByNameOrType(const Entry& entry)
{
    if (endsWithAny(entry.name, kBinaryExtensions))
        return Said::Binary;
    if (endsWithAny(entry.name, kTextExtensions))
        return Said::Text;
    // Every file of the game has one of the extensions above: a name from the catalogue with
    // another one is not a text of the game's.
    if (entry.catalogued || entry.pathNamed)
        return Said::Binary;
    if (isAny(entry.type, kBinaryTypes))
        return Said::Binary;
    if (isAny(entry.type, kTextTypes))
        return Said::Text;
    return Said::Nothing;
}

std::size_t readInto(const ByteSource& source, std::uint64_t offset, std::string& bytes, std::size_t from,
                     std::size_t length)
{
    bytes.resize(from + length);
    const std::size_t got = source.readAt(offset, bytes.data() + from, length);
    bytes.resize(from + got);
    return got;
}

// A resource list's file lines take the folder of the "directory" line above them: a mention
// that is the name of a file line, on that line, gets that directory.
void placeListedFiles(const std::string& text, std::vector<NameMention>& mentions)
{
    if (mentions.empty() || text.find("file") == std::string::npos)
        return;
    const ParsedResourceList list = parseResourceList(text);
    if (!list.ok || list.files.empty())
        return;
    std::size_t at = 0;
    int line = 1;
    std::size_t next = 0;
    for (NameMention& mention : mentions) {
        for (; at < mention.position && at < text.size(); ++at)
            line += text[at] == '\n' ? 1 : 0;
        while (next < list.files.size() && list.files[next].line < line)
            ++next;
        for (std::size_t i = next; i < list.files.size() && list.files[i].line == line; ++i) {
            const ResourceListFile& file = list.files[i];
            if (mention.directory.empty() && !file.directory.empty() &&
                (file.name == mention.fileName ||
                 (file.name.size() > mention.fileName.size() &&
                  file.name.compare(file.name.size() - mention.fileName.size(), std::string::npos,
                                    mention.fileName) == 0))) {
                mention.directory = file.directory;
                break;
            }
        }
    }
}

} // namespace

ContentScan scanContents(const Entries& entries, const ByteSource& source,
                         const std::set<std::string>& extensions, const ScanLimits& limits,
                         const std::function<bool()>& cancelled)
{
    ContentScan scan;
    const std::uint64_t archiveSize = source.size();

    // The entries to read, in the order their data lies in the file.
    struct Candidate
    {
        std::uint64_t offset;
        int row;
        Said said;
    };
    std::vector<Candidate> candidates;
    for (int row = 0; row < entries.count(); ++row) {
        const Entry& entry = entries[row];
        if (entryData(entry, archiveSize) != EntryData::InArchive || entry.size == 0 || entry.mapFile)
            continue;
        const Said said = saidByNameOrType(entry);
        if (said != Said::Binary)
            candidates.push_back({static_cast<std::uint64_t>(entry.dataOffset), row, said});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.offset < b.offset; });

    std::uint64_t indexBytes = 0;
    std::string text;
    for (const Candidate& candidate : candidates) {
        if (cancelled && cancelled())
            break;
        const Entry& entry = entries[candidate.row];
        const std::uint64_t left = limits.budget - scan.bytesRead;
        if (left == 0) {
            ++scan.unread;
            continue;
        }
        const std::uint64_t offset = candidate.offset;
        const std::uint64_t wanted = std::min<std::uint64_t>(entry.size, limits.entryLimit);
        try {
            text.clear();
            if (candidate.said == Said::Nothing) {
                // Binary data shows itself in its first kilobyte, as in the viewer.
                const auto first =
                    static_cast<std::size_t>(std::min<std::uint64_t>({wanted, kFirstRead, left}));
                scan.bytesRead += readInto(source, offset, text, 0, first);
                if (!looksLikeText(text))
                    continue;
            }
            const std::uint64_t rest =
                std::min<std::uint64_t>(wanted - text.size(), limits.budget - scan.bytesRead);
            if (rest > 0)
                scan.bytesRead +=
                    readInto(source, offset + text.size(), text, text.size(), static_cast<std::size_t>(rest));
            const std::string_view sample(text.data(), std::min(text.size(), kContentSampleSize));
            if (!looksLikeText(sample))
                continue;
        } catch (const ArchiveError& failure) {
            scan.error = failure.what();
            break;
        }
        if (text.size() < entry.size)
            ++scan.unread;
        ++scan.textEntries;
        // What is kept is bounded by the budget too, however many names the texts hold.
        std::vector<NameMention> mentions =
            findDistinctNameMentions(text, extensions, text.size() < entry.size);
        if (text.size() == entry.size)
            placeListedFiles(text, mentions);
        for (NameMention& mention : mentions) {
            const std::uint64_t cost =
                sizeof(FoundMention) + mention.fileName.size() + mention.directory.size();
            if (cost > limits.budget - indexBytes) {
                ++scan.mentionsLeftOut;
                continue;
            }
            indexBytes += cost;
            scan.mentions.push_back({candidate.row, std::move(mention)});
        }
    }
    std::stable_sort(scan.mentions.begin(), scan.mentions.end(),
                     [](const FoundMention& a, const FoundMention& b) { return a.row < b.row; });
    return scan;
}

} // namespace tallowmere
