#include "settings/CommandLine.h"

#include <gtest/gtest.h>

using namespace tallowmere;

TEST(CommandLine, ArgumentsJoinIntoOneText)
{
    struct Case
    {
        QStringList arguments;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{QStringLiteral("/data/mp.wdg")}, "/data/mp.wdg"},
        {{QStringLiteral("/my data/mp.wdg")}, "\"/my data/mp.wdg\""},
        {{QStringLiteral("/my"), QStringLiteral("data/mp.wdg")}, "/my data/mp.wdg"},
        {{QStringLiteral("/a b.wdg"), QStringLiteral("c d")}, "\"/a b.wdg\" \"c d\""},
        {{QStringLiteral("/a b.wdg"), QStringLiteral("-x")}, "\"/a b.wdg\" -x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineText(c.arguments).toStdString(), c.text);
}

TEST(CommandLine, PathTakenFromTheText)
{
    struct Case
    {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        {"", ""},
        {"/data/mp.wdg", "/data/mp.wdg"},
        {"\"/my data/mp.wdg\"", "/my data/mp.wdg"}, // quoted path with a blank
        {"/my data/mp.wdg", "/my data/mp.wdg"},     // unquoted: the whole text, blanks kept
        {" /data/mp.wdg ", " /data/mp.wdg "},       // no trimming
        {"\"/a b.wdg\" \"c d\"", "/a b.wdg"},       // only the first quoted path
        {"\"/a b.wdg\" -x", "\"/a b.wdg\" -x"},     // unquoted argument last: the whole text
        {"x/y\"", "/y"},                            // ends in a quote: from the second character
        {"\"\"", ""},
        {"\"", ""}, // a lone quote names nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLinePath(QString::fromUtf8(c.text)).toStdString(), c.path) << c.text;
}

TEST(CommandLine, RebuiltArgumentsGiveThePathBack)
{
    const QStringList spaced{QStringLiteral("/tmp/my archives/demo.wdg")};
    EXPECT_EQ(commandLinePath(commandLineText(spaced)), spaced[0]);
    const QStringList split{QStringLiteral("/tmp/my"), QStringLiteral("archives/demo.wdg")};
    EXPECT_EQ(commandLinePath(commandLineText(split)), QStringLiteral("/tmp/my archives/demo.wdg"));
}
