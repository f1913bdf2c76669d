/*
 * Builds a main window for tests inside a temporary folder that holds the demo "Files.txt" and
 * "Types.txt" catalogues and a settings file, with scripted prompts answering every dialog. The
 * constructor writes the folder, opens the settings and then builds the form, and `makeForm` can
 * rebuild it later over the same settings and prompter. The helpers look widgets up by object name
 * and check the closed and loaded states. The member order matters: the form is destroyed first,
 * before the settings and prompter it was given, and the folder is destroyed last.
 */
#pragma once

#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/ui/support/ScriptedPrompter.h"
#include "ui/main/MainForm.h"

#include <QAction>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tallowmere::testing {

// A main window over a program folder of its own (the demo catalogue written into a temporary
// folder), a settings file of its own and scripted prompts.
class MainFormFixture : public ::testing::Test
{
protected:
    MainFormFixture()
    {
        // The catalogues must be on disk before the form is built, because `makeForm` loads them
        // from `programDir()`.
        m_dir.write("Files.txt", demoFilesTxt());
        m_dir.write("Types.txt", demoTypesTxt());
        settings = std::make_unique<Settings>(iniPath());
        makeForm();
    }

    void makeForm()
    {
        // The old form is destroyed before the new one is built, so two forms never share the
        // settings and prompter at the same time.
        form.reset();
        form = std::make_unique<MainForm>(prompter, *settings, programDir());
        // The catalogues only, as a reload does: names as the program gives them.
        form->InitForm(true);
    }

    QString programDir() const { return QString::fromStdString(m_dir.path()); }
    QString iniPath() const { return QString::fromStdString(m_dir.file("settings.ini")); }
    // Writes a file into the temporary folder and returns its path.
    QString write(const std::string& name, const std::string& bytes) const
    {
        return QString::fromStdString(m_dir.write(name, bytes));
    }
    // Each call writes "demo.wdg" again, overwriting the earlier copy, and returns the same path.
    QString demoPath() const { return write("demo.wdg", demoArchive()); }

    template <typename T>
    T* child(const char* name) const
    {
        // The failure is not fatal, so the test continues and the caller receives a null pointer.
        T* found = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QTreeWidget* list() const { return child<QTreeWidget>("Filelist"); }

    // The listed lines' keys in list order, "*" behind a bold line.
    std::string listedKeys() const
    {
        std::string keys;
        QTreeWidget* view = list();
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* line = view->topLevelItem(i);
            // Keys come from the first column's `Qt::UserRole` data and are joined by single
            // spaces. For two lines keyed k1 and k2 with the second bold, this gives "k1 k2*".
            keys += (keys.empty() ? "" : " ") + line->data(0, Qt::UserRole).toString().toStdString() +
                    (line->font(0).bold() ? "*" : "");
        }
        return keys;
    }

    // Everything the closed state consists of.
    void expectClosed() const
    {
        EXPECT_EQ(form->archive(), nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Tallowmere"));
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_EQ(child<QListWidget>("lstRequired")->count(), 0);
        EXPECT_EQ(child<QListWidget>("lstWrf")->count(), 0);
        EXPECT_TRUE(child<QTabWidget>("Tabs")->isHidden());
        EXPECT_TRUE(form->Frames(1)->isHidden());
        EXPECT_TRUE(form->Frames(2)->isHidden());
        for (const char* name : {"fileClose", "arcExtract", "viewFileinfo", "Close", "Extract", "FileProp"})
            EXPECT_FALSE(action(name)->isEnabled()) << name;
    }

    void expectLoaded(const QString& caption) const
    {
        // This is fatal for this helper only: without an archive, the remaining checks are
        // skipped.
        ASSERT_NE(form->archive(), nullptr);
        EXPECT_EQ(form->windowTitle(), caption);
        EXPECT_FALSE(child<QTabWidget>("Tabs")->isHidden());
        // Only the panel reported by `shownPanel()` is checked; other frames may be hidden.
        EXPECT_FALSE(form->Frames(form->shownPanel())->isHidden());
        EXPECT_EQ(child<QProgressBar>("pr")->value(), 0);
        for (const char* name : {"fileClose", "arcExtract", "viewFileinfo", "Close", "Extract", "FileProp"})
            EXPECT_TRUE(action(name)->isEnabled()) << name;
    }

    QString setting(const char* key) const
    {
        // A separate Settings object over the same file reads the stored value, not the fixture's
        // own object. A missing key under "Settings" yields "<absent>".
        return Settings(iniPath()).value(QStringLiteral("Settings"), QLatin1String(key),
                                         QStringLiteral("<absent>"));
    }

    TempDir m_dir;
    ScriptedPrompter prompter;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<MainForm> form;
};

} // namespace tallowmere::testing
