/*
 * Holds the help texts of the commands that write or check archives: unpack, pack, add, delete,
 * set and verify. Each text has a usage line, a description, its arguments, its options and an
 * example. Each is an inline constexpr char array, so every file that includes this header shares
 * a single definition of it. The adjacent string literals join into one array at compile time.
 * Every line of the text ends in its own \n, and nothing is added between the pieces.
 * writeCommandHelp, declared below, returns one of these texts by command name and null for any
 * other command.
 */
#pragma once

// The help of the commands that write archives: usage line, arguments, options, an example.

#include <string>

namespace tallowmere::cli {

// Help for unpack. It names the manifest 'archive.manifest', which the pack text below also names,
// so a change to that name means editing both texts. The options are padded so that their
// descriptions line up in one column.
inline constexpr char kUnpackHelp[] =
    "Usage: tallowmere-cli unpack ARCHIVE FOLDER\n"
    "\n"
    "Writes every entry's data of ARCHIVE into FOLDER (made when missing; it must be empty),\n"
    "under sub-folders for known directories, one resource list (.wrf) per list of the archive\n"
    "and the manifest 'archive.manifest', which records everything pack needs to rebuild it.\n"
    "Entries without a name are written as $HASH; pass-through entries have no data file.\n"
    "\n"
    "Arguments:\n"
    "  ARCHIVE  the archive to unpack\n"
    "  FOLDER   where its files go\n"
    "\n"
    "Options:\n"
    "  --catalogues DIR  folder holding Files.txt and Types.txt\n"
    "  --json            print the summary as JSON\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli unpack mp.wdg mp-files\n";

inline constexpr char kPackHelp[] =
    "Usage: tallowmere-cli pack [--wdg4] [--backup] FOLDER OUTPUT\n"
    "\n"
    "Builds the archive OUTPUT from FOLDER: from its manifest 'archive.manifest' when it has\n"
    "one, otherwise from the resource lists (.wrf) in it and the files they name, hashed with\n"
    "the game's hash, with a WDG5 header of ID 0 named after the folder. A missing file is an\n"
    "error that names it, and nothing is written. The archive is written beside OUTPUT, read\n"
    "back and checked, and only then takes its name.\n"
    "\n"
    "Manifest lines (one statement a line, '#' begins a comment):\n"
    "  tallowmere-manifest 1\n"
    "  version 5                      4 or 5\n"
    "  id 0                           internal ID\n"
    "  name \"mymod\"                   internal name, at most 16 bytes\n"
    "  name-field HEX32               or the 16 bytes of the name field in hex\n"
    "  require 7 \"base\"               a required archive: ID and name (require-field ID HEX32)\n"
    "  list 1A2B36 \"mp.wrf\"           a resource list: name hash and/or name\n"
    "  entry type E778391 \"MISCDATA\" name 1C2A3 \"body.pie\" flag 0 page 0 extra 0000\n"
    "        file \"components/body.pie\"   (all on one line; passthru instead of file)\n"
    "A hash in hex is used as given, a quoted text beside it is a label; a text alone is\n"
    "hashed. Quoted texts take \\\" \\\\ and \\xHH.\n"
    "\n"
    "Arguments:\n"
    "  FOLDER   a folder written by unpack, or holding .wrf lists and their files\n"
    "  OUTPUT   the archive to write\n"
    "\n"
    "Options:\n"
    "  --wdg4    write a WDG4 archive (no internal ID, name or required archives)\n"
    "  --backup  keep an archive OUTPUT replaces as OUTPUT.bak\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli pack mp-files mp.wdg\n";

// Help for add. The usage line wraps onto a second line, indented so that ARCHIVE FILE... sits
// under the options of the first. The description of --list continues on an indented line beneath
// it.
inline constexpr char kAddHelp[] =
    "Usage: tallowmere-cli add [--list WRF] [--type TYPE] [--dir DIR] [--name NAME] [--backup]\n"
    "                          ARCHIVE FILE...\n"
    "\n"
    "Adds each FILE to a resource list of ARCHIVE, or replaces the entry of that list with the\n"
    "same name hash (and says so). A name whose hash equals that of a different name already\n"
    "in the archive is refused: the game could not tell them apart.\n"
    "\n"
    "Arguments:\n"
    "  ARCHIVE  the archive to change (rewritten beside itself, checked, then renamed)\n"
    "  FILE     files to add\n"
    "\n"
    "Options:\n"
    "  --list WRF     the resource list, by name or $HASH (default: the first); a name the\n"
    "                 archive lacks makes a new list\n"
    "  --type TYPE    the entry type (default: the catalogue's type for the file's extension)\n"
    "  --dir DIR      the folder the game loads the file from, checked against the catalogue\n"
    "                 (archives store no directories)\n"
    "  --name NAME    the name in the archive (default: the file's own; one FILE only)\n"
    "  --backup       keep the old archive as ARCHIVE.bak\n"
    "  --catalogues DIR  folder holding Files.txt and Types.txt\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli add --list mp.wrf --type PIE mp.wdg body.pie\n";

// Help for delete. A ROW is the number that the list command prints, so the text holds only while
// list and delete count rows the same way.
inline constexpr char kDeleteHelp[] =
    "Usage: tallowmere-cli delete [--backup] ARCHIVE ROW|NAME...\n"
    "\n"
    "Removes entries from ARCHIVE: by row, as 'tallowmere-cli list' numbers them, or by name\n"
    "(the name list shows, $HASH, or a file name whose hash the entry has). Every ROW and NAME\n"
    "must match, or nothing is changed.\n"
    "\n"
    "Arguments:\n"
    "  ARCHIVE  the archive to change\n"
    "  ROW      a row number; NAME an entry's name\n"
    "\n"
    "Options:\n"
    "  --backup          keep the old archive as ARCHIVE.bak\n"
    "  --catalogues DIR  folder holding Files.txt and Types.txt\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli delete mp.wdg 12 body.pie\n";

// Help for set. The ID range 0 to 4294967295 is the full range of an unsigned 32-bit value (2^32 -
// 1 at the top).
inline constexpr char kSetHelp[] =
    "Usage: tallowmere-cli set [--id N] [--name TEXT] [--require ID:NAME]... [--no-requires]\n"
    "                          [--backup] ARCHIVE\n"
    "\n"
    "Changes the header of a WDG5 archive (a WDG4 archive has none).\n"
    "\n"
    "Arguments:\n"
    "  ARCHIVE  the archive to change\n"
    "\n"
    "Options:\n"
    "  --id N             the internal ID, 0 to 4294967295\n"
    "  --name TEXT        the internal name, at most 15 bytes of Latin-1\n"
    "  --require ID:NAME  a required archive; given once or more, replaces the list\n"
    "  --no-requires      remove every required archive\n"
    "  --backup           keep the old archive as ARCHIVE.bak\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli set --id 7 --name mymod --require 0:warzone mymod.wdg\n";

// Help for verify, the one command here that reads an archive without changing it. The text
// separates problems, which make the exit status 1, from notes, which are printed but leave the
// status alone.
inline constexpr char kVerifyHelp[] =
    "Usage: tallowmere-cli verify [--json] ARCHIVE\n"
    "\n"
    "Reads every record of ARCHIVE and checks how they lie in the file: a directory or data\n"
    "past the end, a directory overlapping the header, the table or another directory, data\n"
    "overlapping a directory, counts that cannot add up. Each problem is printed with the\n"
    "entry it concerns, and the exit status is 1. Notes (two entries of a list with one name\n"
    "hash, shared data, gaps) are printed too but do not fail.\n"
    "\n"
    "Arguments:\n"
    "  ARCHIVE  the archive to check\n"
    "\n"
    "Options:\n"
    "  --json  print the findings as JSON\n"
    "\n"
    "Example:\n"
    "  tallowmere-cli verify mp.wdg\n";

// The help of a writing command, or null for any other command.
const char* writeCommandHelp(const std::string& command);

} // namespace tallowmere::cli
