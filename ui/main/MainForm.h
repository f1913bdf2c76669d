#pragma once

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "catalogue/Catalogues.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tallowmere {

class ArchiveContents;
class ArchiveEditors;
class EntryLinks;
class FileListCommands;
class FileListDrag;
class FileListOpen;
class FileListSorter;
class Files_txt_Gen;
class QuickFilter;
class frmExtract;
class PreviewWindow;
class Prompter;
class ReferenceCheck;
class Settings;

// The browser window: toolbar, menus, the "Files" and "WDG" pages behind the tab strip, and the
// progress bar. It owns the catalogues and the loaded archive.
//
// The layout is kept in twips, the unit the window was designed in, at 15 twips to the pixel.
class MainForm : public QMainWindow
{
    Q_OBJECT

public:
    // What the resize rule takes off the client area: the window's border and its frame, title
    // bar and menu bar, in twips.
    static constexpr int kOuterWidthExtra = 120;
    static constexpr int kOuterHeightExtra = 690;
    static constexpr int kTwipsPerPixel = 15;

    MainForm(Prompter& prompter, Settings& settings, const QString& programDir, QWidget* parent = nullptr);
    ~MainForm() override;

    // Catalogues, then (unless reloading) the remembered settings and the archive named on the
    // command line.
    void InitForm(bool reload);
    // The program's command line as one text (see commandLineText).
    void setCommandLine(const QString& text) { m_commandLine = text; }
    // A user's own catalogue folder, whose "Files.txt" and "Types.txt" are preferred to the
    // program's when present, and where the generator writes when the program's folder is
    // read-only. Empty (the default): none.
    void setUserFolder(const QString& folder);

    void LoadArchive(const QString& path);
    void ResetArchiveView();
    void OpenDroppedFile(const QMimeData* dropped);

    // Fits the controls to a window of outer width W and height H, in twips.
    void applyResize(int W, int H);

    // The open archive, or null.
    const LoadedArchive* archive() const { return m_archive.get(); }
    // The file list's lines in the order shown, with the row each one stands for.
    struct ListedLine
    {
        int row = -1;
        bool selected = false;
    };
    std::vector<ListedLine> listedLines() const;
    // The shown-panel index: 1 for "Files", 2 for "WDG".
    int shownPanel() const { return m_shownPanel; }
    QFrame* Frames(int index) const;
    // Sets `pr`, repainting it at once when its value changes: long operations run without
    // returning to the event loop.
    void setProgress(int percent);
    Prompter& prompter() const { return m_prompter; }
    Settings& settings() const { return m_settings; }
    const QString& programDir() const { return m_programDir; }

public slots:
    void extractFiles(const QString& location, bool allfiles, bool createdirs);
    // Opens the viewer on the entry of the file list's current line.
    void previewCurrentEntry();

signals:
    // The window has been closed and its shutdown steps have run.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void fileOpen_Click();
    void fileClose_Click();
    void arcExtract_Click();
    void arcExportWz_Click();
    void viewFileinfo_Click();
    void viewMap_Click();
    void viewDuplicate_Click();
    void viewPassthru_Click();
    void toolsFilesgen_Click();
    void toolsReload_Click();
    void helpReadme_Click();
    void helpAbout_Click();
    void Toolbar_ButtonClick(const QString& key);
    void Tabs_Click();
    void Filelist_BeforeLabelEdit(qint16& cancel);
    // The context menu's "Extract selected files...": the Extract dialog, "Selected files" chosen.
    void extractSelectedFiles();
    void quickFilterChanged();
    // The archive's texts have been read: the names they give fill in.
    void contentNamesReady();
    void viewContentNames_Click();
    // Goes to the line of `row` in the file list, from the viewer's "Uses" and "Used by".
    void followLink(int row);
    // An editor wrote the archive at `path`: when it is the one shown, it is loaded again.
    void archiveSaved(const QString& path);

private:
    void createMenus();
    // Reads the remembered names again (or forgets them, as the setting says).
    void reloadRememberedNames();
    void createToolbar();
    void createPanels();
    // The file list's order, quick filter, commands and drag out, and their places in the menus.
    void createListFeatures();
    frmExtract* extractDialog();
    void acceptDropsOn(QWidget* widget);
    void Form_Resize();
    void Form_Unload();
    void FillFileList();
    void setArchiveCommandsEnabled(bool enabled);
    void endLoadWithoutArchive();
    void showPackage(const QString& path);
    ForeignMagicAnswer askForeignMagic();
    ViewFilters viewFilters() const;
    void restoreCheckMark(QAction* action, const QString& key, const QString& fallback);
    void previewLine(const QTreeWidgetItem* line);
    void showLinks(int row);
    void stepPreview(int delta);
    // After a refill: an open viewer whose entry is no longer listed follows the listed line
    // nearest to where it stood in `before`, the rows in their former list order.
    void followPreview(const std::vector<int>& before);
    void returnToUnlistedEntry();
    // Moves the current line to the entry in `row` (a link the viewer followed); false (and a
    // beep) when no line shows it.
    bool goToEntry(int row);
    // "Check references": the window, filled from the archive's texts once they have been read.
    void viewCheckReferences_Click();
    void refreshReferenceCheck();

    Prompter& m_prompter;
    Settings& m_settings;
    QString m_programDir;
    QString m_userFolder;
    QString m_commandLine;
    // The open dialog's file name: the remembered "MRUdir", then the file chosen last.
    QString m_comdlgFile;
    Catalogues m_catalogues;
    std::unique_ptr<LoadedArchive> m_archive;
    int m_shownPanel = 1;
    bool m_unloaded = false;
    QPointer<Files_txt_Gen> m_generator;
    QPointer<frmExtract> m_extract;
    QPointer<PreviewWindow> m_preview;
    QPointer<EntryLinks> m_links;
    // The entry the viewer showed when a refill hid it and every line near it; the viewer goes
    // back to it once a refill lists it again. -1: none.
    int m_unlistedRow = -1;
    QPointer<ReferenceCheck> m_referenceCheck;
    FileListSorter* m_sorter = nullptr;
    QuickFilter* m_quickFilter = nullptr;
    FileListCommands* m_listCommands = nullptr;
    FileListDrag* m_drag = nullptr;
    ArchiveContents* m_contents = nullptr;
    FileListOpen* m_open = nullptr;
    ArchiveEditors* m_editors = nullptr;
    bool m_typing = false; // the quick filter's refill: no progress to show

    QWidget* client = nullptr;
    QToolBar* Toolbar = nullptr;
    QWidget* Line1 = nullptr;
    QWidget* Line2 = nullptr;
    QTabWidget* Tabs = nullptr;
    QFrame* m_frames[2] = {};
    QTreeWidget* Filelist = nullptr;
    QProgressBar* pr = nullptr;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtInternalID = nullptr;
    QLineEdit* txtInternalName = nullptr;
    QListWidget* lstRequired = nullptr;
    QListWidget* lstWrf = nullptr;
    QPushButton* btnWdgApply = nullptr;
    QFrame* buttonFrame = nullptr;
    QPushButton* btnAddWdg = nullptr;
    QPushButton* btnRemoveWdg = nullptr;
    QPushButton* btnAddWrf = nullptr;
    QPushButton* btnRemoveWrf = nullptr;

    QMenu* file_menu = nullptr;
    QMenu* archive_menu = nullptr;
    QMenu* view_menu = nullptr;
    QMenu* tools_menu = nullptr;
    QMenu* help_menu = nullptr;
    QAction* fileNew = nullptr;
    QAction* fileOpen = nullptr;
    QAction* fileClose = nullptr;
    QAction* arcAdd = nullptr;
    QAction* arcExtract = nullptr;
    QAction* arcExportWz = nullptr;
    QAction* arcDelete = nullptr;
    QAction* arcViewfile = nullptr;
    QAction* viewFileinfo = nullptr;
    QAction* viewPassthru = nullptr;
    QAction* viewDuplicate = nullptr;
    QAction* viewMap = nullptr;
    QAction* viewCheckReferences = nullptr;
    QAction* toolsFilesgen = nullptr;
    QAction* toolsReload = nullptr;
    QAction* helpReadme = nullptr;
    QAction* helpAbout = nullptr;
    QAction* m_closeButton = nullptr;
    QAction* m_extractButton = nullptr;
    QAction* m_filePropButton = nullptr;
};

} // namespace tallowmere
