#include "references/NameMentions.h"

#include "gamehash/GameHash.h"

#include <array>
#include <unordered_set>

namespace tallowmere {
namespace {

// File extensions the game's data names its files with.
constexpr const char* kGameExtensions[] = {"pie", "pcx", "png", "wav", "ogg", "txt", "json", "js", "slo",
                                           "vlo", "wrf", "lev", "gam", "map", "bjo", "ttp",  "tag"};

// Longer extensions than this are not looked up: no file of the game has one.
constexpr std::size_t kMaxExtension = 8;

const std::array<bool, 256>& wordBytes()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> bytes{};
        for (int c = '0'; c <= '9'; ++c)
            bytes[static_cast<std::size_t>(c)] = true;
        for (int c = 'a'; c <= 'z'; ++c) {
            bytes[static_cast<std::size_t>(c)] = true;
            bytes[static_cast<std::size_t>(c - 'a' + 'A')] = true;
        }
        for (const char c : {'_', '-', '.', '/', '\\'})
            bytes[static_cast<unsigned char>(c)] = true;
        return bytes;
    }();
    return table;
}

bool separator(char c)
{
    return c == '/' || c == '\\';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "data/base/texpages" -> "data\base\texpages"; empty when the path could leave the folder it is
// extracted into or names a drive.
std::string relativeDirectory(std::string_view path)
{
    std::string directory;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !separator(path[end]))
            ++end;
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) {
            if (start == 0)
                return {}; // a leading separator: an absolute path
        } else if (part == "..") {
            return {};
        } else if (part != ".") {
            if (!directory.empty())
                directory += '\\';
            directory.append(part);
        }
        start = end + 1;
    }
    return directory;
}

} // namespace

std::set<std::string> fileNameExtensions(const TypeCatalogue& types)
{
    std::set<std::string> extensions(std::begin(kGameExtensions), std::end(kGameExtensions));
    for (int row = 0; row < types.rowCount(); ++row) {
        std::string extension = types.cell(row, 2);
        if (extension.empty() || extension.size() > kMaxExtension)
            continue;
        for (char& c : extension)
            c = lower(c);
        extensions.insert(extension);
    }
    return extensions;
}

namespace {

// Calls `found(start, word)` for every word of `text` that reads as a file name with one of
// `extensions`, `start` being its offset in the text.
template <typename Found>
void forEachNameWord(std::string_view text, const std::set<std::string>& extensions, bool cutAtEnd,
                     Found&& found)
{
    const std::array<bool, 256>& isWord = wordBytes();
    std::size_t i = 0;
    const std::size_t size = text.size();
    std::string extension;
    while (i < size) {
        if (!isWord[static_cast<unsigned char>(text[i])]) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < size && isWord[static_cast<unsigned char>(text[i])])
            ++i;
        if (cutAtEnd && i == size)
            break;
        std::string_view word = text.substr(start, i - start);
        // A full stop after a name ends a sentence, not the name.
        while (!word.empty() && word.back() == '.')
            word.remove_suffix(1);
        const std::size_t dot = word.rfind('.');
        if (dot == std::string_view::npos || word.size() - dot - 1 > kMaxExtension || dot + 1 == word.size())
            continue;
        extension.assign(word.substr(dot + 1));
        bool plain = true;
        for (char& c : extension) {
            plain = plain && !separator(c);
            c = lower(c);
        }
        if (!plain || extensions.count(extension) == 0)
            continue;
        // ".pie" alone names nothing.
        const std::size_t lastSeparator = word.find_last_of("/\\");
        const std::size_t nameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
        if (word.size() - nameStart <= extension.size() + 1)
            continue;
        found(start, word);
    }
}

NameMention mentionOf(std::size_t start, std::string_view word)
{
    NameMention mention;
    mention.position = start;
    const std::size_t lastSeparator = word.find_last_of("/\\");
    if (lastSeparator == std::string_view::npos) {
        mention.fileName = std::string(word);
    } else {
        mention.fileName = std::string(word.substr(lastSeparator + 1));
        mention.directory = relativeDirectory(word.substr(0, lastSeparator));
    }
    mention.hash = fileNameHash(mention.fileName);
    return mention;
}

} // namespace

std::vector<NameMention> findNameMentions(std::string_view text, const std::set<std::string>& extensions,
                                          bool cutAtEnd)
{
    std::vector<NameMention> mentions;
    forEachNameWord(text, extensions, cutAtEnd, [&](std::size_t start, std::string_view word) {
        mentions.push_back(mentionOf(start, word));
    });
    return mentions;
}

std::vector<NameMention> findDistinctNameMentions(std::string_view text,
                                                  const std::set<std::string>& extensions, bool cutAtEnd)
{
    std::vector<NameMention> mentions;
    // Words are compared as written: a text repeating one name costs one mention, however often.
    std::unordered_set<std::string_view> seen;
    forEachNameWord(text, extensions, cutAtEnd, [&](std::size_t start, std::string_view word) {
        if (seen.insert(word).second)
            mentions.push_back(mentionOf(start, word));
    });
    return mentions;
}

} // namespace tallowmere
