/*
 * Checks Settings, a store of values under a section and a key kept in one file, against a real
 * file in a temporary folder. The fixture reads values back through a fresh Settings on the same
 * path, so a passing check shows that a value reached the file and not only memory. It can also
 * break the file by putting a folder in its place. Each setValue, setValues and remove call must
 * report its own outcome, with an error text naming the file, and must succeed again once the file
 * is writable. The truth-value cases fix how stored text maps to booleans.
 */
#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

using tallowmere::Settings;
using tallowmere::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// This is the section most cases use; ExtractMRU below is a second section, with key 0.
const QString kSection = QStringLiteral("Settings");

class SettingsStore : public ::testing::Test
{
protected:
    QString file() const { return QString::fromStdString(m_dir.file("settings.ini")); }
    // What a fresh start of the program reads from the file.
    QString stored(const QString& key) const
    {
        // A new Settings on the same path reads the file afresh. "<absent>" is a default that no
        // test stores, so it marks a key missing from the file.
        return Settings(file()).value(kSection, key, QStringLiteral("<absent>"));
    }
    // The settings file becomes a folder, which no write can replace.
    void breakFile() const
    {
        // create_directory cannot turn an existing file into a folder, so the file is removed
        // first. With a folder at the path, writes fail with EISDIR.
        fs::remove(file().toStdString());
        fs::create_directory(file().toStdString());
    }
    // fs::remove deletes a folder only when it is empty, which this one is, so the next write can
    // create the file anew.
    void mendFile() const { fs::remove(file().toStdString()); }

    TempDir m_dir;
};

} // namespace

TEST_F(SettingsStore, WritesReachTheFileAndReadBack)
{
    Settings settings(file());
    EXPECT_EQ(settings.fileName(), file());
    EXPECT_EQ(settings.value(kSection, QStringLiteral("viewMap"), QStringLiteral("fallback")),
              QStringLiteral("fallback"));
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("viewMap")));

    QString error = QStringLiteral("untouched");
    EXPECT_TRUE(settings.setValue(kSection, QStringLiteral("viewMap"), QStringLiteral("False"), &error));
    // A successful write must leave the caller's error string as it was.
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_TRUE(
        settings.setValue(QStringLiteral("ExtractMRU"), QStringLiteral("0"), QStringLiteral("/data/Out")));
    EXPECT_TRUE(settings.contains(kSection, QStringLiteral("viewMap")));
    EXPECT_EQ(settings.value(kSection, QStringLiteral("viewMap")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("viewMap")), QStringLiteral("False"));
    EXPECT_EQ(Settings(file()).value(QStringLiteral("ExtractMRU"), QStringLiteral("0")),
              QStringLiteral("/data/Out"));

    EXPECT_TRUE(settings.remove(kSection, QStringLiteral("viewMap")));
    EXPECT_FALSE(settings.contains(kSection, QStringLiteral("viewMap")));
    EXPECT_EQ(stored(QStringLiteral("viewMap")), QStringLiteral("<absent>"));
    EXPECT_TRUE(settings.remove(kSection, QStringLiteral("never-written")))
        << "removing nothing is no failure";
}

TEST_F(SettingsStore, EachWriteReportsItsOwnOutcome)
{
    Settings settings(file());
    ASSERT_TRUE(settings.setValue(kSection, QStringLiteral("a"), QStringLiteral("1")));

    breakFile();
    // Two attempts in a row show that each call fails on its own and reports its own message; one
    // failure does not change how the next call behaves.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        EXPECT_FALSE(settings.setValue(kSection, QStringLiteral("b"), QStringLiteral("2"), &error))
            << attempt;
        EXPECT_TRUE(error.contains(file())) << error.toStdString();
        // The message starts with strerror(EISDIR) in the local 8-bit encoding and also contains
        // the path.
        EXPECT_TRUE(error.startsWith(QString::fromLocal8Bit(std::strerror(EISDIR)))) << error.toStdString();
        error.clear();
        EXPECT_FALSE(settings.remove(kSection, QStringLiteral("a"), &error)) << attempt;
        EXPECT_FALSE(error.isEmpty());
    }

    // Once the file can be written again, so can the store: no write fails for an earlier one.
    mendFile();
    QString error;
    EXPECT_TRUE(settings.setValue(kSection, QStringLiteral("c"), QStringLiteral("3"), &error))
        << error.toStdString();
    EXPECT_TRUE(settings.setValue(kSection, QStringLiteral("d"), QStringLiteral("4"), &error))
        << error.toStdString();
    EXPECT_TRUE(settings.remove(kSection, QStringLiteral("d"), &error)) << error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("c")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("d")), QStringLiteral("<absent>"));

    // And it fails again, and recovers again.
    breakFile();
    EXPECT_FALSE(settings.setValue(kSection, QStringLiteral("e"), QStringLiteral("5")));
    mendFile();
    EXPECT_TRUE(settings.setValue(kSection, QStringLiteral("e"), QStringLiteral("5")));
    EXPECT_EQ(stored(QStringLiteral("e")), QStringLiteral("5"));
}

TEST_F(SettingsStore, AStoreInAFolderThatCannotBeMadeFailsEveryWrite)
{
    // /proc/version is a file, so no folder can be made beneath it; the error must name that
    // parent path.
    Settings settings(QStringLiteral("/proc/version/settings.ini"));
    QString error;
    EXPECT_FALSE(settings.setValue(kSection, QStringLiteral("a"), QStringLiteral("1"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/proc/version"))) << error.toStdString();
    EXPECT_FALSE(settings.remove(kSection, QStringLiteral("a")));
}

TEST(SettingsTruthValues, ParseAsTheyWereAlwaysRead)
{
    // The cases expect True and False in any letter case with surrounding spaces ignored, and any
    // number read as zero or not zero. So -1, 2 and 0.0 are truth values, but 1x and the empty
    // text are not.
    struct Case
    {
        const char* text;
        bool isBool;
        bool value;
    };
    // clang-format off
    const Case cases[] = {
        {"True",   true,  true},
        {"False",  true,  false},
        {"true",   true,  true},
        {" FALSE ", true, false},
        {"0",      true,  false},
        {"-1",     true,  true},
        {"2",      true,  true},
        {"0.0",    true,  false},
        {"",       false, false},
        {"maybe",  false, false},
        {"1x",     false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // ok starts as the opposite of the expected result, so a parser that never sets ok fails
        // the check.
        bool ok = !c.isBool;
        const bool value = Settings::parseBool(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.isBool) << c.text;
        if (c.isBool) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(Settings::boolText(true), QStringLiteral("True"));
    EXPECT_EQ(Settings::boolText(false), QStringLiteral("False"));
}

TEST_F(SettingsStore, SeveralKeysInOneWrite)
{
    Settings settings(file());
    // Both keys go in one call, and both must read back from the file.
    EXPECT_TRUE(settings.setValues(kSection, {{QStringLiteral("viewMap"), QStringLiteral("False")},
                                              {QStringLiteral("viewPassthru"), QStringLiteral("True")}}));
    EXPECT_EQ(stored(QStringLiteral("viewMap")), QStringLiteral("False"));
    EXPECT_EQ(stored(QStringLiteral("viewPassthru")), QStringLiteral("True"));

    breakFile();
    QString error;
    // A batch write fails as a whole when the file is a folder and still fills in the error text.
    EXPECT_FALSE(settings.setValues(kSection, {{QStringLiteral("viewMap"), QStringLiteral("True")}}, &error));
    EXPECT_FALSE(error.isEmpty());
    mendFile();
    EXPECT_TRUE(settings.setValues(kSection, {{QStringLiteral("viewMap"), QStringLiteral("True")}}));
    EXPECT_EQ(stored(QStringLiteral("viewMap")), QStringLiteral("True"));
}
