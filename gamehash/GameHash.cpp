#include "gamehash/GameHash.h"

namespace tallowmere {
namespace {

constexpr std::uint32_t kHighNibble = 0xF0000000u;

std::uint32_t step(std::uint32_t hash, std::uint32_t addend)
{
    hash = (hash << 4) + addend; // unsigned: wraps modulo 2^32, as the engine's 32-bit sum does
    const std::uint32_t high = hash & kHighNibble;
    if (high != 0)
        hash = (hash ^ (high >> 24)) & ~kHighNibble;
    return hash;
}

} // namespace

std::uint32_t typeNameHash(std::string_view text)
{
    std::uint32_t hash = 0;
    for (const char c : text) {
        // A signed char of -1 adds 0xFFFFFFFF: its value minus 256, modulo 2^32.
        const auto byte = static_cast<unsigned char>(c);
        const std::uint32_t addend = byte < 0x80u ? byte : byte + 0xFFFFFF00u;
        hash = step(hash, addend);
    }
    return hash;
}

std::uint32_t fileNameHash(std::string_view text)
{
    std::uint32_t hash = 0;
    for (const char c : text)
        hash = step(hash, static_cast<unsigned char>(c) & 0xDFu);
    return hash;
}

} // namespace tallowmere
