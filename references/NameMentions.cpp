#include "references/NameMentions.h"

#include "gamehash/GameHash.h"

#include <array>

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

std::vector<NameMention> findNameMentions(std::string_view text, const std::set<std::string>& extensions,
                                          bool cutAtEnd)
{
    const std::array<bool, 256>& isWord = wordBytes();
    std::vector<NameMention> mentions;
    std::size_t i = 0;
    const std::size_t size = text.size();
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
        std::string extension(word.substr(dot + 1));
        bool plain = true;
        for (char& c : extension) {
            plain = plain && !separator(c);
            c = lower(c);
        }
        if (!plain || extensions.count(extension) == 0)
            continue;
        std::size_t lastSeparator = word.size();
        for (std::size_t k = word.size(); k-- > 0;) {
            if (separator(word[k])) {
                lastSeparator = k;
                break;
            }
        }
        NameMention mention;
        mention.position = start;
        if (lastSeparator == word.size()) {
            mention.fileName = std::string(word);
        } else {
            mention.fileName = std::string(word.substr(lastSeparator + 1));
            mention.directory = relativeDirectory(word.substr(0, lastSeparator));
        }
        // ".pie" alone names nothing.
        if (mention.fileName.size() <= extension.size() + 1)
            continue;
        mention.hash = fileNameHash(mention.fileName);
        mentions.push_back(std::move(mention));
    }
    return mentions;
}

} // namespace tallowmere
