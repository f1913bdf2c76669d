#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallowmere {

// Small pieces of text handling that the map and package code shares.

// The text in lower case (ASCII letters only: the game's names are ASCII).
std::string lower(std::string_view text);
// What follows the last '/' or '\' of a path, or the whole path.
std::string lastPart(std::string_view path);
bool endsWith(std::string_view text, std::string_view end);
// Appends a 32-bit number in little-endian order, as the game's files hold them.
void append32(std::string& out, std::uint32_t value);

} // namespace tallowmere
