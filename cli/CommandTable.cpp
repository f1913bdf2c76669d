/*
 * Builds the fixed description of every tallowmere-cli command and turns it into help text. Shared
 * OptionSpec values are grouped into small vectors, and join concatenates those groups into each
 * command's option list. commandTable and globalOptions build their vectors once, on first call,
 * and return references to them. usageSummary and commandHelp only read those tables, and format
 * each option through optionSynopsis and a word-wrapping writer. Each table entry also carries its
 * handler, so the argument synopsis, the argument counts, the options, the help text and the
 * examples all sit beside the function that implements them.
 */
#include "cli/CommandTable.h"

#include "cli/CliSupport.h"

#include <sstream>

namespace tallowmere::cli {
namespace {

// Options shared by every command that reads an archive.
const OptionSpec kCatalogues{"--catalogues", 0, "DIR",
                             "read Files.txt and Types.txt from DIR only (default: each from the user's "
                             "folder when there, else from the program's folder); a DIR without Files.txt "
                             "is an error"};
// This "--force" reads a file whose magic is not WDG4 or WDG5. kReplaceProtected and the catalogue
// command's own option use the same name with other meanings. delete, set and pack list
// kReplaceProtected and pick the members of kArchive one by one, leaving this one out, so each
// command's list holds a single "--force".
const OptionSpec kForce{"--force", 0, nullptr,
                        "read a file whose magic is not WDG4 or WDG5 with the WDG5 layout"};
// contentsIfNamed tests this same flag and passes a null ContentIndex when it is given, so the
// archive's texts are not read at all.
const OptionSpec kNoContentNames{"--no-content-names", 0, nullptr,
                                 "name entries by the catalogues and content tags only, not by the file "
                                 "names the archive's own texts mention"};
// The switch that turns Environment::rememberNames off for one run, both for naming entries and
// for storing new names.
const OptionSpec kNoRemember{"--no-remember", 0, nullptr,
                             "neither name entries by the names remembered from earlier packs and adds, "
                             "nor remember the names this run gives"};

// The window's three view filters.
const OptionSpec kNoMap{"--no-map", 0, nullptr, "hide map files (the window's Map files off)"};
// Together with --no-map and --passthru, this mirrors one of the window's three view filters. It
// reaches commands only through kFilters.
const OptionSpec kDuplicates{"--duplicates", 0, nullptr, "show duplicate entries"};
// Pass-through entries hold no data, so cat and extract would have nothing to write for them. They
// are hidden unless this is given.
const OptionSpec kPassthru{"--passthru", 0, nullptr, "show pass-through entries (they hold no data)"};

// Narrowing the lines a pattern took.
const OptionSpec kExclude{"--exclude", 0, "PATTERN", "leave out the lines PATTERN matches (repeatable)"};
// This "--type" takes a value and narrows the lines. pack and add define their own "--type TYPE"
// that sets an entry's type instead, and hash has a valueless "--type". None of those commands
// also lists kSelection, so no list holds two.
const OptionSpec kType{"--type", 0, "TYPE", "take only lines of this type (any case)"};

// Every writer (pack, add, delete, set) takes this switch. The description promises the next free
// number, so an existing NAME.~1~ leads to NAME.~2~ rather than being overwritten.
const OptionSpec kBackup{"--backup", 0, nullptr,
                         "keep the archive the command replaces as NAME.~1~, NAME.~2~, ... (the next free "
                         "number; no backup is ever replaced)"};
// Writers refuse to replace a write-protected archive, as extraction refuses to replace such a file.
const OptionSpec kReplaceProtected{"--force", 0, nullptr,
                                   "replace the archive even when it is write-protected"};
// Shared by list, header, entry, names, refs, export-wz, unpack and verify, so all of them say the
// same thing in help.
const OptionSpec kJson{"--json", 0, nullptr, "write JSON instead of text"};
// The only shared option with a short form. optionSynopsis shows it as "-q, --quiet".
const OptionSpec kQuiet{"--quiet", 'q', nullptr, "print no summary (errors still go to standard error)"};

// Concatenates the groups in the order given and removes no repeats, so the order of the groups is
// the order help prints them. For list the result runs --long, --json, the three filters,
// --exclude, --type, then the four archive options: eleven in all. The first group is often
// written inline, as in {{...}, kJson}.
std::vector<OptionSpec> join(std::initializer_list<std::vector<OptionSpec>> groups)
{
    std::vector<OptionSpec> all;
    for (const std::vector<OptionSpec>& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

// The three window filters, for the commands that show or take lines as the list shows them (list,
// cat, extract, delete).
const std::vector<OptionSpec> kFilters{kNoMap, kDuplicates, kPassthru};
// Options that narrow the lines a pattern took. delete lists kFilters without this group.
const std::vector<OptionSpec> kSelection{kExclude, kType};
// Every command that opens an existing archive for reading uses this whole group. Writers that
// also take kReplaceProtected repeat its members individually, without kForce.
const std::vector<OptionSpec> kArchive{kCatalogues, kForce, kNoContentNames, kNoRemember};

} // namespace

// Built once, on the first call, as a function-local static, and kept until the program ends, so
// callers may hold the reference. The entries' order is the order in which usageSummary lists the
// commands.
const std::vector<CommandSpec>& commandTable()
{
    // Each entry holds, in order: the name, the argument synopsis, two counts that follow the
    // synopsis (refs "ARCHIVE [ROW]" has 1 and 2, cat's "PATTERN..." has kAnyNumber), the options,
    // the one-line summary, the help text, the examples (one per line), and the handler.
    static const std::vector<CommandSpec> table = {
        {"list", "ARCHIVE [PATTERN...]", 1, kAnyNumber,
         join({{{"--long", 'l', nullptr,
                 "add size, name hash, type hash, resource list, software flag, texture page and a "
                 "pass-through mark"},
                kJson},
               kFilters,
               kSelection,
               kArchive}),
         "list the file list's lines: key, file, type, directory",
         "Lists the lines the window's file list shows under the view filters, one per line:\n"
         "key, file, type and directory separated by tabs. PATTERNs (shell globs, any case)\n"
         "take the lines whose file name or directory\\name they match. A TAB or line break in a\n"
         "name is written as \\t, \\n or \\r; on a terminal every control character is escaped\n"
         "(\\x1b). The JSON form holds the names exactly.",
         "tallowmere-cli list -l demo.wdg '*.json'\n"
         "tallowmere-cli list --json --passthru demo.wdg",
         listCommand},
        {"header", "ARCHIVE", 1, 1, join({{kJson}, kArchive}),
         "show the archive's header (the window's WDG tab)",
         "Shows the version, internal ID and name, the archives it requires, the resource lists it\n"
         "was compiled from, and how many of its entries have names.",
         "tallowmere-cli header --json demo.wdg", headerCommand},
        {"entry", "ARCHIVE ROW", 2, 2, join({{kJson}, kArchive}), "show one entry's information",
         "Shows the window's entry information for ROW: a row number, a key (item3) or a name or\n"
         "pattern that names one entry as list shows it; with --json the same object\n"
         "'list --json --long' gives for it.",
         "tallowmere-cli entry --json demo.wdg 0", entryCommand},
        {"cat", "ARCHIVE ROW|KEY|NAME|PATTERN...", 2, kAnyNumber, join({kFilters, kSelection, kArchive}),
         "write entries' data to standard output",
         "Writes the data of each ROW or KEY (item3), or of each listed line a NAME or PATTERN\n"
         "matches, one after another to standard output.",
         "tallowmere-cli cat demo.wdg weapons.json", catCommand},
        {"extract", "ARCHIVE DEST [PATTERN...]", 1, kAnyNumber,
         join({{{"--dirs", 0, nullptr, "make sub-folders for directories longer than two characters"},
                {"--rows", 0, "LIST", "take these rows only, e.g. 0-5,9"},
                {"--overwrite", 0, "POLICY",
                 "when a file exists: replace (default), skip, rename (to \"name (2).ext\") or fail"},
                {"--on-error", 0, "POLICY", "when a file cannot be written: skip (default) or abort"},
                {"--directory", 'C', "DIR", "extract into DIR (instead of the DEST argument)"},
                {"--mkdir", 0, nullptr, "create DEST when it does not exist"},
                {"--verbose", 'v', nullptr, "name each file as it is written"},
                kQuiet},
               kFilters,
               kSelection,
               kArchive}),
         "write the listed entries as files into a folder",
         "Writes every line the list shows (or the lines PATTERNs or --rows take) into the\n"
         "existing folder DEST. Files there are replaced unless --overwrite says otherwise; a file\n"
         "written earlier in the same run is never lost silently: the summary names it. An archive\n"
         "holds at most 5001 entries; directories of one or two characters give no sub-folder.\n"
         "The exit status is 1 unless every file was written.",
         "tallowmere-cli extract --mkdir demo.wdg out '*.json'\n"
         "tallowmere-cli extract --overwrite rename --mkdir -C out demo.wdg",
         extractCommand},
        {"gen",
         "LISTING OUTPUT",
         2,
         2,
         {kQuiet},
         "write a catalogue from a developer listing",
         "The catalogue generator without its window: reads LISTING and writes Files.txt lines\n"
         "to OUTPUT ('-' for standard output).",
         "tallowmere-cli gen listing.txt Files.txt",
         genCommand},
        {"hash",
         "TEXT...",
         1,
         kAnyNumber,
         {{"--type", 0, nullptr, "hash TEXT as a type name"}},
         "print the catalogue key of names",
         "Prints each TEXT's catalogue key, a tab and the TEXT: the game's hash of a file name\n"
         "(letters in either case hash alike), or with --type of a type name.",
         "tallowmere-cli hash icevan.pie",
         hashCommand},
        {"catalogue",
         "SOURCE...",
         1,
         kAnyNumber,
         {{"--types", 0, nullptr, "write Types.txt lines instead of Files.txt lines"},
          {"--output", 'o', "FILE", "write to FILE ('-' for standard output, the default)"},
          {"--force", 0, nullptr, "write lines beyond the catalogue's searchable rows too"},
          kQuiet},
         "build catalogue lines from resource lists",
         "Reads resource lists (.wrf files, or folders searched for them) and writes Files.txt\n"
         "lines, or Types.txt lines. Nothing is written when a list can't be read or parsed, or\n"
         "when lines would lie past the searchable rows (5000 names, 50 types) without --force.",
         "tallowmere-cli catalogue -o Files.txt demo.wrf",
         catalogueCommand},
        {"render", "ARCHIVE ROW OUTPUT.png", 3, 3,
         join({{{"--size", 0, "WxH", "the picture's size in pixels (default 480x360)"},
                {"--yaw", 0, "DEG", "turn the model about its vertical axis (default 30)"},
                {"--pitch", 0, "DEG", "look down onto the model (default 25)"},
                {"--level", 0, "N", "draw level N only, from 1 (default: all levels)"},
                {"--team", 0, "N", "in player N's team colour, 0 to 7 (default 0)"}},
               kArchive}),
         "draw a model or a map to a PNG picture as the viewer does",
         "Draws the model at ROW of ARCHIVE (a row, a key such as item22 or a name) to a PNG\n"
         "picture, as the viewer draws it: textured with its texture page when the archive holds\n"
         "it, else in flat grey. A map (Game.map) is drawn as the viewer's Map form draws it, from\n"
         "above, its tiles from the tileset's page when the archive holds one; --size then sets\n"
         "the side the map fits (default 512), and --yaw, --pitch and --level do not apply.\n"
         "A model whose polygons would cover more than 64 times the picture's pixels is refused.\n"
         "OUTPUT is replaced only once complete.",
         "tallowmere-cli render --size 800x600 --yaw 90 demo.wdg 22 truck.png", renderCommand},
        {"convert", "ARCHIVE ROW OUTPUT", 3, 3, kArchive,
         "write an entry in a standard format: a model as OBJ, a picture as PNG",
         "Converts the entry at ROW of ARCHIVE (a row, a key or a name) to a standard format chosen\n"
         "by OUTPUT's extension: .obj, a model as Wavefront OBJ, with an MTL file and its texture\n"
         "page as a PNG beside it (same name, .mtl and .png) when the archive holds the page;\n"
         ".png, a picture (PCX, PNG or any other the viewer shows) as PNG. Every file is replaced\n"
         "only once complete.",
         "tallowmere-cli convert demo.wdg 22 truck.obj", convertCommand},
        {"names", "ARCHIVE", 1, 1, join({{kJson}, kArchive}),
         "list the file names the archive's own texts mention",
         "Lists the file names the archive's text entries mention (models naming their texture\n"
         "pages, stats naming models and sounds, scripts, level files and resource lists naming\n"
         "what they load), one line per name and entry that mentions it: key, name (with the\n"
         "mention's directory), the mentioning line's key, its file, and named (the name now names\n"
         "an entry the catalogues left unnamed), known (it matches an entry that already had a\n"
         "name), ambiguous (another name has the same hash) or missing (no entry has its hash).\n"
         "With --no-content-names it reports what would be named, but names nothing.",
         "tallowmere-cli names demo.wdg", namesCommand},
        {"refs", "ARCHIVE [ROW]", 1, 2,
         join({{kJson, {"--missing", 0, nullptr, "print the mentions that match no entry of the archive"}},
               kArchive}),
         "show which entries use which",
         "Prints one line per link: the using line's key and file, then the used line's key and\n"
         "file, TAB-separated. With ROW, only the links from and to that row. With --missing,\n"
         "prints instead every mention that matches no entry of the archive (a model whose texture\n"
         "page the archive lacks): the mentioning line's key and file and the name; the exit\n"
         "status is then 1 when there is any.",
         "tallowmere-cli refs demo.wdg\n"
         "tallowmere-cli refs --json demo.wdg 0",
         refsCommand},
        {"export-wz", "ARCHIVE DEST", 2, 2,
         join({{{"--map", 0, "N",
                 "export map N only, from 1 in the archive's order (repeatable; default: all)"},
                {"--name", 0, "NAME",
                 "the map's name (one map; beginning with a letter, at most 16 characters; default: "
                 "its .gam's level name, else the archive's level file, else its folder, else the "
                 "archive's name and the map's number)"},
                {"--players", 0, "N",
                 "the level's players, 1 to 10 (one map; default: the archive's level file, else "
                 "every player its objects name)"},
                {"--tileset", 0, "NAME",
                 "arizona, urban or rockies (default: the archive's level file, else the "
                 "nearest to the map's terrain types)"},
                {"--objects", 0, "FORM", "bjo (default: copy what the game reads, convert the rest) or json"},
                {"--mod", 0, "NAME", "also write DEST/NAME.wz, a mod of the archive's other entries"},
                kJson,
                kQuiet},
               kArchive}),
         "export maps (and a mod) as .wz packages for Warzone 2100 4.x",
         "Writes each map of ARCHIVE, found by its files' data, as DEST/<players>c-<name>.wz, a\n"
         "map package today's game loads: the level file, the .gam and the map's folder under\n"
         "multiplay/maps/, names in lower case. Object files the game reads are copied, older ones\n"
         "converted. What the game would refuse, or accept and then play wrongly (a map version\n"
         "below 10, a side over 256, tile numbers beyond the tileset, more players than start\n"
         "positions, an owner beyond the game's players), is an error naming the map: nothing is\n"
         "written for it and the other maps still are. A name another package of the run or one of\n"
         "the game's own maps has is numbered; one from the archive that the game's level parser\n"
         "would refuse is changed, and the report says how. With\n"
         "--mod, the other entries become DEST/NAME.wz: PCX pages as PNG, WAV sounds as Ogg\n"
         "Vorbis; comma-separated stats, old scripts, entries whose name or folder extraction\n"
         "would refuse and entries no folder is known for are left out, each named in the report.\n"
         "Each package is written beside its name, read back and checked, and only then takes it;\n"
         "a write-protected one already there is kept. DEST is made when missing (its parent must\n"
         "exist).",
         "tallowmere-cli export-wz maps.wdg wz\n"
         "tallowmere-cli export-wz --map 1 --name dune --tileset arizona --json maps.wdg wz\n"
         "tallowmere-cli export-wz --objects json --mod demo-mod maps.wdg wz",
         exportWzCommand},
        {"unpack", "ARCHIVE FOLDER", 2, 2, join({{kJson}, {kCatalogues, kNoContentNames, kNoRemember}}),
         "write an archive's files, resource lists and manifest into a folder",
         "Writes every entry's data of ARCHIVE into FOLDER (made when missing; it must be empty),\n"
         "under sub-folders for known directories, one resource list (.wrf) per list of the archive\n"
         "and the manifest 'archive.manifest', which records everything pack needs to rebuild it.\n"
         "Entries without a name are written as $HASH; pass-through entries have no data file.",
         "tallowmere-cli unpack demo.wdg demo-files", unpackCommand},
        {"pack",
         "FOLDER OUTPUT",
         2,
         2,
         {{"--wdg4", 0, nullptr, "write a WDG4 archive (no internal ID, name or required archives)"},
          {"--strict", 0, nullptr,
           "refuse to pack when a file of FOLDER would be left out, a list holds a line the manifest "
           "doesn't, or a type name is one the type catalogue doesn't know"},
          {"--follow-links", 0, nullptr,
           "pack the files that symbolic links in FOLDER name (refused otherwise)"},
          {"--embed-names", 0, nullptr,
           "store the files' names and directories in the archive as the entry tallowmere-names.wrf, a "
           "resource list every copy of the program names the entries from"},
          {"--type", 0, "TYPE",
           "the type of the files of a plain folder whose extension the type catalogue knows no type for "
           "(MISCDATA, say; refused otherwise)"},
          kQuiet,
          kBackup,
          kReplaceProtected,
          kCatalogues,
          kNoRemember},
         "build an archive from an unpacked folder or from resource lists",
         "Builds the archive OUTPUT from FOLDER: from its manifest 'archive.manifest' when it has\n"
         "one, otherwise from the resource lists (.wrf) in it and the files they name, hashed with\n"
         "the game's hash, with a WDG5 header of ID 0 named after the folder; with neither, from\n"
         "every file below FOLDER (hidden ones aside), one list named after the folder, each path\n"
         "giving a directory and each file typed as 'add' types it (--type TYPE for the files of\n"
         "an extension no type has). A name that carries its hash\n"
         "($1CE6AF7.png), a type $4E14 and a list $A11CE36.wrf keep those hashes. Files nothing\n"
         "packs are named ('not packed: ...'). A missing file is an error that names it, and\n"
         "nothing is written. Every data file must lie inside FOLDER: an absolute path, a '..'\n"
         "leading out or a symbolic link is refused (--follow-links allows links). OUTPUT may not\n"
         "be the manifest, a list or a data file. The archive is written beside OUTPUT, read back\n"
         "and checked, and only then takes its name. The names the folder gives are remembered\n"
         "(--no-remember: not).\n"
         "\n"
         "Resource list lines (.wrf):\n"
         "  /* comment */  // comment\n"
         "  directory \"stats\"            the folder of the file lines after it ('/' or '\\')\n"
         "  file SBODY \"body.json\"        a file of that type: FOLDER/stats/body.json\n"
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
         "hashed. Quoted texts take \\\" \\\\ and \\xHH.",
         "tallowmere-cli pack mymod mymod.wdg\n"
         "tallowmere-cli unpack demo.wdg demo-files && tallowmere-cli pack demo-files demo2.wdg",
         packCommand},
        {"add",
         "ARCHIVE FILE...",
         2,
         kAnyNumber,
         {{"--list", 0, "WRF",
           "the resource list, by name or $HASH (default: the first); a name the archive lacks makes a new "
           "list"},
          {"--type", 0, "TYPE",
           "the entry type (default: a replaced entry keeps its own; a new one takes its name's catalogue "
           "row, else the one type of its extension)"},
          {"--flag", 0, "N", "the software flag, 0 to 255 (default: kept, or 0)"},
          {"--page", 0, "N", "the texture page, 0 to 255 (default: kept, or 0)"},
          {"--replace", 0, nullptr, "replace an entry of another name that has the same hash"},
          {"--strict", 0, nullptr, "refuse a --type the type catalogue does not know (else a note)"},
          {"--dir", 0, "DIR",
           "the folder the game loads the file from, checked against the catalogue and remembered with the "
           "name (archives store no directories)"},
          {"--name", 0, "NAME", "the name in the archive (default: the file's own; one FILE only)"},
          kBackup,
          kReplaceProtected,
          kCatalogues,
          kNoRemember},
         "add files to an archive, or replace entries of the same name",
         "Adds each FILE to a resource list of ARCHIVE, or replaces the data of the entry with the\n"
         "same name hash where it is (and says so); a replaced entry keeps its type, flag, page and\n"
         "other fields unless an option sets them. An entry of that name in another list than\n"
         "--list names, or in several lists, is refused and the lists named. A name whose hash\n"
         "equals that of a different name already in the archive is refused (unless --replace): the\n"
         "game could not tell them apart. A new entry's type comes from --type, else the name\n"
         "catalogue's row for it, else its extension's one type; an extension with several types\n"
         "needs --type. ARCHIVE is locked while it is read and rewritten (another run waits), written\n"
         "beside itself, checked, then renamed.",
         "tallowmere-cli add --list cam1.wrf --type MISCDATA demo.wdg listing.txt",
         addCommand},
        {"delete", "ARCHIVE ROW|KEY|NAME|PATTERN...", 2, kAnyNumber,
         join({{{"--all", 0, nullptr, "delete every entry a NAME or PATTERN names, not only a single one"},
                kBackup,
                kReplaceProtected},
               kFilters,
               {kCatalogues, kNoContentNames, kNoRemember}}),
         "remove entries from an archive by row, key, name or pattern",
         "Removes entries from ARCHIVE: by row or key, as 'tallowmere-cli list' numbers them, or by\n"
         "name or pattern, matched as extract matches them against the names list shows ($HASH, or\n"
         "a file name whose hash the entry has, find entries no line shows). A NAME that names\n"
         "several entries is refused with their list unless --all is given. Every argument must\n"
         "match, or nothing is changed.",
         "tallowmere-cli delete demo.wdg icevan.pie\n"
         "tallowmere-cli delete --all demo.wdg Feat.bjo",
         deleteCommand},
        {"set",
         "ARCHIVE",
         1,
         1,
         {{"--id", 0, "N", "the internal ID, 0 to 4294967295"},
          {"--name", 0, "TEXT", "the internal name, at most 15 bytes of Latin-1"},
          {"--require", 0, "ID:NAME", "a required archive; given once or more, replaces the list"},
          {"--no-requires", 0, nullptr, "remove every required archive"},
          kBackup,
          kReplaceProtected,
          kCatalogues},
         "change the header of a WDG5 archive",
         "Changes the internal ID, the internal name or the required archives of a WDG5 archive (a\n"
         "WDG4 archive has no header to set).",
         "tallowmere-cli set --id 7 --name mymod --require 0:warzone demo.wdg",
         setCommand},
        {"verify",
         "ARCHIVE",
         1,
         1,
         {kJson},
         "check how an archive's records lie in the file",
         "Reads every record of ARCHIVE and checks how they lie in the file: a directory or data\n"
         "past the end, a directory overlapping the header, the table or another directory, data\n"
         "overlapping a directory, counts that cannot add up. Each problem is printed with the\n"
         "entry it concerns, and the exit status is 1. Notes (two entries of a list with one name\n"
         "hash, shared data, gaps) are printed too but do not fail.",
         "tallowmere-cli verify demo.wdg",
         verifyCommand},
    };
    // A reference to the static table; the table is never rebuilt.
    return table;
}

// Accepted by every command. commandHelp appends these after each command's own options, and
// usageSummary lists only these.
const std::vector<OptionSpec>& globalOptions()
{
    // Built once, like the command table, and kept for the whole run.
    static const std::vector<OptionSpec> options = {
        {"--help", 'h', nullptr, "show the help of the command (or this summary)"},
        {"--version", 0, nullptr, "show the program's version"},
    };
    return options;
}

// Forms the left column of an option line. kQuiet gives "-q, --quiet" and kCatalogues gives "
// --catalogues DIR": four spaces stand in for the missing "-x, ", so the long names line up.
std::string optionSynopsis(const OptionSpec& option)
{
    // A shortName of 0 means the option has no short form.
    std::string text = option.shortName ? std::string("-") + option.shortName + ", " : std::string("    ");
    text += option.name;
    // valueName is null for a switch, so only options that take a value show a placeholder such as
    // DIR or POLICY.
    if (option.valueName)
        text += std::string(" ") + option.valueName;
    return text;
}

namespace {

// The column where every description starts. This is two spaces of indent plus a synopsis padded
// to this width.
constexpr std::size_t kDescriptionColumn = 26;
// Descriptions wrap before passing this width. A single word longer than the space left still goes
// on its line whole.
constexpr std::size_t kLineWidth = 100;

// Writes one block per option: the synopsis, then its description wrapped under
// kDescriptionColumn, each block ending with a newline.
void writeOptions(std::ostream& out, const std::vector<OptionSpec>& options)
{
    for (const OptionSpec& option : options) {
        std::string line = "  " + optionSynopsis(option);
        // A synopsis shorter than the column is padded out to it. "  -C, --directory DIR" is 21
        // characters and gets 5 spaces. One of 26 or more characters would leave no gap, so the
        // description starts on the next line, indented instead.
        if (line.size() < kDescriptionColumn)
            line.resize(kDescriptionColumn, ' ');
        else
            line += "\n" + std::string(kDescriptionColumn, ' ');
        // The description is wrapped at word boundaries under its own column.
        std::istringstream words(option.description);
        // Counts the characters after the last line break. With no break, rfind returns npos, and
        // size - npos - 1 wraps around in unsigned arithmetic to size itself. Either branch
        // therefore leaves column at 26.
        std::size_t column = line.size() - line.rfind('\n') - 1;
        bool first = true;
        // Reading with >> splits on any whitespace, so repeated spaces and line breaks inside a
        // description collapse into single spaces.
        for (std::string word; words >> word; first = false) {
            // The first word always goes beside the synopsis. A later word moves to a fresh line
            // when it and its space would pass 100: at column 95, "catalogue" (9) gives 95 + 1 + 9
            // = 105, so it wraps to column 26.
            if (!first && column + 1 + word.size() > kLineWidth) {
                line += "\n" + std::string(kDescriptionColumn, ' ');
                column = kDescriptionColumn;
            } else if (!first) {
                // The space between words is counted too, so the width test above stays exact.
                line += ' ';
                ++column;
            }
            line += word;
            column += word.size();
        }
        // The whole block, with any wrapped lines, is written at once.
        out << line << "\n";
    }
}

} // namespace

// Lists the commands twice, first as usage lines and then as summary lines, then the global
// options and the notes that hold for every command. It is shown when no single command's help is
// asked for.
std::string usageSummary()
{
    std::ostringstream out;
    out << "Usage:\n";
    for (const CommandSpec& command : commandTable()) {
        std::string name = command.name;
        // resize both pads and cuts. The longest names, "catalogue" and "export-wz", are exactly
        // nine characters, so a longer command name would be shortened on its usage line.
        name.resize(9, ' ');
        out << "  tallowmere-cli " << name << " [OPTION...] " << command.arguments << "\n";
    }
    out << "\nCommands:\n";
    for (const CommandSpec& command : commandTable()) {
        std::string name = command.name;
        // Eleven columns leave at least two spaces between a nine-character name and its summary.
        name.resize(11, ' ');
        out << "  " << name << command.summary << "\n";
    }
    out << "\nOptions:\n";
    // Command options are left out here. They appear only in commandHelp, under each command.
    writeOptions(out, globalOptions());
    // Describes the default order commandCatalogues follows, so the user can see where each
    // catalogue is read from without naming --catalogues.
    out << "\nCatalogues: Files.txt and Types.txt are each read from the user's folder\n"
           "($XDG_DATA_HOME/Tallowmere, by default ~/.local/share/Tallowmere) when there, else from the\n"
           "program's folder; --catalogues DIR reads both from DIR only.\n";
    // The parsing rules every command shares: options on either side of the command word, "--"
    // ending them, and both value forms.
    out << "\nOptions go before or after the command word; '--' ends them. Values follow as\n"
           "'--opt value' or '--opt=value'. ARCHIVE may be '-' for standard input.\n"
           "'tallowmere-cli CMD --help' explains one command.\n"
           "\nExit status: 0 success, 1 failure, 2 usage error.\n";
    return out.str();
}

// Writes the usage line, the help text, the command's own options, then the global options, and
// finally the examples. The option lists are wrapped as in writeOptions.
std::string commandHelp(const CommandSpec& command)
{
    std::ostringstream out;
    out << "Usage: tallowmere-cli " << command.name << " [OPTION...] " << command.arguments << "\n\n"
        << command.help << "\n\nOptions:\n";
    // Two calls rather than one joined list. Both share one "Options:" heading, and the global
    // options always come last.
    writeOptions(out, command.options);
    writeOptions(out, globalOptions());
    out << "\nExamples:\n";
    // getline splits the examples on '\n', so each example string in the table may hold several
    // commands, each printed indented by two spaces.
    std::istringstream examples(command.examples);
    for (std::string line; std::getline(examples, line);)
        out << "  " << line << "\n";
    return out.str();
}

} // namespace tallowmere::cli
