#pragma once

#include <cstdint>
#include <string_view>

namespace tallowmere {

// The game stores names as Peter J. Weinberger's hash (PJW) over the bytes of a text, 32 bits
// unsigned:
//
//     h = 0
//     for each byte c:  h = (h << 4) + c;  g = h & 0xF0000000;
//                       if g != 0: h = (h ^ (g >> 24)) & ~0xF0000000
//
// The top four bits are always cleared, so a hash is below 0x10000000 and its key has at most
// seven hex digits.

// Type names ("MISCDATA" -> 0xE778391): each byte is the engine's signed char, so a byte of
// 0x80 or more adds its value minus 256, modulo 2^32.
std::uint32_t typeNameHash(std::string_view text);

// Resource (file) names: each byte, unsigned, is first masked with 0xDF. That folds a to z onto
// A to Z, and changes other bytes as well ("." becomes 0x0E, "0" becomes 0x10).
std::uint32_t fileNameHash(std::string_view text);

} // namespace tallowmere
