/*
 * Checks the resource-list parser from the outside. Each accepted text is parsed and its file
 * lines are flattened to one comparable string apiece. Each refused text must report exactly the
 * expected line and message. The folder normaliser is checked on its own. The cases fix that a
 * 'directory' line sets the folder only for the 'file' lines after it, and that an error names the
 * line where the problem starts, such as the line where an unclosed comment opens.
 */
#include "catalogue/ResourceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tallowmere;

namespace {

// Each file line as "TYPE name [directory] @line".
std::vector<std::string> described(const ParsedResourceList& parsed)
{
    std::vector<std::string> lines;
    for (const ResourceListFile& file : parsed.files)
        lines.push_back(file.type + " " + file.name + " [" + file.directory + "] @" +
                        std::to_string(file.line));
    return lines;
}

// One accepted input. what is only a label for the reader and is never passed to the parser; files
// holds the expected described() strings in the order the lines appear.
struct Accepted
{
    const char* what;
    std::string text;
    std::vector<std::string> files;
};

class ResourceListAccepts : public ::testing::TestWithParam<Accepted>
{};

TEST_P(ResourceListAccepts, FileLines)
{
    const ParsedResourceList parsed = parseResourceList(GetParam().text);
    // ASSERT stops here on a refusal, so the comparison below never runs on a failed parse; the
    // streamed line and message make an unexpected refusal readable.
    ASSERT_TRUE(parsed.ok) << parsed.error.line << ": " << parsed.error.message;
    EXPECT_EQ(described(parsed), GetParam().files);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Syntax, ResourceListAccepts, ::testing::Values(
    Accepted{"empty",                 "",                                                            {}},
    Accepted{"only comments",         "/* a\n * block\n */\n// a line\n",                            {}},
    Accepted{"tabs, as the game writes them",
                                      "directory\t\"images\"\nfile\t\tIMG\t\"intfac.img\"\n",      {"IMG intfac.img [images] @2"}},
    Accepted{"no folder yet",         "file WAV \"beep.ogg\"",                                       {"WAV beep.ogg [] @1"}},
    Accepted{"slashes of both kinds", "directory \"audio/sfx\\\\interfce//\"\nfile WAV \"b.ogg\"\n", {"WAV b.ogg [audio\\sfx\\interfce] @2"}},
    Accepted{"a later folder applies to later lines",
                                      "directory \"a\"\nfile T \"1\"\ndirectory \"\"\nfile T \"2\"\n", {"T 1 [a] @2", "T 2 [] @4"}},
    Accepted{"comments between and after words",
                                      "file /* type: */ IMD// trailing\n \"x.pie\"/**/\n",          {"IMD x.pie [] @1"}},
    Accepted{"comment markers inside quotes are text",
                                      "file T \"a//b/*c*/.txt\"\n",                                  {"T a//b/*c*/.txt [] @1"}},
    Accepted{"spaces inside quotes",  "file T \"  two words .txt\"\n",                               {"T   two words .txt [] @1"}},
    Accepted{"CR LF and lone CR ends count as lines",
                                      "/* 1 */\r\n\r\rfile T \"4\"\r\n",                             {"T 4 [] @4"}},
    Accepted{"Latin-1 bytes kept",    "file T \"caf\xe9.txt\"",                                      {"T caf\xe9.txt [] @1"}}));
// clang-format on

struct Refused
{
    // One refused input. line is the 1-based line the error must name, and message is compared
    // exactly, so rewording a parser message means updating these strings.
    const char* what;
    std::string text;
    int line;
    std::string message;
};

class ResourceListRefuses : public ::testing::TestWithParam<Refused>
{};

TEST_P(ResourceListRefuses, NamingTheLine)
{
    const ParsedResourceList parsed = parseResourceList(GetParam().text);
    // EXPECT rather than ASSERT lets all three checks report together, so an error on the wrong
    // line still shows whether its message matched.
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error.line, GetParam().line);
    EXPECT_EQ(parsed.error.message, GetParam().message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Syntax, ResourceListRefuses, ::testing::Values(
    Refused{"unknown word",          "file T \"a\"\n\nfolder \"x\"\n",    3, "expected 'directory' or 'file', found 'folder'"},
    Refused{"keywords are lower case",
                                     "File T \"a\"\n",                    1, "expected 'directory' or 'file', found 'File'"},
    Refused{"unquoted name",         "file WAV beep.ogg\n",               1, "expected a quoted file name after 'file WAV', found 'beep.ogg'"},
    Refused{"quoted type",           "file \"WAV\" \"beep.ogg\"\n",       1, "expected a type after 'file', found \"WAV\""},
    Refused{"unquoted folder",       "\n directory audio\n",              2, "expected a quoted folder after 'directory', found 'audio'"},
    Refused{"name missing at the end",
                                     "file T",                            1, "expected a quoted file name after 'file T', found the end of the list"},
    Refused{"empty name",            "file T \"\"",                       1, "the file name is empty"},
    Refused{"quote not closed on its line",
                                     "file T \"a.txt\nfile T \"b\"\n",    1, "the quoted text is not closed on its line"},
    Refused{"comment never closed, named where it opens",
                                     "file T \"a\"\n/* open\n\n",         2, "the comment opened here is never closed"},
    Refused{"a stray quoted text",   "\"x\"",                             1, "expected 'directory' or 'file', found \"x\""},
    Refused{"name missing at the end of CRLF lines, named on its own line",
                                     "file T \"a\"\r\n\r\nfile T\r\n",       3, "expected a quoted file name after 'file T', found the end of the list"},
    Refused{"NUL in a name",         "file T \"a\"\nfile T \"b" + std::string(1, '\0') + "c\"\n",
                                                                          2, "a control character (0x00) stands in a name or type"},
    Refused{"TAB in a name",         "file T \"a\tb\"\n",                 1, "a control character (0x09) stands in a name or type"},
    Refused{"ESC in a type",         "\nfile T\x1b[31m \"a\"\n",           2, "a control character (0x1B) stands in a name or type"},
    Refused{"DEL in a name",         "file T \"a\x7f\"\n",                 1, "a control character (0x7F) stands in a name or type"}));
// clang-format on

TEST(ResourceList, CatalogueDirectory)
{
    // The cases expect leading, trailing and doubled separators of either kind to vanish and the
    // rest to become backslashes: /a//b\c/ gives a\b\c, and a path made only of separators gives
    // an empty folder.
    EXPECT_EQ(catalogueDirectory(""), "");
    EXPECT_EQ(catalogueDirectory("/"), "");
    EXPECT_EQ(catalogueDirectory("a"), "a");
    EXPECT_EQ(catalogueDirectory("/a//b\\c/"), "a\\b\\c");
}

} // namespace
