/*
 * Free ASCII text helpers and a little-endian number writer, with no shared state.
 */
#include "formats/TextParts.h"

#include <cctype>

namespace tallowmere {

std::string lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char keeps bytes from 0x80 up within what std::tolower accepts.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string lastPart(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool endsWith(std::string_view text, std::string_view end)
{
    // Checking the size first keeps compare from starting before the text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace tallowmere
