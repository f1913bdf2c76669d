/*
 * Checks Registry, a read-only registry built from .reg text, and getKeyValue, which turns a
 * stored value into text by its type and reports Read, Missing or Failed. withValue puts one value
 * definition under a fixed key of the local-machine root, so each table case states only its value
 * line. Later tests cover opening keys with rights, the file format's spellings and continuation
 * lines, and how Registry::defaultPath picks the file from environment variables.
 */
#include "settings/Registry.h"
#include "tests/support/ArchiveWriter.h"

#include <gtest/gtest.h>

using namespace tallowmere;
using tallowmere::testing::TempDir;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Tallowmere\\Test");

// The definition may hold several lines separated by \n; all of them land under the same key, in
// order.
Registry withValue(const char* definition)
{
    return Registry::parse(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tallowmere\\Test]\n") +
                           definition + "\n");
}

// Traced from the number cases: dword:12345678 is stored as bytes 78 56 34 12 and written last to
// first as 12 34 56 78, giving &h12345678. dword:01020304 written without leading zeros gives
// &h1234. dword:0000002a gives 00 00 00 2A with the zero fourth byte dropped, &h002A. hex(4):0a,b0
// gives B0 then A, &hB0A.
struct ValueCase
{
    const char* what;
    const char* definition; // the value "V" as the registry file states it
    KeyValueStatus status;
    const char* value; // what getKeyValue leaves in a text that held "before"
};

// clang-format off
const ValueCase kValueCases[] = {
    {"string: stored with its zero byte, which is dropped", "\"V\"=\"/opt/msinfo\"",   KeyValueStatus::Read,    "/opt/msinfo"},
    {"string: escapes",                                      "\"V\"=\"a\\\\b\\\"c\"",   KeyValueStatus::Read,    "a\\b\"c"},
    {"string: stored without a zero byte keeps its end",     "\"V\"=hex(1):41,42,43",   KeyValueStatus::Read,    "ABC"},
    {"string: only the last byte is checked",                "\"V\"=hex(1):41,42,00",   KeyValueStatus::Read,    "AB"},
    {"string: one zero byte gives an empty text",            "\"V\"=hex(1):00",         KeyValueStatus::Read,    ""},
    {"string: empty as a text still holds its zero byte",    "\"V\"=\"\"",              KeyValueStatus::Read,    ""},
    {"string: length 0 fails",                               "\"V\"=hex(1):",           KeyValueStatus::Failed,  ""},
    {"number: bytes last to first, no leading zeros",        "\"V\"=dword:12345678",    KeyValueStatus::Read,    "&h12345678"},
    {"number: each byte loses its leading zero",             "\"V\"=dword:01020304",    KeyValueStatus::Read,    "&h1234"},
    {"number: a zero fourth byte is dropped",                "\"V\"=dword:0000002a",    KeyValueStatus::Read,    "&h002A"},
    {"number: zero",                                         "\"V\"=dword:00000000",    KeyValueStatus::Read,    "&h000"},
    {"number: as raw bytes",                                 "\"V\"=hex(4):0a,b0",      KeyValueStatus::Read,    "&hB0A"},
    {"other type: read, text left as it was",                "\"V\"=hex:01,02",         KeyValueStatus::Read,    "before"},
    {"other type of length 0 fails",                         "\"V\"=hex:",              KeyValueStatus::Failed,  ""},
    {"value names ignore case",                              "\"v\"=\"x\"",             KeyValueStatus::Read,    "x"},
    {"missing value",                                        "\"W\"=\"x\"",             KeyValueStatus::Missing, ""},
    {"deleted value",                                        "\"V\"=\"x\"\n\"V\"=-",    KeyValueStatus::Missing, ""},
    {"a later definition wins",                              "\"V\"=\"x\"\n\"V\"=\"y\"", KeyValueStatus::Read,   "y"},
    {"a line not understood is ignored",                     "\"V\"=dword:123456789",   KeyValueStatus::Missing, ""},
};
// clang-format on

} // namespace

TEST(Registry, GetKeyValueByType)
{
    // Each case parses its own registry and starts from "before". An untouched text, as in the
    // other-type case, still shows "before", while the Failed and Missing cases expect the text
    // emptied.
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.what);
        QString value = QStringLiteral("before");
        EXPECT_EQ(
            getKeyValue(withValue(c.definition), Registry::kLocalMachine, kKey, QStringLiteral("V"), value),
            c.status);
        EXPECT_EQ(value, QString::fromLatin1(c.value));
    }
}

TEST(Registry, ValuesLongerThanTheBufferCountAsMissing)
{
    // A string of 1023 characters and its zero byte fills the 1024-byte buffer exactly.
    const QByteArray fits = "\"V\"=\"" + QByteArray(1023, 'x') + "\"";
    // 1024 characters and the zero byte need 1025 bytes, one more than the buffer holds.
    const QByteArray tooLong = "\"V\"=\"" + QByteArray(1024, 'x') + "\"";
    QString value;
    EXPECT_EQ(
        getKeyValue(withValue(fits.constData()), Registry::kLocalMachine, kKey, QStringLiteral("V"), value),
        KeyValueStatus::Read);
    EXPECT_EQ(value.size(), 1023);
    EXPECT_EQ(getKeyValue(withValue(tooLong.constData()), Registry::kLocalMachine, kKey, QStringLiteral("V"),
                          value),
              KeyValueStatus::Missing);
    // The text left by the previous, successful read is cleared, not kept, when the value is too
    // long.
    EXPECT_EQ(value, QString());
}

TEST(Registry, KeysAndAccess)
{
    const Registry registry = withValue("\"V\"=\"x\"");
    Registry::Key key;
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, kKey, Registry::kRead, key), Registry::kSuccess);
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, QStringLiteral("software\\TALLOWMERE\\test"),
                               Registry::kRead, key),
              Registry::kSuccess)
        << "key names ignore case";
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, QStringLiteral("SOFTWARE\\Tallowmere"),
                               Registry::kRead, key),
              Registry::kSuccess)
        << "the keys above a key exist";
    EXPECT_EQ(registry.openKey(Registry::kCurrentUser, kKey, Registry::kRead, key), Registry::kNotFound);
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, kKey + QStringLiteral("\\Sub"), Registry::kRead, key),
              Registry::kNotFound);

    // The registry is read-only: asking for full rights is refused, and getKeyValue counts a key
    // it cannot open with the rights it asks for as missing.
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, kKey, Registry::kAllRights, key),
              Registry::kAccessDenied);
    EXPECT_EQ(Registry::kAllRights, 0x2003Fu);
    EXPECT_EQ(Registry::kRead, 0x20019u);
    QString value = QStringLiteral("before");
    // The optional last argument gives the rights getKeyValue opens the key with; when it is left
    // out, as in the next call, reading succeeds.
    EXPECT_EQ(getKeyValue(registry, Registry::kLocalMachine, kKey, QStringLiteral("V"), value,
                          Registry::kAllRights),
              KeyValueStatus::Missing);
    // A refused open empties the text just as a missing value does.
    EXPECT_EQ(value, QString());
    EXPECT_EQ(getKeyValue(registry, Registry::kLocalMachine, kKey, QStringLiteral("V"), value),
              KeyValueStatus::Read);
    EXPECT_EQ(value, QStringLiteral("x"));
}

TEST(Registry, FileFormat)
{
    // The text starts with a version 5.00 header and uses CRLF line ends, a ; comment, the HKLM
    // short root name and @ for the default value. It also has a hex value continued by a trailing
    // backslash onto an indented line, a [-...] header that deletes a key, and a root name that is
    // not known. Values under the last two must not appear.
    const Registry registry = Registry::parse("Windows Registry Editor Version 5.00\r\n"
                                              "; a comment\r\n"
                                              "[HKLM\\A]\r\n"
                                              "@=\"default\"\r\n"
                                              "\"List\"=hex(1):41,\\\r\n"
                                              "  42,43\r\n"
                                              "[-HKEY_LOCAL_MACHINE\\B]\r\n"
                                              "\"Lost\"=\"under a deleted key\"\r\n"
                                              "[HKEY_NOWHERE\\C]\r\n"
                                              "\"Lost\"=\"under an unknown root\"\r\n");
    QString value;
    // An empty value name, QString(), addresses the @ default value.
    EXPECT_EQ(getKeyValue(registry, Registry::kLocalMachine, QStringLiteral("A"), QString(), value),
              KeyValueStatus::Read);
    EXPECT_EQ(value, QStringLiteral("default"));
    EXPECT_EQ(
        getKeyValue(registry, Registry::kLocalMachine, QStringLiteral("A"), QStringLiteral("List"), value),
        KeyValueStatus::Read);
    // 41,42,43 joined across the continuation give ABC; with no zero byte at the end, all three
    // bytes are kept.
    EXPECT_EQ(value, QStringLiteral("ABC"));
    Registry::Key key;
    // B is not found although a value line follows its deleting header.
    EXPECT_EQ(registry.openKey(Registry::kLocalMachine, QStringLiteral("B"), Registry::kRead, key),
              Registry::kNotFound);
}

TEST(Registry, LoadsItsFileFromTheDocumentedPlace)
{
    TempDir dir;
    const std::string path =
        dir.write("Tallowmere/registry.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"from the file\"\n");
    QString value;
    EXPECT_EQ(getKeyValue(Registry::load(QString::fromStdString(path)), Registry::kLocalMachine,
                          QStringLiteral("K"), QStringLiteral("V"), value),
              KeyValueStatus::Read);
    EXPECT_EQ(value, QStringLiteral("from the file"));
    // Loading from a path with no file gives a registry where the lookup reports Missing rather
    // than failing.
    EXPECT_EQ(getKeyValue(Registry::load(QString::fromStdString(dir.file("none.reg"))),
                          Registry::kLocalMachine, QStringLiteral("K"), QStringLiteral("V"), value),
              KeyValueStatus::Missing);

    // defaultPath reads these two variables, and the test changes them for the whole process, so
    // their earlier values are saved here and put back at the end.
    const QByteArray savedOverride = qgetenv("TALLOWMERE_REGISTRY");
    const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
    qunsetenv("TALLOWMERE_REGISTRY");
    // The first folder holds no registry file and the second holds Tallowmere/registry.reg, so the
    // search passes over the first and takes the second.
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(dir.file("empty") + ":" + dir.path()));
    EXPECT_EQ(Registry::defaultPath(), QString::fromStdString(path)) << "the first folder that holds one";
    // The override wins over the search even though no file exists at that path.
    qputenv("TALLOWMERE_REGISTRY", "/somewhere/else.reg");
    EXPECT_EQ(Registry::defaultPath(), QStringLiteral("/somewhere/else.reg"));
    qunsetenv("XDG_CONFIG_DIRS");
    qunsetenv("TALLOWMERE_REGISTRY");
    // With both variables unset, the path falls back to the /etc/xdg folder.
    EXPECT_EQ(Registry::defaultPath(), QStringLiteral("/etc/xdg/Tallowmere/registry.reg"));

    // isNull tells a variable that was unset apart from one set to an empty text, so each is
    // restored to exactly its earlier state.
    if (savedOverride.isNull())
        qunsetenv("TALLOWMERE_REGISTRY");
    else
        qputenv("TALLOWMERE_REGISTRY", savedOverride);
    if (savedDirs.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", savedDirs);
}
