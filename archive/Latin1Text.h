#pragma once

#include <string>

namespace tallowmere {

// Archive and catalogue texts are 8-bit, one character per byte. They are shown, printed and
// used as file names with each byte read as a Latin-1 character, in UTF-8.
std::string latin1ToUtf8(const std::string& text);

// The other way, for texts typed by a user that go into an archive: false when `utf8` holds a
// character beyond Latin-1 or is not valid UTF-8.
bool utf8ToLatin1(const std::string& utf8, std::string& latin1);

} // namespace tallowmere
