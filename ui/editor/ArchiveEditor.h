#pragma once

#include "archive/ArchiveLoader.h"
#include "catalogue/Catalogues.h"
#include "pack/ArchiveDocument.h"
#include "pack/ArchiveSave.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace tallowmere {

class AddFilesPanel;
class HeaderCommands;
class FileListDrag;
class PreviewWindow;
class Prompter;
class Settings;
class SaveWorker;
class frmExtract;

// The archive editor: a window of its own over one archive, showing its header, its resource lists
// and each list's entries with what is to happen to them. Every change waits in the document until
// it is saved and can be undone and redone; the save is the one the command line uses, run on a
// worker while the window stays responsive.
class ArchiveEditor final : public QMainWindow
{
    Q_OBJECT

public:
    // Columns of the entry list.
    enum Column
    {
        FileColumn,
        TypeColumn,
        DirectoryColumn,
        SizeColumn,
        FlagColumn,
        PageColumn,
        StateColumn,
        ColumnCount
    };

    ArchiveEditor(std::unique_ptr<ArchiveDocument> document, Prompter& prompter, Settings& settings,
                  QWidget* owner = nullptr);
    ~ArchiveEditor() override;

    const ArchiveDocument& document() const { return *m_document; }
    QUndoStack* undoStack() const { return m_undo; }
    bool pending() const { return m_document->pendingChanges() > 0; }
    bool saving() const;

    // Puts files on the list of files to add, as the file dialog and a drop do; folders give every
    // file inside them.
    void stageFiles(const QStringList& paths);
    // Adds the staged files to the target list, with the names and types shown.
    void addStaged();

    // Saves to `path` on the worker; the result comes with saveFinished().
    void saveTo(const QString& path);
    // Asks what to do with pending changes (save, discard, cancel) and settles them: true when the
    // window may go. A save is waited for, the window answering meanwhile.
    bool settle(const QString& why);
    // Hands a save in progress a stop and waits for it to end.
    void cancelSave();

    // The user's data folder, where the names the user gives files are remembered after a save
    // (unless the setting turns remembering off); empty: nothing is remembered.
    void setUserFolder(const QString& folder) { m_userFolder = folder; }

    // Planted faults for the tests: a sink between the writer and the file.
    void setSinkWrapper(std::function<std::unique_ptr<ArchiveSink>(ArchiveSink&)> wrap);

    // The entry list's line of an entry, for the tests: list `list` must be the one shown.
    QTreeWidgetItem* lineOf(std::size_t index) const;

signals:
    // A save has ended; `path` was written when `ok`.
    void saveFinished(bool ok, const QString& path);
    void pendingChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void editSave_Click();
    void editSaveAs_Click();
    void editAdd_Click();
    void editReplace_Click();
    void editDelete_Click();
    void editRestore_Click();
    void editRename_Click();
    void editType_Click();
    void editDirectory_Click();
    void editFlag_Click();
    void editPage_Click();
    void editPreview_Click();
    void editExtract_Click();
    void listChanged();

private:
    void createActions();
    void createPanels();
    void refresh();
    void fillEntries();
    void fillHeader();
    // Makes a change through `edit`: when it succeeds it becomes one undo step named `what`, when
    // it fails the document is as it was and the reason is shown.
    bool change(const QString& what, const std::function<std::string(ArchiveDocument&)>& edit);
    void showProblem(const QString& text);
    // The entries the selected lines stand for, as indexes into the shown list.
    std::vector<std::size_t> selectedEntries() const;
    int currentEntry() const;
    std::size_t shownList() const;
    QString askText(const QString& prompt, const QString& initial);
    bool askNumber(const QString& prompt, unsigned initial, unsigned& value);
    // Asks for a byte of the current entry's record (its flag or its page) and sets it as one change.
    void editEntryByte(const QString& prompt, std::uint8_t EntryRecord::*field, const QString& undoText,
                       std::string (ArchiveDocument::*set)(std::size_t, std::size_t, unsigned));
    // Starts the save on the worker; `replaceWriteProtected` when the user said so.
    void startSave(const QString& path, bool replaceWriteProtected);
    // The question before saving over an archive another program wrote since it was opened.
    QString changedOnDiskQuestion(const QString& path) const;
    void finishSave(const SaveResult& result, const QString& path, bool cancelled);
    // Remembers the names given in the document just saved; what went wrong, or empty.
    QString rememberGivenNames(const RememberedNames& given);
    void reopen(const QString& path, const Catalogues& catalogues);
    void updateTitle();
    QString fileName() const;
    void extractLines(const QString& location, bool allfiles, bool createdirs);

    std::unique_ptr<ArchiveDocument> m_document;
    // The archive as the main window would load it: the rows that preview, extraction and drags
    // read for entries whose data is in the archive. Null for an archive never saved.
    std::unique_ptr<LoadedArchive> m_loaded;
    Prompter& m_prompter;
    Settings& m_settings;
    QUndoStack* m_undo = nullptr;
    QString m_folder; // where the file dialogs start
    QString m_userFolder;

    HeaderCommands* m_header = nullptr;
    SaveWorker* m_saver = nullptr;
    bool m_lastSaveOk = false;

    QPointer<PreviewWindow> m_preview;
    QPointer<frmExtract> m_extract;
    FileListDrag* m_drag = nullptr;

    QLabel* headerLabel = nullptr;
    QListWidget* requiredList = nullptr;
    QListWidget* lists = nullptr;
    QTreeWidget* entries = nullptr;
    QLabel* pendingLabel = nullptr;
    AddFilesPanel* addPanel = nullptr;
    QProgressBar* saveProgress = nullptr;
    QPushButton* saveCancel = nullptr;
    QCheckBox* editEmbedNames = nullptr;

    QAction* editSave = nullptr;
    QAction* editSaveAs = nullptr;
    QAction* editBackup = nullptr;
    QAction* editClose = nullptr;
    QAction* editUndo = nullptr;
    QAction* editRedo = nullptr;
    QAction* editAdd = nullptr;
    QAction* editReplace = nullptr;
    QAction* editDelete = nullptr;
    QAction* editRestore = nullptr;
    QAction* editRename = nullptr;
    QAction* editType = nullptr;
    QAction* editDirectory = nullptr;
    QAction* editFlag = nullptr;
    QAction* editPage = nullptr;
    QAction* editPreview = nullptr;
    QAction* editExtract = nullptr;
};

} // namespace tallowmere
