#include "ui/extract/frmExtract.h"

#include "extract/Folders.h"
#include "settings/Settings.h"
#include "ui/extract/FolderList.h"
#include "ui/widgets/CaptionFit.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/WrappingCheckBox.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tallowmere {
namespace {

const QString kTitle = QStringLiteral("Tallowmere");
const QString kRecentSection = QStringLiteral("ExtractMRU");
const QString kSettingsSection = QStringLiteral("Settings");
constexpr int kRecentCount = 11; // keys "0" to "10"

// Positions are kept in twips, as the dialog was laid out; 15 twips make a pixel at 96 dpi.
QRect twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool dirExists(const QString& path)
{
    return DirExists(localPath(path));
}

// The check box keeps the stored numbers: 0 clear, 1 ticked, 2 grey (which counts as ticked).
Qt::CheckState checkStateFromNumber(int number)
{
    switch (number) {
    case 0:
        return Qt::Unchecked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        return Qt::Checked;
    }
}

QString numberFromCheckState(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked:
        return QStringLiteral("0");
    case Qt::PartiallyChecked:
        return QStringLiteral("2");
    case Qt::Checked:
        break;
    }
    return QStringLiteral("1");
}

QString s_lastNewFolderName;

} // namespace

QString frmExtract::lastNewFolderName()
{
    return s_lastNewFolderName;
}

void frmExtract::setLastNewFolderName(const QString& name)
{
    s_lastNewFolderName = name;
}

frmExtract::frmExtract(Prompter& prompter, Settings& settings, ExtractFunction extractFiles, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_prompter(prompter), m_settings(settings), m_extractFiles(std::move(extractFiles))
{
    setObjectName(QStringLiteral("frmExtract"));
    setWindowTitle(QStringLiteral("Extract files"));
    setModal(true);
    setFixedSize(6000 / 15, 4635 / 15);
    createControls();
    Form_Load();
}

void frmExtract::createControls()
{
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(twips(4680, 120, 1215, 375));
    OKButton->setDefault(true);

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(twips(4680, 600, 1215, 375));

    // The folder list: the current folder's path, one folder to a line, and its sub-folders.
    dirDestination = new FolderList(this);
    dirDestination->setObjectName(QStringLiteral("dirDestination"));
    dirDestination->setGeometry(twips(2160, 600, 2415, 3465));

    btnMkDir = new QPushButton(QStringLiteral("New &folder..."), this);
    btnMkDir->setObjectName(QStringLiteral("btnMkDir"));
    btnMkDir->setGeometry(twips(4680, 4170, 1215, 375));
    widenToCaption(btnMkDir);

    txtDestination = new QComboBox(this);
    txtDestination->setObjectName(QStringLiteral("txtDestination"));
    txtDestination->setGeometry(twips(120, 120, 3975, 315));
    txtDestination->setEditable(true);
    // Enter confirms the dialog; it never adds the text to the recent destinations.
    txtDestination->setInsertPolicy(QComboBox::NoInsert);
    // The text typed is the folder used, as typed. The combo box's own completer writes the rest
    // of a recent folder into the text as the user types (ignoring case), so that "out/m1" became
    // "out/m12" and "out/M1" became "out/m1…"; this one only offers the recent folders that begin
    // with the text, case for case, in a list the user may pick from.
    auto* completer = new QCompleter(txtDestination->model(), txtDestination);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    txtDestination->setCompleter(completer);
    completer->popup()->installEventFilter(this);

    fmeFiles = new QGroupBox(QStringLiteral("Files to extract"), this);
    fmeFiles->setObjectName(QStringLiteral("fmeFiles"));
    fmeFiles->setGeometry(twips(120, 600, 1935, 1095));
    radAllfiles = new QRadioButton(QStringLiteral("&All files"), fmeFiles);
    radAllfiles->setObjectName(QStringLiteral("radAllfiles"));
    radAllfiles->setGeometry(twips(120, 360, 1455, 255));
    radSelected = new QRadioButton(QStringLiteral("&Selected files"), fmeFiles);
    radSelected->setObjectName(QStringLiteral("radSelected"));
    radSelected->setGeometry(twips(120, 720, 1695, 255));
    radSelected->setChecked(true);

    // Shown for what the engine does, never changed: an existing file is always replaced.
    fmeOverwrite = new QGroupBox(QStringLiteral("Overwrite"), this);
    fmeOverwrite->setObjectName(QStringLiteral("fmeOverwrite"));
    fmeOverwrite->setGeometry(twips(120, 1800, 1935, 1815));
    radNever = new QRadioButton(QStringLiteral("&Never"), fmeOverwrite);
    radNever->setObjectName(QStringLiteral("radNever"));
    radNever->setGeometry(twips(120, 360, 1575, 255));
    radAsk = new QRadioButton(QStringLiteral("&Ask"), fmeOverwrite);
    radAsk->setObjectName(QStringLiteral("radAsk"));
    radAsk->setGeometry(twips(120, 720, 1575, 255));
    radAlways = new QRadioButton(QStringLiteral("Al&ways"), fmeOverwrite);
    radAlways->setObjectName(QStringLiteral("radAlways"));
    radAlways->setGeometry(twips(120, 1080, 1575, 255));
    radAlways->setChecked(true);
    radRename = new QRadioButton(QStringLiteral("Auto-&rename"), fmeOverwrite);
    radRename->setObjectName(QStringLiteral("radRename"));
    radRename->setGeometry(twips(120, 1440, 1575, 255));
    for (QWidget* option :
         {static_cast<QWidget*>(fmeOverwrite), static_cast<QWidget*>(radNever), static_cast<QWidget*>(radAsk),
          static_cast<QWidget*>(radAlways), static_cast<QWidget*>(radRename)})
        option->setEnabled(false);

    // The two check boxes' captions are longer than their boxes are wide: they wrap.
    auto* dirs = new WrappingCheckBox(QStringLiteral("Make subdirs for known files"), this);
    dirs->setGeometry(twips(120, 3720, 1935, 375));
    dirs->fitHeight();
    chkDirs = dirs;
    chkDirs->setObjectName(QStringLiteral("chkDirs"));
    chkDirs->setCheckState(Qt::Checked);

    btnSync = new QPushButton(QStringLiteral("->"), this);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    btnSync->setGeometry(twips(4200, 120, 375, 315));

    auto* reconstruct = new WrappingCheckBox(QStringLiteral("Reconstruct wrf files"), this);
    reconstruct->setGeometry(twips(120, 4200, 1935, 375));
    reconstruct->fitHeight();
    chkReconstructWrf = reconstruct;
    chkReconstructWrf->setObjectName(QStringLiteral("chkReconstructWrf"));
    chkReconstructWrf->setEnabled(false);

    // The drive list: this host has no drive letters, so it offers the mounted volumes.
    Drive = new QComboBox(this);
    Drive->setObjectName(QStringLiteral("Drive"));
    Drive->setGeometry(twips(2160, 4200, 2415, 315));
    fillDriveList();

    QWidget* const tabOrder[] = {OKButton,       CancelButton,      dirDestination, btnMkDir,
                                 txtDestination, radAllfiles,       radSelected,    radNever,
                                 radAsk,         radAlways,         radRename,      chkDirs,
                                 btnSync,        chkReconstructWrf, Drive};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The folder list starts in the user's home folder; this first move is no user's choice and
    // leaves the destination text alone.
    moveFolderList(QDir::homePath());

    connect(OKButton, &QPushButton::clicked, this, &frmExtract::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmExtract::CancelButton_Click);
    connect(btnSync, &QPushButton::clicked, this, &frmExtract::btnSync_Click);
    connect(btnMkDir, &QPushButton::clicked, this, &frmExtract::btnMkDir_Click);
    connect(dirDestination, &FolderList::chosen, this, &frmExtract::dirDestination_Chosen);
    connect(dirDestination, &FolderList::opened, this, &frmExtract::dirDestination_Opened);
    connect(txtDestination, &QComboBox::editTextChanged, this, &frmExtract::txtDestination_Change);
    connect(Drive, &QComboBox::currentIndexChanged, this, &frmExtract::Drive_Change);
    connect(chkDirs, &QCheckBox::stateChanged, this, &frmExtract::chkDirs_StateChanged);
}

void frmExtract::fillDriveList()
{
    const QSignalBlocker blocker(Drive);
    Drive->clear();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        const QString name = volume.displayName();
        Drive->addItem(
            name == root || name.isEmpty() ? root : root + QStringLiteral("  [") + name + QLatin1Char(']'),
            root);
    }
}

void frmExtract::Form_Load()
{
    // Every failure of the load step is passed over.
    for (int k = 0; k < kRecentCount; ++k) {
        const QString folder = m_settings.value(kRecentSection, QString::number(k));
        if (dirExists(folder))
            txtDestination->addItem(folder);
    }
    setDestinationText(m_settings.value(kRecentSection, QStringLiteral("0")));
    if (dirExists(txtDestination->currentText()) && moveFolderList(txtDestination->currentText()))
        dirDestination_Change();

    bool isBool = false;
    const bool allFiles = Settings::parseBool(
        m_settings.value(kSettingsSection, QStringLiteral("AllFiles"), QStringLiteral("True")), &isBool);
    if (isBool && allFiles)
        radAllfiles->setChecked(true);

    bool isNumber = false;
    const int dirs = m_settings.value(kSettingsSection, QStringLiteral("Dirs")).trimmed().toInt(&isNumber);
    if (isNumber && dirs >= 0 && dirs <= 2)
        chkDirs->setCheckState(checkStateFromNumber(dirs));
}

bool frmExtract::moveFolderList(const QString& path)
{
    if (!dirDestination->open(path))
        return false;
    m_folderPath = dirDestination->openedFolder();
    showDriveOf(m_folderPath);
    return true;
}

void frmExtract::setDestinationText(const QString& text)
{
    m_settingText = true;
    txtDestination->setEditText(text);
    m_settingText = false;
}

void frmExtract::showDriveOf(const QString& path)
{
    const int index = Drive->findData(QStorageInfo(path).rootPath());
    if (index >= 0) {
        const QSignalBlocker blocker(Drive);
        Drive->setCurrentIndex(index);
    }
}

void frmExtract::btnSync_Click()
{
    const QString text = txtDestination->currentText();
    if (!dirExists(text) || !moveFolderList(text)) {
        m_prompter.beep();
        txtDestination->setFocus();
        return;
    }
    dirDestination_Change();
    dirDestination->setFocus();
}

// The folder list's current folder changed by a move of the list (the load step, "->", the drive
// list, a folder opened in the list): the destination text follows it.
void frmExtract::dirDestination_Change()
{
    setDestinationText(m_folderPath);
    showDriveOf(m_folderPath);
}

// A line chosen with a click or the arrow keys: its folder becomes the current folder and the
// destination, so that the line shown chosen is where OK extracts to.
void frmExtract::dirDestination_Chosen(const QString& folder)
{
    m_folderPath = folder;
    dirDestination_Change();
}

void frmExtract::dirDestination_Opened(const QString& folder)
{
    if (moveFolderList(folder))
        dirDestination_Change();
    else
        m_prompter.beep();
}

// Typing (or picking a recent folder) keeps the folder list in step: a text naming an existing
// folder opens it there; any other text leaves no line chosen. The text itself is never rewritten.
void frmExtract::txtDestination_Change(const QString& text)
{
    if (m_settingText)
        return;
    if (!dirExists(text)) {
        dirDestination->clearChoice();
        return;
    }
    const QString folder = QDir::cleanPath(QFileInfo(text).absoluteFilePath());
    if (folder == m_folderPath && dirDestination->chosenFolder() == folder)
        return;
    moveFolderList(text);
}

void frmExtract::Drive_Change(int index)
{
    const QString root = Drive->itemData(index).toString();
    QString description;
    struct stat info
    {};
    if (::stat(QFile::encodeName(root).constData(), &info) != 0)
        description = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISDIR(info.st_mode))
        description = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    else if (!QStorageInfo(root).isReady())
        description = QStringLiteral("Device not ready");
    if (description.isEmpty() && moveFolderList(root)) {
        dirDestination_Change();
        return;
    }
    if (description.isEmpty())
        description = QString::fromLocal8Bit(std::strerror(EIO));
    m_prompter.message(this, QStringLiteral("Error: ") + description, kTitle, Prompter::Buttons::Ok,
                       Prompter::Icon::Critical);
    showDriveOf(m_folderPath);
}

void frmExtract::btnMkDir_Click()
{
    const QString name =
        m_prompter.input(this, QStringLiteral("Enter the name of the subfolder to be created"),
                         QStringLiteral("New folder"), s_lastNewFolderName);
    s_lastNewFolderName = name;
    if (name.isEmpty())
        return;
    if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char('/'))) {
        m_prompter.message(this, QStringLiteral("Invalid directory name"), kTitle, Prompter::Buttons::Ok,
                           Prompter::Icon::Warning);
        return;
    }
    const QString folder = m_folderPath.endsWith(QLatin1Char('/')) ? m_folderPath + name
                                                                   : m_folderPath + QLatin1Char('/') + name;
    std::string error;
    if (!makeFolder(localPath(folder), &error))
        m_prompter.message(this, QStringLiteral("Error:\r") + QString::fromLocal8Bit(error), kTitle,
                           Prompter::Buttons::Ok, Prompter::Icon::None);
    // The list is read again with the current folder opened, so the new folder shows among its
    // sub-folders; the current folder and the destination text stay as they are.
    if (QFileInfo(m_folderPath).isDir())
        dirDestination->open(m_folderPath);
}

void frmExtract::OKButton_Click()
{
    const QString location = txtDestination->currentText();
    if (!dirExists(location)) {
        m_prompter.message(this,
                           QStringLiteral("Incorrect path. Use the New Folder button to create folders"),
                           kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return;
    }

    // The recent destinations: only the newest one is compared, so a destination already held
    // further down is added again at the top.
    if (location != m_settings.value(kRecentSection, QStringLiteral("0"))) {
        m_settings.remove(kRecentSection, QString::number(kRecentCount - 1));
        // Each one moves down a place, in one write.
        std::vector<std::pair<QString, QString>> shifted;
        for (int k = kRecentCount - 2; k >= 0; --k) {
            const QString value = m_settings.value(kRecentSection, QString::number(k));
            if (!value.isEmpty())
                shifted.emplace_back(QString::number(k + 1), value);
        }
        shifted.emplace_back(QStringLiteral("0"), location);
        QString failure;
        if (!m_settings.setValues(kRecentSection, shifted, &failure))
            m_prompter.message(
                this, QStringLiteral("An error occured writing the MRU list to the registry: \r") + failure,
                kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
    }

    QString failure;
    if (!m_settings.setValues(kSettingsSection,
                              {{QStringLiteral("AllFiles"),
                                Settings::boolText(m_rememberedAllFiles.value_or(radAllfiles->isChecked()))},
                               {QStringLiteral("Dirs"), numberFromCheckState(chkDirs->checkState())}},
                              &failure))
        m_prompter.message(this, QStringLiteral("An error occured saving your settings: \r") + failure,
                           kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);

    const bool allfiles = radAllfiles->isChecked();
    const bool createdirs = chkDirs->checkState() != Qt::Unchecked;
    hideKeepingState(QDialog::Accepted);
    if (m_extractFiles)
        m_extractFiles(location, allfiles, createdirs);
}

int frmExtract::execForSelectedFiles()
{
    const bool allFiles = radAllfiles->isChecked();
    m_rememberedAllFiles = allFiles;
    radSelected->setChecked(true);
    const int result = exec();
    m_rememberedAllFiles.reset();
    // Closed from its title bar, the dialog is gone with its controls.
    if (!m_discarded)
        (allFiles ? radAllfiles : radSelected)->setChecked(true);
    return result;
}

void frmExtract::CancelButton_Click()
{
    hideKeepingState(QDialog::Rejected);
}

void frmExtract::reject()
{
    // Esc, like Cancel: hide and keep everything.
    CancelButton_Click();
}

void frmExtract::hideKeepingState(int result)
{
    m_hiding = true;
    setResult(result);
    hide();
    m_hiding = false;
}

void frmExtract::closeEvent(QCloseEvent* event)
{
    if (m_hiding) {
        event->accept();
        return;
    }
    // Closed from the title bar: the controls and what they hold are discarded.
    m_discarded = true;
    setResult(QDialog::Rejected);
    setAttribute(Qt::WA_DeleteOnClose);
    event->accept();
    emit discarded();
}

bool frmExtract::eventFilter(QObject* watched, QEvent* event)
{
    // Enter while the suggestions are shown but none is picked confirms the dialog with the text
    // as typed, as it does without them; the completer would only close the list.
    QAbstractItemView* suggestions =
        txtDestination->completer() ? txtDestination->completer()->popup() : nullptr;
    if (watched == suggestions && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !suggestions->selectionModel()->hasSelection()) {
            suggestions->hide();
            QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(txtDestination->lineEdit(), &forwarded);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmExtract::chkDirs_StateChanged(int state)
{
    // A grey box read from the settings turns into a plain two-state box once the user clicks it.
    if (state != Qt::PartiallyChecked && chkDirs->isTristate())
        chkDirs->setTristate(false);
}

} // namespace tallowmere
