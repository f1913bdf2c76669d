/*
 * Builds each folder layout under a temporary root and checks how the program's data folder and
 * its two catalogue files, Files.txt and Types.txt, are found. programFolder turns the
 * executable's folder into the program folder, and DataFolders pairs that with the user folder.
 * cataloguePaths then picks each catalogue from a folder given as an option, the user folder or
 * the program folder. The remaining tests cover userFolder's environment rules and
 * generatorFolder's choice between the program and user folders.
 */
#include "settings/DataFolders.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sys/stat.h>

using namespace tallowmere;
using tallowmere::testing::TempDir;

namespace {

// One layout of folders and files under a temporary root, and where the program should look.
// Every path is relative to the root; "-" names no user folder at all.
struct FolderCase
{
    const char* name;
    std::vector<std::string> files;
    // Passed on as written, trailing slash included, so a case can check that programFolder
    // accepts one.
    std::string executableDir;
    std::string userDir;
    // Set, relative to the root, only for the cases that give the catalogues option; the folder
    // need not hold both files.
    std::optional<std::string> cataloguesOption;
    // The expected paths are compared after passing through at(), so they never carry a trailing
    // slash.
    std::string expectedProgram;
    std::string expectedFiles;
    std::string expectedTypes;
};

// Test names say enough; gtest would otherwise print the case's bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

// A program laid out under an install prefix: the executable in usr/bin, and its data, catalogues
// included, in usr/share/tallowmere.
const std::vector<std::string> kInstalled = {"usr/bin/tallowmere", "usr/share/tallowmere/Files.txt",
                                             "usr/share/tallowmere/Types.txt",
                                             "usr/share/tallowmere/Readme.htm"};

// Returns the installed layout's files followed by the extra ones given.
std::vector<std::string> installedWith(std::vector<std::string> more)
{
    more.insert(more.begin(), kInstalled.begin(), kInstalled.end());
    return more;
}

const FolderCase kFolderCases[] = {
    {"BuildTree",
     {"build/bin/tallowmere", "build/bin/Files.txt", "build/bin/Types.txt"},
     "build/bin",
     "home/.local/share/Tallowmere",
     std::nullopt,
     "build/bin",
     "build/bin/Files.txt",
     "build/bin/Types.txt"},
    {"InstallPrefix", kInstalled, "usr/bin", "home/.local/share/Tallowmere", std::nullopt,
     "usr/share/tallowmere", "usr/share/tallowmere/Files.txt", "usr/share/tallowmere/Types.txt"},
    {"InstallPrefixGivenWithATrailingSlash", kInstalled, "usr/bin/", "-", std::nullopt,
     "usr/share/tallowmere", "usr/share/tallowmere/Files.txt", "usr/share/tallowmere/Types.txt"},
    {"RelocatedInstall",
     {"opt/moved/bin/tallowmere", "opt/moved/share/tallowmere/Files.txt",
      "opt/moved/share/tallowmere/Types.txt"},
     "opt/moved/bin",
     "home/.local/share/Tallowmere",
     std::nullopt,
     "opt/moved/share/tallowmere",
     "opt/moved/share/tallowmere/Files.txt",
     "opt/moved/share/tallowmere/Types.txt"},
    {"InstalledDataFolderMissingFallsBackToTheExecutablesFolder",
     {"usr/bin/tallowmere", "usr/share/other/Files.txt"},
     "usr/bin",
     "-",
     std::nullopt,
     "usr/bin",
     "usr/bin/Files.txt",
     "usr/bin/Types.txt"},
    {"UserCataloguesPresent",
     installedWith({"home/data/Tallowmere/Files.txt", "home/data/Tallowmere/Types.txt"}), "usr/bin",
     "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere", "home/data/Tallowmere/Files.txt",
     "home/data/Tallowmere/Types.txt"},
    {"UserNamesOnlyKeepTheProgramsTypes", installedWith({"home/data/Tallowmere/Files.txt"}), "usr/bin",
     "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere", "home/data/Tallowmere/Files.txt",
     "usr/share/tallowmere/Types.txt"},
    {"UserTypesOnlyKeepTheProgramsNames", installedWith({"home/data/Tallowmere/Types.txt"}), "usr/bin",
     "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere", "usr/share/tallowmere/Files.txt",
     "home/data/Tallowmere/Types.txt"},
    {"UserFolderWithoutCatalogues", installedWith({"home/data/Tallowmere/Files2.txt"}), "usr/bin",
     "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere", "usr/share/tallowmere/Files.txt",
     "usr/share/tallowmere/Types.txt"},
    {"UserFolderAbsent", kInstalled, "usr/bin", "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere",
     "usr/share/tallowmere/Files.txt", "usr/share/tallowmere/Types.txt"},
    {"AFolderNamedLikeACatalogueIsNoCatalogue", installedWith({"home/data/Tallowmere/Files.txt/inside"}),
     "usr/bin", "home/data/Tallowmere", std::nullopt, "usr/share/tallowmere",
     "usr/share/tallowmere/Files.txt", "usr/share/tallowmere/Types.txt"},
    {"CataloguesOptionOverridesTheUsersAndTheProgramsFiles",
     installedWith({"home/data/Tallowmere/Files.txt", "home/data/Tallowmere/Types.txt"}), "usr/bin",
     "home/data/Tallowmere", std::string("mine"), "usr/share/tallowmere", "mine/Files.txt", "mine/Types.txt"},
    {"CataloguesOptionInABuildTree",
     {"build/bin/Files.txt", "build/bin/Types.txt", "mine/Files.txt"},
     "build/bin",
     "-",
     std::string("mine"),
     "build/bin",
     "mine/Files.txt",
     "mine/Types.txt"},
};

// Each parameter runs in its own fixture, so every layout is built under its own TempDir.
class DataFolderRule : public ::testing::TestWithParam<FolderCase>
{
protected:
    TempDir root;

    // Maps a root-relative path to an absolute one and strips trailing slashes, so "usr/bin/" and
    // "usr/bin" compare equal. The loop stops at one character, so a lone "/" survives.
    std::string at(const std::string& relative) const
    {
        std::string path = root.path() + "/" + relative;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
};

// Creates every parent folder of path, one level per slash, and leaves the last component to be
// written as the file. mkdir errors, such as a level that already exists, are ignored. Searching
// from index 1 skips the leading slash of an absolute path, which would otherwise ask mkdir for an
// empty name.
void makeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
}

} // namespace

TEST_P(DataFolderRule, FindsEachFile)
{
    const FolderCase& c = GetParam();
    for (const std::string& file : c.files) {
        makeFolders(at(file));
        root.write(file, "x\n");
    }
    const std::string executableDir = root.path() + "/" + c.executableDir;
    // "-" becomes an empty user folder, the form DataFolders takes for no user folder at all.
    const DataFolders folders{programFolder(executableDir), c.userDir == "-" ? "" : at(c.userDir)};
    EXPECT_EQ(folders.program, at(c.expectedProgram));

    // The option is made absolute the same way as the expectations, so the returned catalogue
    // paths compare directly.
    const std::optional<std::string> option =
        c.cataloguesOption ? std::optional(at(*c.cataloguesOption)) : std::nullopt;
    const CataloguePaths paths = cataloguePaths(folders, option);
    EXPECT_EQ(paths.files, at(c.expectedFiles));
    EXPECT_EQ(paths.types, at(c.expectedTypes));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DataFolderRule, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& param) { return param.param.name; });

// XDG_DATA_HOME is used only when it is an absolute path, with its trailing slash dropped. When it
// is unset, empty or relative, HOME plus .local/share is used instead. When HOME is also unset,
// empty or relative, there is no user folder and the result is empty.
TEST(DataFolders, UserFolderFollowsTheXdgRules)
{
    struct Row
    {
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    };
    const Row rows[] = {
        {"/data/home", "/home/u", "/data/home/Tallowmere"},
        {"/data/home/", "/home/u", "/data/home/Tallowmere"},
        {nullptr, "/home/u", "/home/u/.local/share/Tallowmere"},
        {"", "/home/u", "/home/u/.local/share/Tallowmere"},
        {"relative/data", "/home/u", "/home/u/.local/share/Tallowmere"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "relative-home", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(userFolder(row.xdgDataHome, row.home), row.expected)
            << (row.xdgDataHome ? row.xdgDataHome : "(unset)") << " / " << (row.home ? row.home : "(unset)");
    }
}

// generatorFolder takes the two folders and a writability test. It chooses the program folder when
// that is writable, otherwise the user folder, and falls back to the program folder when there is
// no user folder.
TEST(DataFolders, GeneratorWritesIntoTheProgramsFolderOnlyWhenItCanBeWritten)
{
    const auto writable = [](const std::string&) { return true; };
    const auto readOnly = [](const std::string&) { return false; };
    EXPECT_EQ(generatorFolder({"/prog", "/user"}, writable), "/prog");
    EXPECT_EQ(generatorFolder({"/prog", "/user"}, readOnly), "/user");
    EXPECT_EQ(generatorFolder({"/prog", ""}, readOnly), "/prog")
        << "no user folder: the write fails and says so";

    TempDir dir;
    const std::string file = dir.write("plain", "x");
    // folderIsWritable holds only for an existing, writable folder: a missing path and a plain
    // file both fail. The one-argument generatorFolder below uses it as its test.
    EXPECT_TRUE(folderIsWritable(dir.path()));
    EXPECT_FALSE(folderIsWritable(dir.path() + "/missing"));
    EXPECT_FALSE(folderIsWritable(file));
    EXPECT_EQ(generatorFolder({dir.path() + "/missing", "/user"}), "/user");
    EXPECT_EQ(generatorFolder({dir.path(), "/user"}), dir.path());
}
