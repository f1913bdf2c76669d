/*
 * Reads the hash a name or type carries as "$" and hex digits, and hashes any other with the
 * game's hash; hashPrefix does the scanning for both.
 */
#include "pack/HashNames.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"

namespace tallowmere {
namespace {

// "$" and one to eight hex digits at the start of `text`; the number of bytes they take, 0 if none.
std::size_t hashPrefix(const std::string& text, std::uint32_t& hash)
{
    if (text.empty() || text[0] != '$')
        return 0;
    hash = 0;
    std::size_t i = 1;
    // Stops after index 8, so at most eight digits are read and the 32-bit hash cannot overflow;
    // "$1CE6AF7.png" returns 8, a bare "$" 0.
    for (; i < text.size() && i <= 8 && hexDigit(text[i]) >= 0; ++i)
        hash = hash * 16 + static_cast<std::uint32_t>(hexDigit(text[i]));
    return i > 1 ? i : 0;
}

} // namespace

std::optional<std::uint32_t> hashInName(const std::string& name)
{
    std::uint32_t hash = 0;
    std::size_t end = hashPrefix(name, hash);
    if (end == 0)
        return std::nullopt;
    // "~" needs one digit or more after it: "$1A~.png" carries no hash.
    if (end < name.size() && name[end] == '~') {
        std::size_t digits = end + 1;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        if (digits == end + 1)
            return std::nullopt;
        end = digits;
    }
    // Then the end, or one dot and a non-empty extension with no further dot: "$1A.tar.gz" carries
    // no hash.
    if (end == name.size() ||
        (name[end] == '.' && end + 1 < name.size() && name.find('.', end + 1) == std::string::npos))
        return hash;
    return std::nullopt;
}

std::uint32_t nameHashOf(const std::string& name)
{
    const std::optional<std::uint32_t> carried = hashInName(name);
    return carried ? *carried : fileNameHash(name);
}

std::uint32_t typeHashOf(const std::string& type)
{
    std::uint32_t hash = 0;
    // The whole type must be the prefix; the empty check is needed because an empty type gives 0,
    // which equals its size.
    if (hashPrefix(type, hash) == type.size() && !type.empty())
        return hash;
    return typeNameHash(type);
}

} // namespace tallowmere
