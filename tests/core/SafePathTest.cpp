// The one rule for names that become paths: what each way of splitting a path keeps or refuses.
#include "files/SafePath.h"

#include <gtest/gtest.h>

using namespace tallowmere;

TEST(SafePath, PartsAreSplitAtTheGivenSeparatorsAndEveryPartIsJudged)
{
    const struct
    {
        std::string path;
        std::string separators;
        bool safe;
        std::vector<std::string> parts;
    } cases[] = {
        {"components\\bodies", "\\", true, {"components", "bodies"}},
        {"\\a\\\\b\\", "\\", true, {"a", "b"}}, // empty parts are dropped
        {"", "\\", true, {}},
        {"a\\..\\..\\b", "\\", false, {}},
        {"a\\.\\b", "\\", false, {}},
        {"a/b", "\\", false, {}}, // a slash is no separator here, and no name holds one
        {"c:\\windows", "\\", false, {}},
        {std::string("a\\b\0c", 5), "\\", false, {}},
        {"components/bodies", "/\\", true, {"components", "bodies"}},
        {"texpages\\..", "/\\", false, {}},
        {"../x", "/\\", false, {}},
        {"..hidden..\\x", "\\", true, {"..hidden..", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> parts;
        EXPECT_EQ(safePathParts(c.path, c.separators, parts), c.safe);
        if (c.safe) {
            EXPECT_EQ(parts, c.parts);
        }
    }
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "c:x"})
        EXPECT_FALSE(isSafeFileName(name)) << name;
    EXPECT_TRUE(isSafeFileName("page-9.png"));
}
