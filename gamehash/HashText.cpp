/*
 * Turns a hash into hexadecimal text in either case and reads single hex digits back.
 */
#include "gamehash/HashText.h"

namespace tallowmere {
namespace {

std::string hexDigits(std::uint32_t value, const char* digits)
{
    // Eight places are enough, since a 32-bit value has at most eight hex digits.
    char buffer[8];
    int length = 0;
    // Digits come out lowest first and are reversed below; the do-while makes zero give "0" rather
    // than empty text.
    do {
        buffer[length++] = digits[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    while (length > 0)
        text.push_back(buffer[--length]);
    return text;
}

} // namespace

std::string hashText(std::uint32_t hash)
{
    return hexDigits(hash, "0123456789ABCDEF");
}

std::string hashKey(std::uint32_t hash)
{
    return hexDigits(hash, "0123456789abcdef");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace tallowmere
