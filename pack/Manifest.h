#pragma once

// The manifest that unpack writes beside an archive's files and pack reads back: everything the
// archive holds except the data itself. A plain text, one statement per line, meant to be read,
// diffed and edited by hand:
//
//   # comment lines begin with "#"
//   tallowmere-manifest 1
//   version 5                          4 or 5
//   id 0                               internal ID (WDG5)
//   name "mymod"                       internal name (WDG5), at most 16 bytes
//   name-field 6d796d6f6400...         or all 16 bytes in hex, when bytes follow its NUL
//   require 7 "base"                   a required archive: ID and name (WDG5), in order
//   require-field 7 6261736500...      or ID and all 16 bytes of its name field in hex
//   list 1A2B36 "mp.wrf"               a resource list: name hash and/or name
//   entry type E778391 "MISCDATA" name 1C2A3 "body.pie" flag 0 page 0 extra 0000 file "comp/body.pie"
//   entry type 3F1 name 5A passthru    a pass-through entry: no data
//
// Entries belong to the list line above them, in order. In `type` and `name` a hash (hex digits)
// is used as given and a quoted text beside it is only a label; a text without a hash is hashed
// with the game's hash. `flag` (software flag) and `page` (texture page) are 0 to 255 and
// default to 0; `extra` is the record's two unread bytes in hex, in file order, default 0000;
// `file` is the data file's path relative to the manifest's folder, with "/" between folders.
// Quoted texts hold any byte: \" \\ and \xHH (two hex digits) stand for a quote, a backslash
// and any byte; names and types are the archive's 8-bit texts, file paths the system's.

#include "archive/ArchiveRecords.h"

#include <string>
#include <vector>

namespace tallowmere {

inline constexpr char kManifestFileName[] = "archive.manifest";

struct ManifestEntry
{
    EntryRecord record; // hashes, flag, page, unread bytes; offset and size are the packer's
    bool passThrough = false;
    std::string typeName;   // label or hashed text; may be empty
    bool typeTyped = false; // the type was given as a text alone, and hashed
    std::string name;       // label or hashed text; may be empty
    std::string file;       // data file, relative to the manifest's folder; empty for pass-through
    int line = 0;
};

struct ManifestList
{
    std::uint32_t nameHash = 0;
    std::string name;
    std::vector<ManifestEntry> entries;
    int line = 0;
};

struct Manifest
{
    int version = 5;
    NameField internalName{};
    std::uint32_t internalId = 0;
    std::vector<RequiredRecord> required;
    std::vector<ManifestList> lists;
};

struct ManifestParse
{
    Manifest manifest;
    bool ok = true;
    int line = 0; // of the error, counted from 1
    std::string error;
};

std::string writeManifest(const Manifest& manifest);
ManifestParse parseManifest(const std::string& text);

// A quoted text as the manifest writes it; also used for the resource lists unpack writes.
std::string quotedText(const std::string& bytes);

} // namespace tallowmere
