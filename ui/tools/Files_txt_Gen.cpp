/*
 * Runs the catalogue generator from a small fixed-size window. The listing path typed in the field
 * and the folder chosen by outputPath go to generateCatalogue, which moves the progress bar
 * through a callback and returns an outcome that is then shown as an error or a warning. Paths
 * cross into the generator as std::string in the file-system encoding and come back the same way.
 * showGenerator keeps a single window per QPointer and creates it only when that pointer is null.
 */
#include "ui/tools/Files_txt_Gen.h"

#include "catalogue/CatalogueGenerator.h"
#include "settings/DataFolders.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/TextBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tallowmere {
namespace {

const QString kTitle = QStringLiteral("Tallowmere");

// Encodes with the file-name encoding QFile uses, so the generator opens the file the Qt path
// names; outputPath decodes the folder it gets back with the matching decodeName.
std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

Files_txt_Gen::Files_txt_Gen(Prompter& prompter, const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window), m_prompter(prompter), m_programDir(programDir)
{
    setObjectName(QStringLiteral("Files_txt_Gen"));
    setWindowTitle(QStringLiteral("Files.txt generator"));
    // The children below are placed at fixed pixel positions inside this size, not by a layout.
    setFixedSize(420, 104);

    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFile->setGeometry(8, 8, 404, 24);
    // The field starts at listing.txt in the program's folder, shown with the platform's
    // separators.
    setTextFromStart(txtFile,
                     QDir::toNativeSeparators(QDir(programDir).filePath(QStringLiteral("listing.txt"))));

    btnGo = new QPushButton(QStringLiteral("GO"), this);
    btnGo->setObjectName(QStringLiteral("btnGo"));
    btnGo->setGeometry(8, 40, 75, 25);

    pr = new QProgressBar(this);
    pr->setObjectName(QStringLiteral("pr"));
    pr->setGeometry(8, 74, 404, 20);
    pr->setRange(0, 100);
    pr->setValue(0);

    connect(btnGo, &QPushButton::clicked, this, &Files_txt_Gen::btnGo_Click);
}

QString Files_txt_Gen::outputPath() const
{
    const std::string folder = generatorFolder({localPath(m_programDir), localPath(m_userFolder)});
    return QDir::toNativeSeparators(
        QDir(QFile::decodeName(QByteArray::fromStdString(folder))).filePath(QStringLiteral("Files2.txt")));
}

// Each GO writes a fresh "Files2.txt" and closes it, so a failed write is seen and reported here.
void Files_txt_Gen::btnGo_Click()
{
    const QString output = outputPath();
    // The user's folder may not exist yet; one that can't be made shows as the write failing.
    if (!m_userFolder.isEmpty() &&
        QFileInfo(output).absolutePath() == QFileInfo(m_userFolder).absoluteFilePath())
        QDir().mkpath(m_userFolder);
    // The callback runs with each percent the generator reports and moves the bar while the
    // catalogue is written; the bar goes back to 0 afterwards, whatever the outcome.
    const GeneratorOutcome outcome = generateCatalogue(localPath(txtFile->text()), localPath(output),
                                                       [this](int percent) { pr->setValue(percent); });
    pr->setValue(0);
    if (!outcome.ok) {
        m_prompter.message(this, QString::fromLocal8Bit(outcome.error), kTitle, Prompter::Buttons::Ok,
                           Prompter::Icon::Critical);
        return;
    }
    // Skipped parts don't fail the run: the file is still written, and a single warning gives
    // their count and only the first one's line and reason.
    if (!outcome.skipped.empty()) {
        const SkippedListingLine& first = outcome.skipped.front();
        m_prompter.message(this,
                           QString::number(outcome.skipped.size()) +
                               QStringLiteral(" marked part(s) of the listing were left out because they are "
                                              "incomplete.\rThe first is on line ") +
                               QString::number(first.lineNumber) + QStringLiteral(": ") +
                               QString::fromLocal8Bit(first.reason) + QLatin1Char('.'),
                           kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }
}

Files_txt_Gen* showGenerator(QPointer<Files_txt_Gen>& window, QWidget* owner, Prompter& prompter,
                             const QString& programDir, const QString& userFolder)
{
    // A window closed earlier was deleted through WA_DeleteOnClose and the QPointer reads null, so
    // a new one is made. An open window keeps the user folder it was created with, and a later
    // userFolder argument is ignored.
    if (!window) {
        window = new Files_txt_Gen(prompter, programDir, owner);
        window->setUserFolder(userFolder);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tallowmere
