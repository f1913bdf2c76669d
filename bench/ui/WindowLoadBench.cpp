// Loading and listing a full archive (5001 entries) through the main window, beside the core's
// own load, in CPU time. Runs offscreen.

#include "archive/ArchiveLoader.h"
#include "settings/Settings.h"
#include "tests/support/ArchiveWriter.h"
#include "ui/MainForm.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Answers nothing: the benchmark's archive raises no prompt.
class SilentPrompter final : public Prompter
{
public:
    Answer message(QWidget*, const QString&, const QString&, Buttons, Icon) override { return Answer::Ok; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString input(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

// The fastest of `rounds` runs, in CPU milliseconds.
double cpuMs(int rounds, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const std::clock_t start = std::clock();
        run();
        best = std::min(best, 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    }
    return best;
}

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

    std::printf("load %d entries, core only:          %8.2f ms CPU\n", coreEntries, core);
    std::printf("load and list in the window (%d lines): %8.2f ms CPU\n", listed, window);
    std::printf("window / core:                         %8.2f\n", core > 0 ? window / core : 0.0);
    return coreEntries == 5001 && listed > 0 ? 0 : 1;
}
