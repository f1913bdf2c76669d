/*
 * Turns a Manifest into line-based text and back: a header line, the version, for version 5 the
 * internal ID, name and required archives, then each list line followed by its entry lines.
 * writeManifest emits lines in the order parseManifest accepts them. Parsing splits each line into
 * tokens, then a LineParser reads them by keyword; every problem is thrown as a LineError and
 * caught once at the end, so the result carries the message and the failing line's number. Bytes
 * that are not plain text survive as escapes in quotes or as hex digits.
 */
#include "pack/Manifest.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

#include <charconv>
#include <optional>
#include <sstream>

namespace tallowmere {
namespace {

constexpr char kHeaderLine[] = "tallowmere-manifest 1";
constexpr char kDigits[] = "0123456789abcdef";

// Two lower-case hex digits per byte, high half first: the byte 0x4E gives "4e".
std::string hexBytes(const char* data, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

bool parseHexBytes(const std::string& text, char* out, std::size_t length)
{
    // The text must be exactly twice the length. On a bad digit the bytes decoded before it are
    // already in `out`.
    if (text.size() != 2 * length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<char>(high * 16 + low);
    }
    return true;
}

// One to eight hex digits, so a plain word such as "cafe" counts as a hash.
bool isHash(const std::string& word)
{
    if (word.empty() || word.size() > 8)
        return false;
    for (const char c : word)
        if (hexDigit(c) < 0)
            return false;
    return true;
}

// Does no checking; callers test isHash first, so the value fits 32 bits.
std::uint32_t hashOf(const std::string& word)
{
    std::uint32_t value = 0;
    for (const char c : word)
        value = value * 16 + static_cast<std::uint32_t>(hexDigit(c));
    return value;
}

// A name field as the manifest writes it: as text when the field is that text padded with NULs.
void writeNameField(std::ostringstream& out, const char* keyword, const NameField& field,
                    const std::string& before)
{
    // Written as quoted text only when nameFieldOf turns that text back into the same bytes;
    // otherwise the "-field" keyword and the field's bytes in hex. `before` goes between keyword
    // and value, as a require line's ID.
    const std::string text = nameFieldText(field);
    if (nameFieldOf(text) == field)
        out << keyword << " " << before << quotedText(text) << "\n";
    else
        out << keyword << "-field " << before << hexBytes(field.data(), field.size()) << "\n";
}

struct Token
{
    // Tells a quoted empty text from no text, and a quoted "#" from a comment.
    bool quoted = false;
    std::string text;
};

struct LineError
{
    std::string message;
};

std::vector<Token> tokens(const std::string& line)
{
    std::vector<Token> result;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            for (;;) {
                if (i >= line.size())
                    throw LineError{"the quoted text is not closed"};
                const char d = line[i++];
                if (d == '"')
                    break;
                if (d != '\\') {
                    token.text.push_back(d);
                    continue;
                }
                if (i >= line.size())
                    throw LineError{"a backslash ends the line"};
                const char e = line[i++];
                if (e == '"' || e == '\\') {
                    token.text.push_back(e);
                } else if (e == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 &&
                           hexDigit(line[i + 1]) >= 0) {
                    token.text.push_back(static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1])));
                    i += 2;
                } else {
                    throw LineError{std::string("unknown escape \\") + e + " (use \\\", \\\\ or \\xHH)"};
                }
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
                token.text.push_back(line[i++]);
        }
        result.push_back(std::move(token));
    }
    return result;
}

class LineParser
{
public:
    // Reads a line's tokens in order through the cursor m_next; each reading method takes one
    // token or throws a LineError.
    explicit LineParser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool atEnd() const { return m_next >= m_tokens.size(); }
    bool nextIsQuoted() const { return !atEnd() && m_tokens[m_next].quoted; }
    bool nextIsWord() const { return !atEnd() && !m_tokens[m_next].quoted; }
    const std::string& peek() const { return m_tokens[m_next].text; }

    std::string word(const char* what)
    {
        if (!nextIsWord())
            throw LineError{std::string("expected ") + what};
        return m_tokens[m_next++].text;
    }
    std::string quoted(const char* what)
    {
        if (!nextIsQuoted())
            throw LineError{std::string("expected ") + what + " in double quotes"};
        return m_tokens[m_next++].text;
    }
    std::uint32_t number(const char* what, std::uint32_t max)
    {
        const std::string text = word(what);
        std::uint32_t value = 0;
        // Decimal only and the whole word: "+5", "5x" and values above `max` are refused, and so
        // is a value past 32 bits, which from_chars reports as an error.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value > max)
            throw LineError{std::string("expected ") + what + ", a number from 0 to " + std::to_string(max) +
                            ", not '" + text + "'"};
        return value;
    }
    // A hash and/or a quoted text: [HASH] ["TEXT"]; the hash of the text when no hash is given.
    std::uint32_t hashAndText(const char* what, std::string& text, std::uint32_t (*hash)(std::string_view),
                              bool* hashedText = nullptr)
    {
        // A word becomes the hash only when it is one to eight hex digits. The quoted text is kept
        // whether or not a hash came first, and a given hash wins without being checked against
        // the text. With neither, or only an empty quoted text, the line fails. `hashedText` tells
        // whether the hash came from the text.
        std::optional<std::uint32_t> given;
        if (nextIsWord() && isHash(peek()))
            given = hashOf(word(what));
        if (nextIsQuoted())
            text = quoted(what);
        if (!given && text.empty())
            throw LineError{std::string("expected ") + what +
                            ": a hash in hex digits, a quoted name, or both"};
        if (hashedText)
            *hashedText = !given;
        return given ? *given : hash(text);
    }
    void end()
    {
        // Any token left over fails the line.
        if (!atEnd())
            throw LineError{"unexpected '" + peek() + "' at the end of the line"};
    }

private:
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
};

NameField nameFieldFromText(const std::string& text)
{
    // More than 16 bytes is refused; shorter text is handed to nameFieldOf.
    if (text.size() > 16)
        throw LineError{"the name has " + std::to_string(text.size()) + " bytes; the field holds 16"};
    return nameFieldOf(text);
}

NameField nameFieldFromHex(const std::string& text)
{
    // Starts all zero and must be exactly 32 hex digits.
    NameField field{};
    if (!parseHexBytes(text, field.data(), field.size()))
        throw LineError{"expected the 16 bytes of the field as 32 hex digits"};
    return field;
}

} // namespace

// The inverse of the quoted form tokens reads: quote and backslash are escaped, and control bytes
// and bytes from 0x7F up become \xHH in lower case, so a tab is written \x09 and every byte string
// reads back unchanged.
std::string quotedText(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text.push_back('\\');
            text.push_back(c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            text += "\\x";
            text.push_back(kDigits[byte >> 4]);
            text.push_back(kDigits[byte & 0xF]);
        } else {
            text.push_back(c);
        }
    }
    return text + "\"";
}

std::string writeManifest(const Manifest& manifest)
{
    std::ostringstream out;
    out << "# What tallowmere-cli pack needs to rebuild the archive, apart from the data files.\n"
        << "# Edit it by hand if you like: see 'tallowmere-cli pack --help' for its format.\n"
        << kHeaderLine << "\n"
        << "version " << manifest.version << "\n";
    // Only version 5 writes the id, name and require lines; parsing refuses them on version 4
    // unless zero and empty.
    if (manifest.version == 5) {
        out << "id " << manifest.internalId << "\n";
        writeNameField(out, "name", manifest.internalName, "");
        for (const RequiredRecord& required : manifest.required)
            writeNameField(out, "require", required.name, std::to_string(required.id) + " ");
    }
    for (const ManifestList& list : manifest.lists) {
        out << "list " << hashText(list.nameHash);
        if (!list.name.empty())
            out << " " << quotedText(list.name);
        out << "\n";
        for (const ManifestEntry& entry : list.entries) {
            out << "entry type " << hashText(entry.record.typeHash);
            if (!entry.typeName.empty())
                out << " " << quotedText(entry.typeName);
            out << " name " << hashText(entry.record.nameHash);
            if (!entry.name.empty())
                out << " " << quotedText(entry.name);
            // The int{} makes the 8-bit fields print as numbers rather than characters; extra
            // writes the two unread bytes as 4 hex digits.
            out << " flag " << int{entry.record.softwareFlag} << " page " << int{entry.record.texturePage}
                << " extra " << hexBytes(reinterpret_cast<const char*>(entry.record.unread.data()), 2);
            // An entry gets passthru or a file, never both, as parsing demands.
            if (entry.passThrough)
                out << " passthru";
            else
                out << " file " << quotedText(entry.file);
            out << "\n";
        }
    }
    return out.str();
}

ManifestParse parseManifest(const std::string& text)
{
    ManifestParse parse;
    Manifest& manifest = parse.manifest;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool headerSeen = false;
    bool versionSeen = false;
    // parse.line follows the line being read so that a thrown error reports it; it is set to 0 on
    // success.
    try {
        while (std::getline(in, line)) {
            ++number;
            parse.line = number;
            std::vector<Token> words = tokens(line);
            // Blank lines and lines whose first unquoted word starts with "#" are skipped; a "#"
            // later in a line is an ordinary word.
            if (words.empty() || (!words[0].quoted && !words[0].text.empty() && words[0].text[0] == '#'))
                continue;
            LineParser p(std::move(words));
            const std::string keyword = p.word("a keyword");
            if (!headerSeen) {
                // The first line that is not blank or a comment must be exactly the header's two
                // words.
                if (keyword != "tallowmere-manifest" || p.word("the format number") != "1")
                    throw LineError{std::string("a manifest begins with the line '") + kHeaderLine + "'"};
                p.end();
                headerSeen = true;
                continue;
            }
            if (keyword == "version") {
                const std::uint32_t version = p.number("the version", 5);
                if (version != 4 && version != 5)
                    throw LineError{"the version is 4 or 5"};
                // A version line may repeat before the first list, the last one winning, but none
                // may follow a list.
                if (!manifest.lists.empty())
                    throw LineError{"the version comes before the first list"};
                manifest.version = static_cast<int>(version);
                versionSeen = true;
            } else if (keyword == "id") {
                // The id, name and require lines may come anywhere after the header; their fit
                // with version 4 is checked only at the end.
                manifest.internalId = p.number("the internal ID", 0xFFFFFFFFu);
            } else if (keyword == "name") {
                manifest.internalName = nameFieldFromText(p.quoted("the internal name"));
            } else if (keyword == "name-field") {
                manifest.internalName = nameFieldFromHex(p.word("the name field"));
            } else if (keyword == "require" || keyword == "require-field") {
                RequiredRecord required;
                required.id = p.number("the required archive's ID", 0xFFFFFFFFu);
                required.name = keyword == "require"
                                    ? nameFieldFromText(p.quoted("the required archive's name"))
                                    : nameFieldFromHex(p.word("the name field"));
                manifest.required.push_back(required);
            } else if (keyword == "list") {
                ManifestList list;
                list.line = number;
                // The list's hash comes from hex digits or from fileNameHash of its quoted name.
                list.nameHash = p.hashAndText("the list's name", list.name, fileNameHash);
                manifest.lists.push_back(std::move(list));
            } else if (keyword == "entry") {
                // Entries go into the list line seen last.
                if (manifest.lists.empty())
                    throw LineError{"an entry comes after the list line it belongs to"};
                ManifestEntry entry;
                entry.line = number;
                bool typeSeen = false;
                bool nameSeen = false;
                bool dataSeen = false;
                // Fields come in any order; a repeated one overwrites the earlier value.
                while (!p.atEnd()) {
                    const std::string key = p.word("type, name, flag, page, extra, file or passthru");
                    if (key == "type") {
                        entry.record.typeHash =
                            p.hashAndText("the type", entry.typeName, typeNameHash, &entry.typeTyped);
                        typeSeen = true;
                    } else if (key == "name") {
                        entry.record.nameHash = p.hashAndText("the name", entry.name, fileNameHash);
                        nameSeen = true;
                    } else if (key == "flag") {
                        entry.record.softwareFlag =
                            static_cast<std::uint8_t>(p.number("the software flag", 255));
                    } else if (key == "page") {
                        entry.record.texturePage =
                            static_cast<std::uint8_t>(p.number("the texture page", 255));
                    } else if (key == "extra") {
                        if (!parseHexBytes(p.word("the two unread bytes"),
                                           reinterpret_cast<char*>(entry.record.unread.data()), 2))
                            throw LineError{"expected the two unread bytes as 4 hex digits"};
                    } else if (key == "file") {
                        entry.file = p.quoted("the data file's path");
                        if (entry.file.empty())
                            throw LineError{"the data file's path is empty"};
                        dataSeen = true;
                    } else if (key == "passthru") {
                        entry.passThrough = true;
                        dataSeen = true;
                    } else {
                        throw LineError{"unknown entry field '" + key +
                                        "' (type, name, flag, page, extra, file or passthru)"};
                    }
                }
                if (!typeSeen || !nameSeen)
                    throw LineError{"an entry needs its type and its name"};
                // A file with passthru, or neither, is refused, so each entry has exactly one data
                // source.
                if (!dataSeen || (entry.passThrough && !entry.file.empty()))
                    throw LineError{"an entry has either a data file (file \"PATH\") or passthru"};
                manifest.lists.back().entries.push_back(std::move(entry));
            } else {
                throw LineError{"unknown keyword '" + keyword + "'"};
            }
            p.end();
        }
        if (!headerSeen)
            throw LineError{std::string("the manifest is empty; it begins with the line '") + kHeaderLine +
                            "'"};
        if (!versionSeen)
            throw LineError{"the manifest names no version (version 4 or version 5)"};
        // A version 4 manifest must leave the ID at zero, the name field all zero and the required
        // list empty.
        if (manifest.version == 4 &&
            (manifest.internalId != 0 || manifest.internalName != NameField{} || !manifest.required.empty()))
            throw LineError{"a WDG4 archive has no internal ID, name or required archives"};
    } catch (const LineError& failure) {
        // The lines read before the error stay in parse.manifest, and parse.line keeps the failing
        // line's number.
        parse.ok = false;
        parse.error = failure.message;
        return parse;
    }
    parse.line = 0;
    return parse;
}

} // namespace tallowmere
