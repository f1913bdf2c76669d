#include "references/ContentScan.h"

#include "archive/ArchiveError.h"
#include "archive/ContentKind.h"
#include "catalogue/ResourceList.h"

#include <algorithm>

namespace tallowmere {
namespace {

// Bytes read first to tell text from binary data: enough for the test to be sure of a picture
// or a sound without reading the rest of it. Pictures and sounds are most of a game archive, so
// this is most of what a scan costs besides the texts themselves.
constexpr std::size_t kFirstRead = 1024;

// Names that say an entry is not text, whatever its bytes.
constexpr const char* kBinaryExtensions[] = {".pcx", ".png", ".ktx", ".ktx2", ".wav",
                                             ".ogg", ".bjo", ".map", ".gam",  ".ttp"};

bool binaryByName(const std::string& name)
{
    for (const char* extension : kBinaryExtensions) {
        const std::string_view ending(extension);
        if (name.size() < ending.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < ending.size(); ++i) {
            char c = name[name.size() - ending.size() + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == ending[i];
        }
        if (same)
            return true;
    }
    return false;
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
    std::string text;
    for (int row = 0; row < entries.count(); ++row) {
        if (cancelled && cancelled())
            break;
        const Entry& entry = entries[row];
        if (entryData(entry, archiveSize) != EntryData::InArchive || entry.size == 0 || entry.mapFile ||
            binaryByName(entry.name))
            continue;
        const std::uint64_t left = limits.budget - scan.bytesRead;
        if (left == 0) {
            ++scan.unread;
            continue;
        }
        const auto offset = static_cast<std::uint64_t>(entry.dataOffset);
        const std::uint64_t wanted = std::min<std::uint64_t>(entry.size, limits.entryLimit);
        try {
            text.clear();
            // Whether it is text is decided on the same first bytes as in the viewer; binary data
            // shows itself in its first kilobyte.
            const auto first = static_cast<std::size_t>(std::min<std::uint64_t>({wanted, kFirstRead, left}));
            scan.bytesRead += readInto(source, offset, text, 0, first);
            if (!looksLikeText(text))
                continue;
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
        std::vector<NameMention> mentions = findNameMentions(text, extensions, text.size() < entry.size);
        if (text.size() == entry.size)
            placeListedFiles(text, mentions);
        for (NameMention& mention : mentions)
            scan.mentions.push_back({row, std::move(mention)});
    }
    return scan;
}

} // namespace tallowmere
