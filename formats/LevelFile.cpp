/*
 * Reads a plain-text level file with a cursor. nextLine splits the text on newlines and nextWord
 * takes blank-separated words from a line. parseLevelFile appends an entry at each level or
 * campaign line and fills the latest entry from the lines that follow, while beginsWithLevel uses
 * the same helpers to test whether a text is a level file.
 */
#include "formats/LevelFile.h"

#include "formats/TextParts.h"

#include <cstdlib>

namespace tallowmere {
namespace {

// The next line of `text` from `at`, which moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at)
{
    // A last line with no newline runs to the end of the text, leaving at equal to text.size(),
    // which ends the callers' loops; a carriage return left on a line counts as a blank in
    // nextWord.
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    return line;
}

// The next word of `line` from `at` (blanks and tabs separate words).
std::string_view nextWord(std::string_view line, std::size_t& at)
{
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) {
        at = line.size();
        return {};
    }
    const std::size_t end = line.find_first_of(" \t\r", start);
    at = end == std::string_view::npos ? line.size() : end;
    return line.substr(start, at - start);
}

// A small count: a number of at most 9 digits, else 0.
int smallNumber(std::string_view word)
{
    // Nine digits keep the value below 1,000,000,000, within the range of int, so atoi cannot
    // overflow; a sign, a letter or a tenth digit gives 0.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return std::atoi(std::string(word).c_str());
}

} // namespace

std::vector<LevelFileEntry> parseLevelFile(std::string_view text)
{
    std::vector<LevelFileEntry> levels;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view line = nextLine(text, at);
        std::size_t in = 0;
        const std::string key = lower(nextWord(line, in));
        // Only the line's second word is kept as the value, and a later line with the same key
        // overwrites the earlier one.
        std::string value(nextWord(line, in));
        if (key == "level" || key == "campaign") {
            levels.emplace_back();
            levels.back().name = value;
            continue;
        }
        if (levels.empty())
            continue;
        LevelFileEntry& level = levels.back();
        if (key == "players")
            level.players = smallNumber(value);
        else if (key == "type")
            level.type = smallNumber(value);
        else if (key == "dataset")
            level.dataset = value;
        else if (key == "game") {
            // Strips a leading quote and everything from the next quote onward: "maps/a.gam" in
            // quotes gives maps/a.gam; with no closing quote, everything after the opening one is
            // kept.
            if (value.size() >= 2 && value.front() == '"') {
                const std::size_t close = value.find('"', 1);
                value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            }
            level.game = value;
            level.gameFile = lower(lastPart(value));
        }
    }
    return levels;
}

bool beginsWithLevel(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view line = nextLine(text, at);
        std::size_t in = 0;
        const std::string_view key = nextWord(line, in);
        // The first line that is neither blank nor begins with // decides the answer; empty text
        // gives false.
        if (key.empty() || key.substr(0, 2) == "//")
            continue;
        const std::string word = lower(key);
        return word == "level" || word == "campaign";
    }
    return false;
}

} // namespace tallowmere
