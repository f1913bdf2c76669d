#include "archive/Latin1Text.h"

namespace tallowmere {

std::string latin1ToUtf8(const std::string& text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0u | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80u | (byte & 0x3Fu)));
        }
    }
    return utf8;
}

} // namespace tallowmere
