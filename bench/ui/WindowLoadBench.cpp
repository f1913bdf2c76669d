// Loading and listing a full archive (5001 entries) through the main window, beside the core's
// own load, in CPU time; then what the list does per user action on it: a refill by a View
// command, one keystroke in the quick filter, and a click on a column header. Runs offscreen.

#include "archive/ArchiveLoader.h"
#include "bench/ui/CpuTime.h"
#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"
#include "ui/main/MainForm.h"
#include "ui/widgets/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tallowmere;
using namespace tallowmere::testing;
using tallowmere::bench::cpuMs;

namespace {

// Answers nothing: the benchmark's archive raises no prompt.
class SilentPrompter final : public Prompter
{
public:
    Answer message(QWidget*, const QString&, const QString&, Buttons, Icon) override { return Answer::Ok; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

std::string fullArchive()
{
    ArchiveWriter writer;
    writer.wdg5(1, "bench");
    // Five resource lists of 1000 entries and one of 1, named and unnamed, a tenth of them
    // duplicates of an earlier name, so the fill does its duplicate test.
    for (int list = 0; list < 6; ++list) {
        writer.list(0x5E6F7081u + static_cast<std::uint32_t>(list));
        for (int i = 0; i < (list < 5 ? 1000 : 1); ++i) {
            EntrySpec entry;
            const int n = list * 1000 + i;
            entry.nameHash = n % 10 == 9 ? 0x01000000u + static_cast<std::uint32_t>(n - 1)
                                         : 0x01000000u + static_cast<std::uint32_t>(n);
            entry.data = "data " + std::to_string(n);
            writer.entry(entry);
        }
    }
    return writer.build();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TempDir dir;
    const std::string path = dir.write("full.wdg", fullArchive());
    const std::string programDir = TALLOWMERE_PROGRAM_DIR;
    constexpr int kRounds = 10;

    Catalogues catalogues;
    loadCatalogues(programDir, catalogues);
    int coreEntries = 0;
    const double core = cpuMs(kRounds, [&] {
        const LoadOutcome outcome = loadArchive(path, catalogues, {});
        coreEntries = outcome.archive ? outcome.archive->entries.count() : -1;
    });

    SilentPrompter prompter;
    Settings settings(QString::fromStdString(dir.file("settings.ini")));
    MainForm form(prompter, settings, QFile::decodeName(QByteArray::fromStdString(programDir)));
    form.InitForm(true);
    form.show();
    QApplication::processEvents();
    int listed = 0;
    const double window = cpuMs(kRounds, [&] {
        form.LoadArchive(QString::fromStdString(path));
        listed = static_cast<int>(form.listedLines().size());
    });

    // A plain refill: a View command whose filter changes nothing here (the archive has no map
    // files), so every refill lists the same lines.
    QAction* viewMap = form.findChild<QAction*>(QStringLiteral("viewMap"));
    const double refill = cpuMs(kRounds, [&] { viewMap->trigger(); });

    // Typing into the quick filter: each keystroke refills the list under the new text. The
    // names are "$1000000" and up, so "$1000" keeps every line, "$10012" about a hundred.
    auto* filter = form.findChild<QLineEdit*>(QStringLiteral("txtFilter"));
    const QString typed = QStringLiteral("$10012");
    double typing = 0;
    int keystrokes = 0;
    int narrowed = 0;
    for (int round = 0; round < kRounds; ++round) {
        filter->clear();
        for (const QChar key : typed) {
            const QString text = filter->text() + key;
            typing += cpuMs(1, [&] { filter->setText(text); });
            ++keystrokes;
        }
        narrowed = static_cast<int>(form.listedLines().size());
    }
    const double perKeystroke = typing / keystrokes;
    double widest = 0;
    filter->clear();
    for (const QChar key : typed) {
        const QString text = filter->text() + key;
        widest = std::max(widest, cpuMs(kRounds, [&] {
                                      filter->setText(text);
                                      filter->setText(text.chopped(1));
                                  }) / 2);
        filter->setText(text);
    }
    filter->clear();

    // A header click sorts the 5001 lines by name, the next one reverses them.
    QHeaderView* header = form.findChild<QTreeWidget*>(QStringLiteral("Filelist"))->header();
    const double sort = cpuMs(kRounds, [&] { emit header->sectionClicked(0); });

    std::printf("load %d entries, core only:          %8.2f ms CPU\n", coreEntries, core);
    std::printf("load and list in the window (%d lines): %8.2f ms CPU\n", listed, window);
    std::printf("window / core:                         %8.2f\n", core > 0 ? window / core : 0.0);
    std::printf("refill by a View command (%d lines):   %8.2f ms CPU\n", listed, refill);
    std::printf("quick filter, mean per keystroke:      %8.2f ms CPU (\"%s\" typed, %d lines left)\n",
                perKeystroke, typed.toLatin1().constData(), narrowed);
    std::printf("quick filter, slowest keystroke:       %8.2f ms CPU\n", widest);
    std::printf("keystroke / refill:                    %8.2f (slowest %.2f)\n",
                refill > 0 ? perKeystroke / refill : 0.0, refill > 0 ? widest / refill : 0.0);
    std::printf("sort %d lines by name (header click):  %8.2f ms CPU\n", listed, sort);
    return coreEntries == 5001 && listed > 0 ? 0 : 1;
}
