// Hostile names and directories from a catalogue: extracting into P/up/D must leave everything
// outside D exactly as it was, write every entry at its documented place under D or report it,
// and make the command line fail when any entry was refused.

#include "archive/FileListFilter.h"
#include "cli/Cli.h"
#include "extract/ExtractEngine.h"
#include "gamehash/HashText.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace tallowmere;
using tallowmere::testing::ArchiveWriter;
using tallowmere::testing::readFile;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// What becomes of an entry.
enum class Fate
{
    Lands,   // written at the given path under D
    Refused, // reported as an unsafe name or directory
    Link,    // reported because a sub-folder on its way is a symbolic link
    // Reported because the file system cannot take the name: too long, it already fails the
    // deletion of any file there (with ENAMETOOLONG, not "no such file"), so the access question.
    Reported,
};

struct Case
{
    std::string what;
    std::string name;
    std::string directory;
    Fate fate;
    std::string lands; // relative to D; for Lands
};

// One node of a folder tree as it stands: kind, size, modification time (ns), and the file's
// contents or the link's target.
struct Node
{
    char kind = '?';
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    std::string content;

    bool operator==(const Node& other) const
    {
        return kind == other.kind && size == other.size && modified == other.modified &&
               content == other.content;
    }
};

std::ostream& operator<<(std::ostream& out, const Node& node)
{
    return out << node.kind << " " << node.size << " bytes, mtime " << node.modified;
}

// Everything under `root` but the folder `skip` and what it holds.
std::map<std::string, Node> snapshot(const std::string& root, const std::string& skip)
{
    std::map<std::string, Node> nodes;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == fs::path(skip)) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info
        {};
        EXPECT_EQ(::lstat(it->path().c_str(), &info), 0);
        Node node;
        node.modified = std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
        if (S_ISLNK(info.st_mode)) {
            node.kind = 'l';
            node.content = fs::read_symlink(it->path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            node.kind = 'd';
        } else {
            node.kind = 'f';
            node.size = static_cast<std::uintmax_t>(info.st_size);
            node.content = readFile(it->path().string());
        }
        nodes[fs::relative(it->path(), root).string()] = node;
    }
    return nodes;
}

// The regular files under `root`, relative to it, with their contents.
std::map<std::string, std::string> files(const std::string& root)
{
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file() && !item.is_symlink())
            found[fs::relative(item.path(), root).string()] = readFile(item.path().string());
    return found;
}

std::string payload(std::size_t row)
{
    return "payload of row " + std::to_string(row);
}

} // namespace

TEST(HostileNames, NothingOutsideTheDestinationChangesAndEveryEntryLandsOrIsReported)
{
    const std::string nul("nul\0.txt", 8);
    const std::string nulDir("ab\0cd", 5);
    // clang-format off
    const std::vector<Case> cases = {
        // what                          name                     directory              fate            lands (under D)
        {"name ..",                      "..",                    "",                    Fate::Refused,  ""},
        {"name ..\\..\\x",               "..\\..\\x",             "",                    Fate::Refused,  ""},
        {"name a\\..\\..\\x",            "a\\..\\..\\x",          "",                    Fate::Refused,  ""},
        {"name with a leading \\",       "\\lead.txt",            "",                    Fate::Refused,  ""},
        {"name with a leading /",        "/lead.txt",             "",                    Fate::Refused,  ""},
        {"name C:",                      "C:",                    "",                    Fate::Refused,  ""},
        {"name \\\\?\\",                 "\\\\?\\",               "",                    Fate::Refused,  ""},
        {"empty name",                   "",                      "",                    Fate::Refused,  ""},
        {"name .",                       ".",                     "",                    Fate::Refused,  ""},
        {"name with a NUL",              nul,                     "",                    Fate::Refused,  ""},
        {"name of 255 bytes",            std::string(255, 'n'),   "",                    Fate::Lands,    std::string(255, 'n')},
        {"name of 256 bytes",            std::string(256, 'm'),   "",                    Fate::Reported, ""},
        {"128 Latin-1 bytes, 256 in UTF-8", std::string(128, '\xe9'), "",                Fate::Reported, ""},
        {"directory .. (too short)",     "d1.txt",                "..",                  Fate::Lands,    "d1.txt"},
        {"directory ..\\",               "d16.txt",               "..\\",                Fate::Refused,  ""},
        {"directory ..\\..\\x",          "d2.txt",                "..\\..\\x",           Fate::Refused,  ""},
        {"directory a\\..\\..\\x",       "d3.txt",                "a\\..\\..\\x",        Fate::Refused,  ""},
        {"directory with a leading \\",  "d4.txt",                "\\lead",              Fate::Lands,    "lead/d4.txt"},
        {"directory /abs/x",             "d5.txt",                "/abs/x",              Fate::Refused,  ""},
        {"directory C: (too short)",     "d6.txt",                "C:",                  Fate::Lands,    "d6.txt"},
        {"directory C:\\x",              "d7.txt",                "C:\\x",               Fate::Refused,  ""},
        {"directory \\\\?\\",            "d8.txt",                "\\\\?\\",             Fate::Lands,    "?/d8.txt"},
        {"directory \\\\?\\C:\\x",       "d9.txt",                "\\\\?\\C:\\x",        Fate::Refused,  ""},
        {"directory with an empty level", "d10.txt",              "a\\\\b",              Fate::Lands,    "a/b/d10.txt"},
        {"directory .\\x",               "d11.txt",               ".\\x",                Fate::Refused,  ""},
        {"directory ... (a plain name)", "d12.txt",               "...",                 Fate::Lands,    ".../d12.txt"},
        {"directory with a NUL",         "d13.txt",               nulDir,                Fate::Refused,  ""},
        {"directory level of 255 bytes", "d14.txt",               std::string(255, 'c'), Fate::Lands,    std::string(255, 'c') + "/d14.txt"},
        {"directory level of 256 bytes", "d15.txt",               std::string(256, 'e'), Fate::Lands,    "d15.txt"},
        {"a link in D to a file in P",   "link.txt",              "",                    Fate::Lands,    "link.txt"},
        {"a hard link in D to P's file", "hard.txt",              "",                    Fate::Lands,    "hard.txt"},
        {"a link in D to a folder in P", "dirlink",               "",                    Fate::Lands,    "dirlink"},
        {"directory: a link to P/outside", "weapons.txt",         "stats",               Fate::Link,     ""},
        {"directory: a link one level down", "w2.txt",            "deep\\stats",        Fate::Link,     ""},
        {"directory: a link to P's file", "w3.txt",               "filelink",            Fate::Link,     ""},
        {"directory: a dangling link",   "w4.txt",                "dangling\\made",     Fate::Link,     ""},
    };
    // clang-format on

    // P holds sentinels wherever an escape would land: P/x and P/up/x for "..\..\x" and
    // "a\..\..\x" from D, the names the too-short directories would reach, and the targets of a
    // symbolic link, a hard link and a folder link that D holds under entries' names: the links
    // are replaced, never written through. Links that D holds under sub-folders' names are never
    // followed, nor is anything made where a dangling one points.
    TempDir p;
    const std::string d = p.file("up/D");
    for (const char* sentinel :
         {"x", "up/x", "sentinel.txt", "hard.txt", "folder/inside.txt", "d1.txt", "up/d1.txt", "lead.txt",
          "up/lead.txt", "outside/weapons.txt", "outside/w2.txt"})
        p.write(sentinel, std::string("sentinel ") + sentinel);
    const auto prepareDestination = [&] {
        fs::remove_all(d);
        fs::create_directories(d);
        fs::create_symlink(p.file("sentinel.txt"), d + "/link.txt");
        fs::create_hard_link(p.file("hard.txt"), d + "/hard.txt");
        fs::create_directory_symlink(p.file("folder"), d + "/dirlink");
        fs::create_directory_symlink(p.file("outside"), d + "/stats");
        fs::create_directory(d + "/deep");
        fs::create_directory_symlink(p.file("outside"), d + "/deep/stats");
        fs::create_symlink(p.file("sentinel.txt"), d + "/filelink");
        fs::create_directory_symlink(p.file("nowhere"), d + "/dangling");
    };

    // The catalogue comes from a Files.txt, read one byte per character: a NUL is kept like any
    // other byte.
    std::string filesTxt;
    ArchiveWriter writer;
    writer.wdg5(1, "hostile").list(0x50);
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const auto hash = static_cast<std::uint32_t>(0x1000 + row);
        filesTxt += hashKey(hash) + "," + cases[row].name + ",MISCDATA," + cases[row].directory + "\n";
        writer.entry(hash, payload(row));
    }
    const std::string catalogueFolder = p.file("catalogues");
    p.write("catalogues/Files.txt", filesTxt);
    Catalogues catalogues;
    ASSERT_TRUE(loadCatalogues(catalogueFolder, catalogues).ok);
    const std::string archivePath = p.write("hostile.wdg", writer.build());
    const LoadOutcome outcome = loadArchive(archivePath, catalogues, {});
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.error;
    const LoadedArchive& archive = *outcome.archive;
    ASSERT_EQ(archive.entries.count(), static_cast<int>(cases.size()));
    EXPECT_EQ(archive.entries[9].name, nul) << "the NUL came through the catalogue";

    // What D must hold afterwards, and what must be reported.
    std::map<std::string, std::string> expected;
    std::uint64_t landing = 0, refused = 0, reported = 0;
    for (std::size_t row = 0; row < cases.size(); ++row) {
        switch (cases[row].fate) {
        case Fate::Lands:
            expected[cases[row].lands] = payload(row);
            ++landing;
            break;
        case Fate::Refused:
        case Fate::Link:
            ++refused;
            break;
        case Fate::Reported:
            ++reported;
            break;
        }
    }

    prepareDestination();
    const auto before = snapshot(p.path(), d);

    // Through the engine, row by row.
    ViewFilters everything;
    everything.duplicates = true;
    std::vector<ExtractItem> items;
    for (const FileListItem& line : fileListItems(archive.entries, everything))
        items.push_back({line.key, false});
    ASSERT_EQ(items.size(), cases.size());
    std::map<int, ExtractProblem> problems;
    ExtractCallbacks callbacks;
    callbacks.question = [&](const ExtractProblem& problem) {
        EXPECT_EQ(problems.count(problem.row), 0u) << "asked twice about row " << problem.row;
        problems[problem.row] = problem;
        return ExtractAnswer::Ignore;
    };
    const ExtractReport report = extractFiles(archive, items, d, true, true, callbacks);

    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        const auto asked = problems.find(static_cast<int>(row));
        switch (c.fate) {
        case Fate::Lands:
            EXPECT_EQ(asked, problems.end()) << c.what << ": " << asked->second.path;
            EXPECT_EQ(readFile(d + "/" + c.lands), payload(row)) << c.what;
            break;
        case Fate::Refused:
        case Fate::Link:
            if (asked == problems.end())
                ADD_FAILURE() << c.what << ": not reported";
            else
                EXPECT_EQ(asked->second.kind, c.fate == Fate::Refused ? ExtractProblemKind::UnsafePath
                                                                      : ExtractProblemKind::FolderLink)
                    << c.what;
            break;
        case Fate::Reported:
            if (asked == problems.end())
                ADD_FAILURE() << c.what << ": not reported";
            else
                EXPECT_EQ(asked->second.kind, ExtractProblemKind::Access) << c.what;
            break;
        }
    }
    EXPECT_EQ(problems.size(), refused + reported);
    EXPECT_EQ(report.written, landing);
    EXPECT_EQ(report.refused, refused);
    EXPECT_EQ(report.skipped, reported);
    EXPECT_EQ(report.folderFallbacks,
              (std::vector<ExtractReport::FolderFallback>{
                  {d + "/" + std::string(256, 'e') + "/", ENAMETOOLONG, d + "/d15.txt"}}));
    EXPECT_EQ(files(d), expected);
    EXPECT_FALSE(fs::is_symlink(d + "/link.txt")) << "the link itself was replaced";
    EXPECT_FALSE(fs::is_symlink(d + "/dirlink"));
    EXPECT_EQ(snapshot(p.path(), d), before) << "nothing outside D was created, changed or deleted";

    // Through the command line: the same files, and a failing exit status.
    prepareDestination();
    const auto beforeCli = snapshot(p.path(), d);
    std::ostringstream out, err;
    cli::Environment env;
    env.programDir = TALLOWMERE_PROGRAM_DIR;
    const int status =
        cli::run({"extract", "--dirs", "--duplicates", "--catalogues", catalogueFolder, archivePath, d}, out,
                 err, env);
    EXPECT_EQ(status, 1) << err.str();
    EXPECT_EQ(out.str(), std::to_string(landing) + " of " + std::to_string(cases.size()) +
                             " files written to " + d + " (" + std::to_string(reported) + " skipped, " +
                             std::to_string(refused) + " refused)\n");
    EXPECT_EQ(files(d), expected);
    EXPECT_EQ(snapshot(p.path(), d), beforeCli);
    // The command line gives the system's reason and its own wording, not the window's advice.
    EXPECT_NE(err.str().find("Couldn't access the file " + d + "/" + std::string(256, 'm') +
                             ": File name too long."),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("Couldn't extract the file " + d + "/stats/weapons.txt: the folder " + d +
                             "/stats is a symbolic link, which extraction never follows."),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("Choose Ignore"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("write-protected"), std::string::npos) << err.str();
}
