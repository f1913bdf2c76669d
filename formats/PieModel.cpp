/*
 * Reads a .pie model's text into a PieModel, one line at a time, and adds two small helpers that
 * look at a read model. PieReader moves through the bytes with nextLine, which skips blank and "#"
 * lines and leaves the line's words in m_words. read then acts on each line's first word and pulls
 * the data lines that a keyword announces through dataLine, point and polygon. Any problem throws
 * a Failure carrying the line number. readPieModel catches it and turns it into the result's
 * message. m_pending lets a line that skipNumberLines has already read be handled on read's next
 * turn instead of being lost.
 */
#include "formats/PieModel.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace tallowmere {
namespace {

bool isBlank(char c)
{
    // Newlines are absent because lines are cut at '\n' first, and a trailing '\r' of a "\r\n"
    // line end counts as blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// One word of a line and where it lies in it, so that a name with spaces can be cut out whole.
struct Word
{
    std::string_view text;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Each run of non-blank characters becomes one Word holding its offsets in the line. For example,
// "TEXTURE 0 a b.png" gives words beginning at 0, 8, 10 and 12.
std::vector<Word> splitWords(std::string_view line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t begin = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        // Trailing blanks would otherwise add an empty word at the end.
        if (i > begin)
            words.push_back({line.substr(begin, i - begin), begin, i});
    }
    return words;
}

// std::from_chars takes neither a leading '+' nor a "0x" prefix, so both are cut off first. The
// whole text must be used: "12a" fails because ptr stops at 'a', and a value out of long long's
// range fails through ec.
std::optional<long long> toInteger(std::string_view text, int base = 10)
{
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Works like toInteger, and also refuses "inf" and "nan", which from_chars would accept, so every
// number read is finite.
std::optional<float> toNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Failure
{
    int line;
    std::string message;
};

// A reader is used once: read moves m_model out when it returns.
class PieReader
{
public:
    explicit PieReader(std::string_view bytes) : m_bytes(bytes) {}

    PieModel read();

private:
    // Returns true only with a line whose first word does not start with '#'. At the end of the
    // bytes it clears m_words, so callers can test m_words.empty() to tell the end from a wrong
    // line.
    bool nextLine();
    [[noreturn]] void fail(const std::string& message) const { throw Failure{m_lineNumber, message}; }
    // The count after a keyword: "POINTS 13".
    std::size_t count(std::size_t limit);
    // The next data line of a block of `total` announced by the keyword on line `keywordLine`.
    void dataLine(const char* keyword, std::size_t index, std::size_t total, int keywordLine);
    float number(std::size_t word);
    // A texture coordinate or frame size, in pages, after `scale`; within kMaxPageCoordinate.
    float pageNumber(std::size_t word, float scale);
    PiePoint point();
    PiePolygon polygon(std::size_t pointCount);
    void skipNumberLines();
    bool startsWithNumber() const;
    bool startsWithHex() const;
    PieLevel& currentLevel(const char* keyword);

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    int m_lineNumber = 0;
    std::string_view m_line;
    std::vector<Word> m_words;
    bool m_pending = false; // the current line is read but not yet handled
    PieModel m_model;
};

bool PieReader::nextLine()
{
    // Blank lines and comments are skipped wherever they appear.
    while (m_pos < m_bytes.size()) {
        const std::size_t newline = m_bytes.find('\n', m_pos);
        const std::size_t end = newline == std::string_view::npos ? m_bytes.size() : newline;
        m_line = m_bytes.substr(m_pos, end - m_pos);
        m_pos = newline == std::string_view::npos ? m_bytes.size() : newline + 1;
        ++m_lineNumber;
        m_words = splitWords(m_line);
        if (!m_words.empty() && m_words.front().text.front() != '#') // "#": a comment
            return true;
    }
    m_words.clear();
    return false;
}

// Expects m_words to be non-empty, as after nextLine returned true. Only the first character is
// tested, so "-x" also counts as a number line.
bool PieReader::startsWithNumber() const
{
    const char c = m_words.front().text.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// A polygon line starts with its flags in hex, which may begin with a letter ("a00").
bool PieReader::startsWithHex() const
{
    for (const char c : m_words.front().text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// read passes the bytes still unread as `limit`. Each data line takes at least one byte, so a
// larger count could never be met, and nothing is reserved on the strength of a count alone. For
// example, "POINTS 13" with 10 bytes left fails here.
std::size_t PieReader::count(std::size_t limit)
{
    if (m_words.size() < 2)
        fail(std::string(m_words[0].text) + " needs a count");
    const std::optional<long long> value = toInteger(m_words[1].text);
    if (!value || *value < 0)
        fail("bad count \"" + std::string(m_words[1].text) + "\"");
    if (static_cast<unsigned long long>(*value) > limit)
        fail("count " + std::string(m_words[1].text) + " is more than the file's lines");
    return static_cast<std::size_t>(*value);
}

// A polygon's first word may be hex such as "a00", so POLYGONS also accepts startsWithHex. The
// failure names the keyword's line and how many data lines were found, e.g. "POINTS 3 is followed
// by 2 lines" when the third line is not numeric.
void PieReader::dataLine(const char* keyword, std::size_t index, std::size_t total, int keywordLine)
{
    const bool hexFirst = std::string_view(keyword) == "POLYGONS";
    if (!nextLine() || !(hexFirst ? startsWithHex() || startsWithNumber() : startsWithNumber())) {
        if (!m_words.empty())
            m_pending = true;
        throw Failure{keywordLine, std::string(keyword) + " " + std::to_string(total) + " is followed by " +
                                       std::to_string(index) + " line" + (index == 1 ? "" : "s")};
    }
}

// The caller must pass a word index below m_words.size().
float PieReader::number(std::size_t word)
{
    const std::optional<float> value = toNumber(m_words[word].text);
    if (!value)
        fail("\"" + std::string(m_words[word].text) + "\" is not a number");
    return *value;
}

float PieReader::pageNumber(std::size_t word, float scale)
{
    const float value = number(word) * scale;
    // The page repeats, but no model goes round it more than a few times: larger values would
    // only lose the precision that picks a texel.
    if (!(std::fabs(value) <= kMaxPageCoordinate))
        fail("texture coordinate \"" + std::string(m_words[word].text) + "\" is out of range");
    return value;
}

PiePoint PieReader::point()
{
    // Used for both points and connectors: exactly three numbers.
    if (m_words.size() != 3)
        fail("a point needs 3 numbers, not " + std::to_string(m_words.size()));
    return {number(0), number(1), number(2)};
}

// The word count must match the flags exactly. A textured triangle, "200 3 0 1 2 0 0 1 0 0 1",
// needs 2 + 3 + 2·3 = 11 words. An animated, textured quad needs 2 + 4 + 4 + 8 = 18.
PiePolygon PieReader::polygon(std::size_t pointCount)
{
    PiePolygon made;
    const std::optional<long long> flags = toInteger(m_words[0].text, 16);
    if (!flags || *flags < 0 || *flags > 0xFFFFFFFFll)
        fail("bad polygon flags \"" + std::string(m_words[0].text) + "\"");
    made.flags = static_cast<std::uint32_t>(*flags);
    if (m_words.size() < 2)
        fail("a polygon needs a point count");
    const std::optional<long long> corners = toInteger(m_words[1].text);
    // Capping the corner count by the word count keeps `expected` small before it is computed.
    if (!corners || *corners < 3 || *corners > static_cast<long long>(m_words.size()))
        fail("bad polygon point count \"" + std::string(m_words[1].text) + "\"");
    const auto n = static_cast<std::size_t>(*corners);
    const bool animated = (made.flags & PiePolygon::kAnimated) != 0;
    const bool textured = (made.flags & PiePolygon::kTextured) != 0;
    const std::size_t expected = 2 + n + (animated ? 4 : 0) + (textured ? 2 * n : 0);
    if (m_words.size() != expected)
        fail("a polygon of " + std::to_string(n) + " points with flags " + std::string(m_words[0].text) +
             " has " + std::to_string(expected) + " numbers, not " + std::to_string(m_words.size()));
    std::size_t w = 2;
    for (std::size_t i = 0; i < n; ++i, ++w) {
        const std::optional<long long> index = toInteger(m_words[w].text);
        if (!index)
            fail("bad point index \"" + std::string(m_words[w].text) + "\"");
        // Indices are checked against the points this level has read so far, so a level's POINTS
        // must come before its POLYGONS.
        if (*index < 0 || static_cast<unsigned long long>(*index) >= pointCount)
            fail("point index " + std::string(m_words[w].text) + " is out of range (" +
                 std::to_string(pointCount) + " points)");
        made.indices.push_back(static_cast<int>(*index));
    }
    // Version 2 counts texture coordinates in 256ths of the page.
    const float scale = m_model.version == 2 ? 1.0f / 256.0f : 1.0f;
    if (animated) {
        const std::optional<long long> frames = toInteger(m_words[w].text);
        if (!frames || *frames < 1 || *frames > 1024)
            fail("bad animation frame count \"" + std::string(m_words[w].text) + "\"");
        made.frames = static_cast<int>(*frames);
        // The rate must be a number, but its value is not kept.
        number(w + 1); // the playback rate: a viewer shows one frame at a time
        made.frameWidth = pageNumber(w + 2, scale);
        made.frameHeight = pageNumber(w + 3, scale);
        if (made.frameWidth < 0 || made.frameHeight < 0)
            fail("a negative animation frame size");
        w += 4;
    }
    if (textured) {
        for (std::size_t i = 0; i < n; ++i, w += 2)
            made.texCoords.push_back({pageNumber(w, scale), pageNumber(w + 1, scale)});
    }
    return made;
}

// Consumes the number lines after a skipped keyword. The first other line is left pending so that
// read handles it. At the end of the file nothing is pending.
void PieReader::skipNumberLines()
{
    while (nextLine()) {
        if (!startsWithNumber()) {
            m_pending = true;
            return;
        }
    }
}

PieLevel& PieReader::currentLevel(const char* keyword)
{
    // `keyword` is only used in the message.
    if (m_model.levels.empty())
        fail(std::string(keyword) + " comes before LEVEL");
    return m_model.levels.back();
}

PieModel PieReader::read()
{
    // Once the first content line is checked, the remaining keywords may come in any order,
    // limited only by the LEVEL and currentLevel checks.
    if (!nextLine())
        throw Failure{0, "the file is empty"};
    if (m_words.size() != 2 || (m_words[0].text != "PIE" && m_words[0].text != "IMD"))
        fail("not a model: the first line is not \"PIE\" and a version");
    const std::optional<long long> version = toInteger(m_words[1].text);
    if (!version || *version < 2 || *version > 4)
        fail("version " + std::string(m_words[1].text) + " is not 2, 3 or 4");
    m_model.version = static_cast<int>(*version);

    // No count may exceed the lines left in the file, so nothing is allocated for a count alone.
    const auto linesLeft = [this] { return m_bytes.size() - m_pos; };
    std::optional<std::size_t> levelCount;
    int levelsLine = 0;
    bool haveTexture = false;
    static const std::set<std::string_view> skipped = {"NORMALMAP",  "SPECULARMAP",  "TCMASK",
                                                       "EVENT",      "INTERPOLATE",  "MATERIALS",
                                                       "ANIMOBJECT", "SHADOWPOINTS", "SHADOWPOLYGONS"};
    // A pending line is handled before a new one is read.
    while (m_pending || nextLine()) {
        m_pending = false;
        const std::string_view keyword = m_words[0].text;
        if (keyword == "TYPE") {
            if (m_words.size() != 2)
                fail("TYPE needs one hex number");
            const std::optional<long long> type = toInteger(m_words[1].text, 16);
            if (!type || *type < 0 || *type > 0xFFFFFFFFll)
                fail("bad TYPE \"" + std::string(m_words[1].text) + "\"");
            m_model.type = static_cast<std::uint32_t>(*type);
        } else if (keyword == "TEXTURE") {
            if (m_words.size() < 3)
                fail("TEXTURE needs a number and a name");
            // In versions 2 and 3, the last two words are taken as width and height only if both
            // are integers in 0..65536; otherwise they stay part of the name. Word 1 is not
            // checked.
            std::size_t last = m_words.size() - 1;
            if (m_model.version < 4 && m_words.size() >= 5) {
                const std::optional<long long> width = toInteger(m_words[last - 1].text);
                const std::optional<long long> height = toInteger(m_words[last].text);
                if (width && height && *width >= 0 && *height >= 0 && *width <= 65536 && *height <= 65536) {
                    m_model.textureWidth = static_cast<int>(*width);
                    m_model.textureHeight = static_cast<int>(*height);
                    last -= 2;
                }
            }
            // The name is cut from the line itself, so inner spaces survive. For example, "TEXTURE
            // 0 page 2.png 256 256" gives "page 2.png" and 256 by 256. A later TEXTURE line
            // replaces an earlier one.
            m_model.texture =
                std::string(m_line.substr(m_words[2].begin, m_words[last].end - m_words[2].begin));
            haveTexture = true;
        } else if (keyword == "LEVELS") {
            // A later LEVELS line replaces the count.
            levelCount = count(std::numeric_limits<std::size_t>::max()); // nothing is allocated for it
            levelsLine = m_lineNumber;
        } else if (keyword == "LEVEL") {
            if (!levelCount)
                fail("LEVEL comes before LEVELS");
            const std::optional<long long> number =
                m_words.size() == 2 ? toInteger(m_words[1].text) : std::nullopt;
            // Levels must be numbered 1, 2, 3 … in order and may not exceed the LEVELS count.
            if (!number || *number != static_cast<long long>(m_model.levels.size()) + 1)
                fail("expected LEVEL " + std::to_string(m_model.levels.size() + 1));
            if (m_model.levels.size() >= *levelCount)
                fail("more levels than LEVELS " + std::to_string(*levelCount));
            m_model.levels.emplace_back();
        } else if (keyword == "POINTS") {
            // A second POINTS block in the same level appends to the first.
            PieLevel& level = currentLevel("POINTS");
            const int at = m_lineNumber;
            const std::size_t n = count(linesLeft());
            for (std::size_t i = 0; i < n; ++i) {
                dataLine("POINTS", i, n, at);
                level.points.push_back(point());
            }
        } else if (keyword == "NORMALS") {
            // Normal lines are only checked to start with a number; their values are dropped.
            currentLevel("NORMALS");
            const int at = m_lineNumber;
            const std::size_t n = count(linesLeft());
            for (std::size_t i = 0; i < n; ++i)
                dataLine("NORMALS", i, n, at);
        } else if (keyword == "POLYGONS") {
            PieLevel& level = currentLevel("POLYGONS");
            const int at = m_lineNumber;
            const std::size_t n = count(linesLeft());
            for (std::size_t i = 0; i < n; ++i) {
                dataLine("POLYGONS", i, n, at);
                level.polygons.push_back(polygon(level.points.size()));
            }
        } else if (keyword == "CONNECTORS") {
            PieLevel& level = currentLevel("CONNECTORS");
            const int at = m_lineNumber;
            const std::size_t n = count(linesLeft());
            for (std::size_t i = 0; i < n; ++i) {
                dataLine("CONNECTORS", i, n, at);
                level.connectors.push_back(point());
            }
        } else if (skipped.count(keyword)) {
            skipNumberLines();
        } else if (startsWithNumber()) {
            // For example, a fourth number line after "POINTS 3".
            fail("a line of numbers that no keyword announced");
        } else {
            fail("unknown keyword \"" + std::string(keyword) + "\"");
        }
    }
    if (!haveTexture)
        throw Failure{0, "no TEXTURE line"};
    if (!levelCount)
        throw Failure{0, "no LEVELS line"};
    if (m_model.levels.size() != *levelCount)
        throw Failure{levelsLine, "LEVELS " + std::to_string(*levelCount) + " but " +
                                      std::to_string(m_model.levels.size()) + " LEVEL blocks"};
    return std::move(m_model);
}

} // namespace

// Only Failure is caught; any other exception passes to the caller. The message gets a "line N: "
// prefix when N is above 0.
PieReadResult readPieModel(std::string_view bytes)
{
    PieReadResult result;
    try {
        result.model = PieReader(bytes).read();
        result.ok = true;
    } catch (const Failure& failure) {
        result.line = failure.line;
        result.error = failure.line > 0 ? "line " + std::to_string(failure.line) + ": " + failure.message
                                        : failure.message;
    }
    return result;
}

// A polygon with the animated flag but a single frame does not count.
bool hasAnimatedPolygons(const PieModel& model)
{
    for (const PieLevel& level : model.levels)
        for (const PiePolygon& polygon : level.polygons)
            if ((polygon.flags & PiePolygon::kAnimated) && polygon.frames > 1)
                return true;
    return false;
}

// Only the last four characters are compared, ignoring ASCII case; the stem keeps its case, so
// "Page.PCX" gives "Page.png". Names shorter than four characters give an empty string.
std::string pieTextureAlternative(const std::string& name)
{
    if (name.size() < 4)
        return {};
    const std::string stem = name.substr(0, name.size() - 4);
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == ".pcx")
        return stem + ".png";
    if (extension == ".png")
        return stem + ".pcx";
    return {};
}

} // namespace tallowmere
