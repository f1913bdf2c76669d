/*
 * Turns the text of a resource list into its file lines. A Tokenizer splits the text into words
 * and quoted texts, skipping blanks and both kinds of comment while counting lines.
 * parseResourceList reads those tokens as 'directory' and 'file' statements, and the directory
 * given last stays in force for every file line after it, in the catalogue's backslash form from
 * catalogueDirectory. Every fault is thrown as a ResourceListError where it is found and caught
 * once in parseResourceList, which then returns the files read so far with ok false.
 */
#include "catalogue/ResourceList.h"

namespace tallowmere {
namespace {

// A token is a Word, a Quoted text without its quotes, or End when the text is used up; line is
// the line it starts on, counted from 1.
struct Token
{
    enum Kind
    {
        Word,
        Quoted,
        End,
    };
    Kind kind = End;
    std::string text;
    int line = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Holds a reference to the text, so the string must outlive the tokenizer; m_pos only moves
// forward, and each next() returns one token.
class Tokenizer
{
public:
    explicit Tokenizer(const std::string& text) : m_text(text) {}

    // The next token; throws ResourceListError on a comment or quoted text left open.
    Token next()
    {
        // Blanks and comments may follow each other in any order, so the skipping repeats until
        // neither stands at the position.
        for (;;) {
            while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
                advance();
            if (startsWith("//")) {
                // The line comment stops before its line end without consuming it, so the blank
                // skipping on the next pass counts that line.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
                    ++m_pos;
                continue;
            }
            if (startsWith("/*")) {
                // Kept so that an unclosed comment is reported on the line where it opened, not at
                // the end of the text.
                const int opened = m_line;
                m_pos += 2;
                // advance() is used here, unlike in the line comment, because a block comment can
                // span line ends that must be counted.
                while (m_pos < m_text.size() && !startsWith("*/"))
                    advance();
                if (m_pos >= m_text.size()) {
                    throw ResourceListError{opened, "the comment opened here is never closed"};
                }
                m_pos += 2;
                continue;
            }
            break;
        }
        Token token;
        token.line = m_line;
        if (m_pos >= m_text.size()) {
            // A fault at the end is reported on the line of the last thing read, not on the
            // line a final line end opens.
            token.line = m_lastLine;
            return token;
        }
        m_lastLine = m_line;
        if (m_text[m_pos] == '"') {
            const std::size_t start = ++m_pos;
            // A quoted text never spans lines: a line end before the closing quote is an error,
            // and so is the end of the text.
            while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\n' &&
                   m_text[m_pos] != '\r')
                ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
                throw ResourceListError{token.line, "the quoted text is not closed on its line"};
            }
            token.kind = Token::Quoted;
            token.text = m_text.substr(start, m_pos - start);
            ++m_pos;
            refuseControls(token);
            return token;
        }
        const std::size_t start = m_pos;
        // A word ends at a blank, a quote or the start of a comment, so 'WAV"a.ogg"' gives the
        // word WAV and then the quoted text. A word always has at least one character, since the
        // skipping above left none of these at its start.
        while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != '"' &&
               !startsWith("//") && !startsWith("/*"))
            ++m_pos;
        token.kind = Token::Word;
        token.text = m_text.substr(start, m_pos - start);
        refuseControls(token);
        return token;
    }

private:
    // A name or type holding a NUL or another control character could never be looked up, nor
    // written as a catalogue line.
    static void refuseControls(const Token& token)
    {
        for (const char c : token.text) {
            const auto byte = static_cast<unsigned char>(c);
            // Tab counts here too, so a quoted name holding a tab is refused, and its message
            // reads "0x09".
            if (byte < 0x20 || byte == 0x7F) {
                static const char digits[] = "0123456789ABCDEF";
                throw ResourceListError{token.line, std::string("a control character (0x") +
                                                        digits[byte >> 4] + digits[byte & 0xF] +
                                                        ") stands in a name or type"};
            }
        }
    }

    bool startsWith(const char* two) const
    {
        // Needs two characters left, so a lone '/' as the last character belongs to a word.
        return m_pos + 1 < m_text.size() && m_text[m_pos] == two[0] && m_text[m_pos + 1] == two[1];
    }

    // Steps over one character, counting line ends: LF, CR LF or a lone CR.
    void advance()
    {
        const char c = m_text[m_pos++];
        // For CR LF the CR is not counted and the LF is, so each line end adds exactly one line.
        if (c == '\n' || (c == '\r' && (m_pos >= m_text.size() || m_text[m_pos] != '\n')))
            ++m_line;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_lastLine = 1; // the line of the last token read
};

std::string describe(const Token& token)
{
    // Used in parse errors; the End token has no text, so it is named as the end of the list.
    switch (token.kind) {
    case Token::Word:
        return "'" + token.text + "'";
    case Token::Quoted:
        return "\"" + token.text + "\"";
    case Token::End:
        break;
    }
    return "the end of the list";
}

} // namespace

// Example: "/audio//sfx\" gives "audio\sfx". Each separator flushes the part before it, and flush
// skips empty parts, so leading, doubled and trailing separators vanish; a path of separators only
// gives an empty directory.
std::string catalogueDirectory(const std::string& path)
{
    std::string directory;
    std::string part;
    const auto flush = [&] {
        if (part.empty())
            return;
        if (!directory.empty())
            directory += '\\';
        directory += part;
        part.clear();
    };
    for (const char c : path) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    flush();
    return directory;
}

ParsedResourceList parseResourceList(const std::string& text)
{
    ParsedResourceList parsed;
    Tokenizer tokens(text);
    // Empty until the first directory line, then kept for every file line until the next directory
    // line.
    std::string directory;
    try {
        // Each statement starts with a keyword token. Keywords are compared exactly, so 'File' or
        // a quoted "file" is an error.
        for (Token keyword = tokens.next(); keyword.kind != Token::End; keyword = tokens.next()) {
            if (keyword.kind == Token::Word && keyword.text == "directory") {
                const Token path = tokens.next();
                if (path.kind != Token::Quoted)
                    throw ResourceListError{path.line, "expected a quoted folder after 'directory', found " +
                                                           describe(path)};
                directory = catalogueDirectory(path.text);
            } else if (keyword.kind == Token::Word && keyword.text == "file") {
                const Token type = tokens.next();
                // A type that passes is never empty, since the tokenizer never returns an empty
                // word.
                if (type.kind != Token::Word)
                    throw ResourceListError{type.line,
                                            "expected a type after 'file', found " + describe(type)};
                const Token name = tokens.next();
                if (name.kind != Token::Quoted)
                    throw ResourceListError{name.line, "expected a quoted file name after 'file " +
                                                           type.text + "', found " + describe(name)};
                // An empty name is refused, but an empty quoted directory is accepted and gives
                // the empty directory.
                if (name.text.empty())
                    throw ResourceListError{name.line, "the file name is empty"};
                // The file's line is that of its 'file' keyword, even when its type and name stand
                // on later lines.
                parsed.files.push_back({type.text, name.text, directory, keyword.line});
            } else {
                throw ResourceListError{keyword.line,
                                        "expected 'directory' or 'file', found " + describe(keyword)};
            }
        }
    } catch (const ResourceListError& error) {
        // The files pushed before the error stay in parsed.files.
        parsed.ok = false;
        parsed.error = error;
    }
    return parsed;
}

} // namespace tallowmere
