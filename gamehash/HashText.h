#pragma once

#include <cstdint>
#include <string>

namespace tallowmere {

// A hash as the window shows it: upper-case hexadecimal digits, no leading zeros ("E778391").
std::string hashText(std::uint32_t hash);

// The same digits in lower case: the form catalogue keys are written in ("e778391").
std::string hashKey(std::uint32_t hash);

// The value of one hexadecimal digit, either case; -1 for any other character.
int hexDigit(char c);

} // namespace tallowmere
