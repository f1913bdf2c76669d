#include "settings/CommandLine.h"
#include "settings/DataFolders.h"
#include "settings/Settings.h"
#include "ui/about/frmSplash.h"
#include "ui/main/FileListDrag.h"
#include "ui/main/MainForm.h"
#include "ui/widgets/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>

using namespace tallowmere;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Ties the windows to the installed desktop entry (its name and icon in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tallowmere.Tallowmere"));
    // Drag folders of windows that were killed before they could remove them.
    FileListDrag::removeAbandonedFolders(QDir::tempPath());
    QtPrompter prompter;
    Settings settings;
    const DataFolders folders =
        dataFolders(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    const QString programDir = QFile::decodeName(QByteArray::fromStdString(folders.program));
    const QString userFolder = QFile::decodeName(QByteArray::fromStdString(folders.user));
    const QString commandLine = commandLineText(QCoreApplication::arguments().mid(1));

    std::unique_ptr<MainForm> mainForm;
    frmSplash splash([&]() {
        mainForm = std::make_unique<MainForm>(prompter, settings, programDir);
        mainForm->setCommandLine(commandLine);
        mainForm->setUserFolder(userFolder);
        // The run ends with the main window, whatever other window of ours is still open.
        QObject::connect(mainForm.get(), &MainForm::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        return mainForm.get();
    });
    splash.show();
    return app.exec();
}
