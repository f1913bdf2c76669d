#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tallowmere {

class FolderList;
class Prompter;
class Settings;

// The Extract dialog: where to extract (typed, a recent destination, or browsed), all or the
// selected files, and whether to make sub-folders for known directories. OK checks the
// destination, remembers it and the choices, hides the dialog and calls the extraction.
//
// Life cycle: OK and Cancel (and Esc) only hide the dialog, which keeps its state for the next
// Extract command. Closing it from its title bar discards it: it emits discarded() and deletes
// itself once control is back in the event loop (Qt::WA_DeleteOnClose), so an owner holding it in
// a QPointer sees it go and creates it afresh, with a new load step, the next time. The last
// new-folder name outlives the dialog.
class frmExtract : public QDialog
{
    Q_OBJECT

public:
    using ExtractFunction = std::function<void(const QString& location, bool allfiles, bool createdirs)>;

    frmExtract(Prompter& prompter, Settings& settings, ExtractFunction extractFiles,
               QWidget* parent = nullptr);

    // True once the dialog has been closed from its title bar.
    bool isDiscarded() const { return m_discarded; }

    // Shows the dialog with "Selected files" chosen for this one run: the remembered choice of
    // files is neither changed by it nor saved, and is back the next time.
    int execForSelectedFiles();

    // The folder list's current folder: the folder of its chosen line.
    QString folderListPath() const { return m_folderPath; }

    // The name last entered in the "New folder" input box during this run of the program.
    static QString lastNewFolderName();
    static void setLastNewFolderName(const QString& name);

public slots:
    // Esc: the same as Cancel.
    void reject() override;

signals:
    void discarded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void OKButton_Click();
    void CancelButton_Click();
    void btnSync_Click();
    void btnMkDir_Click();
    void dirDestination_Change();
    void dirDestination_Chosen(const QString& folder);
    void dirDestination_Opened(const QString& folder);
    void txtDestination_Change(const QString& text);
    void Drive_Change(int index);
    void chkDirs_StateChanged(int state);

private:
    void createControls();
    void Form_Load();
    // Moves the folder list to an existing folder; false when it cannot. The destination text is
    // left alone.
    bool moveFolderList(const QString& path);
    // Sets the destination text without treating it as typed.
    void setDestinationText(const QString& text);
    // Shows the volume holding `path` in the drive list, without acting on the change.
    void showDriveOf(const QString& path);
    void fillDriveList();
    void hideKeepingState(int result);

    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FolderList* dirDestination = nullptr;
    QPushButton* btnMkDir = nullptr;
    QComboBox* txtDestination = nullptr;
    QGroupBox* fmeFiles = nullptr;
    QRadioButton* radAllfiles = nullptr;
    QRadioButton* radSelected = nullptr;
    QGroupBox* fmeOverwrite = nullptr;
    QRadioButton* radNever = nullptr;
    QRadioButton* radAsk = nullptr;
    QRadioButton* radAlways = nullptr;
    QRadioButton* radRename = nullptr;
    QCheckBox* chkDirs = nullptr;
    QPushButton* btnSync = nullptr;
    QCheckBox* chkReconstructWrf = nullptr;
    QComboBox* Drive = nullptr;

    Prompter& m_prompter;
    Settings& m_settings;
    ExtractFunction m_extractFiles;
    QString m_folderPath;
    bool m_settingText = false;
    bool m_hiding = false;
    bool m_discarded = false;
    // While execForSelectedFiles runs: the choice of files to remember, instead of the one shown.
    std::optional<bool> m_rememberedAllFiles;
};

} // namespace tallowmere
