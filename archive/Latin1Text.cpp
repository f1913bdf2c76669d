/*
 * Converts texts between 8-bit Latin-1 and UTF-8. Bytes below 0x80 pass through unchanged either
 * way; each byte from 0x80 to 0xFF becomes two UTF-8 bytes, and the reverse accepts only those
 * two-byte forms.
 */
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
            // The top two bits go to the lead byte, the low six to the continuation: 0xE9 becomes
            // 0xC3 0xA9.
            utf8.push_back(static_cast<char>(0xC0u | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80u | (byte & 0x3Fu)));
        }
    }
    return utf8;
}

bool utf8ToLatin1(const std::string& utf8, std::string& latin1)
{
    // On a false return, the output holds only the characters converted before the failing one.
    latin1.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1.push_back(utf8[i]);
            continue;
        }
        // Only lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF; other leads, and a lead at the
        // very end, fail.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= utf8.size())
            return false;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((next & 0xC0u) != 0x80u)
            return false;
        // Undoes the split: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9.
        latin1.push_back(static_cast<char>(((byte & 0x03u) << 6) | (next & 0x3Fu)));
        ++i;
    }
    return true;
}

} // namespace tallowmere
