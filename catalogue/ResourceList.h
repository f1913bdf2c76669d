#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowmere {

// A resource list (".wrf"), the text the game compiles an archive from:
//
//     /* comments like these,   */
//     // or to the end of the line
//     directory "audio/sfx"          the folder of the file lines after it
//     file WAV "beep1.ogg"           a file of type WAV in that folder
//
// Words are separated by blanks, tabs and line ends; a quoted text runs to the next double quote
// on the same line and has no escapes. "/" and "\" both separate folders; the directory is
// kept in the catalogue's form, parts joined by "\", with empty parts dropped. Anything else is
// an error naming the line it stands on.
//
// Texts are 8-bit and kept byte for byte (the game's lists are Latin-1 where they leave ASCII).
struct ResourceListFile
{
    std::string type;
    std::string name;
    std::string directory; // "audio\sfx"; empty before the first directory line
    int line = 0;          // counted from 1
};

struct ResourceListError
{
    int line = 0;
    std::string message;
};

struct ParsedResourceList
{
    std::vector<ResourceListFile> files;
    bool ok = true;
    ResourceListError error; // set when !ok; `files` then holds the lines before it
};

ParsedResourceList parseResourceList(const std::string& text);

// "a/b\\c//" -> "a\b\c".
std::string catalogueDirectory(const std::string& path);

} // namespace tallowmere
