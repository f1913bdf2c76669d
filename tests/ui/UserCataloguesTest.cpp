#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "tests/ui/support/MainFormFixture.h"

#include <QLabel>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tallowmere;
using tallowmere::testing::MainFormFixture;
using tallowmere::testing::readFile;

namespace {

class UserCatalogues : public MainFormFixture
{
protected:
    std::string userFolder() const { return m_dir.path() + "/user"; }
};

// The first listed line of the demo archive, its file column.
QString firstName(const QTreeWidget* list)
{
    return list->topLevelItemCount() ? list->topLevelItem(0)->text(0) : QString();
}

} // namespace

// A user's own "Files.txt" replaces the program's, while "Types.txt" still comes from the program's
// folder; a load that fails names the file that was tried.
TEST_F(UserCatalogues, UsersOwnNamesArePreferred)
{
    form->LoadArchive(demoPath());
    const QString programsName = firstName(list());
    ASSERT_FALSE(programsName.isEmpty());

    ::mkdir(userFolder().c_str(), 0755);
    // The program's line that named it, with the user's name in its place.
    const std::string files = "\n" + readFile(m_dir.file("Files.txt"));
    const std::size_t name = files.find("," + programsName.toStdString() + ",");
    ASSERT_NE(name, std::string::npos);
    const std::size_t lineStart = files.rfind('\n', name) + 1;
    const std::string key = files.substr(lineStart, name - lineStart);
    m_dir.write("user/Files.txt", key + ",users-own.pie,IMD,mine\n");
    form->setUserFolder(QString::fromStdString(userFolder()));
    form->InitForm(true);
    form->LoadArchive(demoPath());
    EXPECT_EQ(firstName(list()), QStringLiteral("users-own.pie")) << "was " << programsName.toStdString();

    ::chmod(m_dir.file("user/Files.txt").c_str(), 0);
    if (::geteuid() != 0) {
        prompter.answerMessage(Prompter::Answer::Ok);
        form->InitForm(true);
        ASSERT_EQ(prompter.prompts().size(), 1u);
        EXPECT_EQ(prompter.prompts()[0].text, QStringLiteral("Error loading ") +
                                                  QString::fromStdString(userFolder()) +
                                                  QStringLiteral("/Files.txt"));
    }
}

// The names the user gave files this program packed name them in the window too, after the
// catalogue, and the setting turns them off.
TEST_F(UserCatalogues, RememberedNamesNameEntriesUnlessTheSettingSaysNo)
{
    using tallowmere::testing::ArchiveWriter;
    using tallowmere::testing::EntrySpec;
    EntrySpec mine;
    mine.nameHash = fileNameHash("mytank.pie");
    mine.typeHash = typeNameHash("IMD");
    mine.data = "PIE 3\n";
    const QString archive = write("mod.wdg", ArchiveWriter().wdg5(0, "mod").list(0x1, {mine}).build());
    ::mkdir(userFolder().c_str(), 0755);
    m_dir.write("user/Names.txt", hashKey(mine.nameHash) + ",mytank.pie,IMD,models\\tanks\n");
    form->setUserFolder(QString::fromStdString(userFolder()));
    form->InitForm(true);
    form->LoadArchive(archive);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("mytank.pie"));
    EXPECT_EQ(list()->topLevelItem(0)->text(2), QStringLiteral("models\\tanks"));
    QLabel* named = child<QLabel>("lblNamed");
    QTRY_VERIFY(named->text().contains(QStringLiteral("1 remembered")));
    list()->setCurrentItem(list()->topLevelItem(0));
    prompter.answerMessage(Prompter::Answer::Ok);
    action("viewFileinfo")->trigger();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(prompter.prompts()[0].text.endsWith(QStringLiteral("\rnamed by a remembered name\r")))
        << prompter.prompts()[0].text.toStdString();

    ASSERT_TRUE(settings->setValue(QStringLiteral("Settings"), kRememberNamesKey, QStringLiteral("False")));
    form->InitForm(true);
    form->LoadArchive(archive);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_NE(list()->topLevelItem(0)->text(0), QStringLiteral("mytank.pie"));
}
