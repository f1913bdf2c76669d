#pragma once

#include <string>

namespace tallowmere {

// Archive and catalogue texts are 8-bit, one character per byte. They are shown, printed and
// used as file names with each byte read as a Latin-1 character, in UTF-8.
std::string latin1ToUtf8(const std::string& text);

} // namespace tallowmere
