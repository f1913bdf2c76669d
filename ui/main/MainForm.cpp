/*
 * The program's main window: it builds the menus, the toolbar and controls placed in twips, opens
 * archives through the loader and lists their entries, and keeps the viewer, its links, the
 * reference check and the extract dialog in step with that list. An archive comes in through
 * LoadArchive, which first clears everything with ResetArchiveView, then stores the loaded archive
 * in m_archive and fills the list through FillFileList. Every later refill also goes through
 * FillFileList, whether it comes from a view filter, the quick filter or names read from the
 * archive's contents. m_archive, the viewer's entry row, m_unlistedRow and m_typing are the state
 * these steps share, so a refill knows where the viewer was and whether to report progress.
 * InitForm must have loaded the catalogues before an archive can be read with them.
 */
#include "ui/main/MainForm.h"

#include "settings/CommandLine.h"
#include "settings/DataFolders.h"
#include "settings/Settings.h"
#include "ui/about/Artwork.h"
#include "ui/about/ProgramIcon.h"
#include "ui/about/Readme.h"
#include "ui/about/frmAbout.h"
#include "ui/editor/ArchiveEditors.h"
#include "ui/export/WzExportDialog.h"
#include "ui/extract/ExtractQuestions.h"
#include "ui/extract/frmExtract.h"
#include "ui/main/ArchiveContents.h"
#include "ui/main/FileListCommands.h"
#include "ui/main/FileListDrag.h"
#include "ui/main/FileListOpen.h"
#include "ui/main/FileListSorter.h"
#include "ui/main/QuickFilter.h"
#include "ui/tools/Files_txt_Gen.h"
#include "ui/viewers/EntryLinks.h"
#include "ui/viewers/PreviewWindow.h"
#include "ui/viewers/ReferenceCheck.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/TextBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tallowmere {
namespace {

// Serves as the window's title while no archive is open and as the caption of its messages.
const QString kProgramName = QStringLiteral("Tallowmere");
// The settings group that holds the last opened file and the three view filters' check marks.
const QString kSection = QStringLiteral("Settings");
// Captions and patterns alternate, each separated by '|', so every entry of the open dialog takes
// two fields.
const QString kOpenFilter =
    QStringLiteral("WDG files (*.wdg; *.wzw)|*.wdg;*.wzw|Warzone 2100 packages (*.wz)|*.wz|"
                   "All archives (*.wdg; *.wzw; *.wz; *.zip)|*.wdg;*.wzw;*.wz;*.zip|All files (*.*)|*.*");
// Drops and the command line hand on only files longer than this; shorter ones are ignored.
constexpr qint64 kShortestArchive = 20;

// Rounds to the nearest pixel, with halves away from zero as std::lround does: a length of two and
// a half pixels' worth of twips becomes 3 pixels.
int px(int twips)
{
    return static_cast<int>(std::lround(twips / static_cast<double>(MainForm::kTwipsPerPixel)));
}

// Each of the four values is rounded on its own, so a right edge can land one pixel away from
// where converting left plus width would put it.
void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(px(left), px(top), px(width), px(height));
}

// The resize rule's assignments. A size that would be negative is refused, as the window system
// the layout was made for refused it: the control keeps its last size.
void setWidth(QWidget* widget, int twips)
{
    // A negative length is dropped here, so a window made too small leaves the control at the size
    // it last had.
    if (twips >= 0)
        widget->resize(px(twips), widget->height());
}

void setHeight(QWidget* widget, int twips)
{
    if (twips >= 0)
        widget->resize(widget->width(), px(twips));
}

// Unlike the sizes, a position is moved even when negative, so the control can end up above the
// client area.
void setTop(QWidget* widget, int twips)
{
    widget->move(widget->x(), px(twips));
}

// Latin-1 maps every byte to one character, so archive text never fails to decode and keeps its
// length.
QString fromArchive(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The local 8-bit file name encoding; toLocal reverses it for paths handed to the loader and
// catalogue code.
QString fromLocal(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string toLocal(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The file list. Every way into in-place editing (a slow second click, F2, a double click, a
// call) asks `beforeLabelEdit` first, which may cancel it.
class FileListView final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    // The handler sets `cancel` to a nonzero value to stop the editor from opening.
    std::function<void(qint16& cancel)> beforeLabelEdit;
    // Dragging selected lines out of the list.
    std::function<void()> dragOut;

protected:
    // Replaces the tree's own drag entirely: when `dragOut` is not set, starting a drag does
    // nothing at all.
    void startDrag(Qt::DropActions) override
    {
        if (dragOut)
            dragOut();
    }

    // AllEditTriggers is the trigger of a direct edit() call; any other trigger is asked about
    // only when the list has it switched on, and a trigger that is switched off goes straight to
    // the base class.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (trigger == AllEditTriggers || (editTriggers() & trigger)) {
            qint16 cancel = 0;
            if (beforeLabelEdit)
                beforeLabelEdit(cancel);
            // Returning false here means no editor is opened for the line.
            if (cancel != 0)
                return false;
        }
        return QTreeWidget::edit(index, trigger, event);
    }
};

// A line of the etched rule under the toolbar.
QWidget* ruleLine(QWidget* parent, const char* name, QPalette::ColorRole colour)
{
    // The rule is a plain widget that paints its whole background in the colour of the given
    // palette role.
    auto* line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, palette.color(colour));
    line->setPalette(palette);
    return line;
}

// With the default empty key sequence the command has no shortcut.
QAction* menuCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// The order of the steps matters: the menus and the toolbar must exist before createListFeatures
// adds to them, the panels before the drop loop and the list features use Filelist and the frames,
// and m_editors before setArchiveCommandsEnabled reads its edit action.
MainForm::MainForm(Prompter& prompter, Settings& settings, const QString& programDir, QWidget* parent)
    : QMainWindow(parent), m_prompter(prompter), m_settings(settings), m_programDir(programDir)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kProgramName);
    setWindowIcon(programIcon());

    // The client area below the menu bar; every control sits on it at its place in twips.
    client = new QWidget(this);
    // The resize rule measures this widget, so its size, converted to twips, drives every control
    // on it.
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    createMenus();
    createToolbar();

    // A dark line with a light one a pixel-sized step below it draws an etched groove under the
    // toolbar.
    Line1 = ruleLine(client, "Line1", QPalette::Dark);
    Line1->setGeometry(0, px(360), px(7800), 1);
    Line2 = ruleLine(client, "Line2", QPalette::Light);
    Line2->setGeometry(0, px(375), px(7800), 1);

    // The tab strip is shown only while an archive is loaded: LoadArchive shows it and
    // ResetArchiveView hides it.
    Tabs = new QTabWidget(client);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    // The pages stay empty: the panels `Frames` lie over the strip's page area.
    Tabs->addTab(new QWidget, QStringLiteral("Files"));
    Tabs->addTab(new QWidget, QStringLiteral("WDG"));
    Tabs->setCurrentIndex(0);
    place(Tabs, 120, 480, 7455, 3615);
    Tabs->hide();
    // A change of tab swaps which of the two panels is visible.
    connect(Tabs, &QTabWidget::currentChanged, this, &MainForm::Tabs_Click);

    createPanels();

    // The bar runs from 0 to 100 and receives the percentages that the loader, the list fill,
    // dragging and extraction report.
    pr = new QProgressBar(client);
    pr->setObjectName(QStringLiteral("pr"));
    pr->setRange(0, 100);
    pr->setValue(0);
    pr->setTextVisible(false);
    place(pr, 120, 4200, 7455, 255);

    // Every control takes drops, so an archive file can be dropped anywhere on the window and
    // still reach OpenDroppedFile.
    for (QWidget* target : std::initializer_list<QWidget*>{
             this,        client, Toolbar,     Tabs,      m_frames[0],  m_frames[1],   Filelist,
             pr,          Label1, Label2,      Label3,    Label4,       txtInternalID, txtInternalName,
             lstRequired, lstWrf, btnWdgApply, btnAddWdg, btnRemoveWdg, btnAddWrf,     btnRemoveWrf})
        acceptDropsOn(target);

    createListFeatures();
    // The editors get a function rather than a pointer, so each call sees whichever archive is
    // loaded at that moment, or null.
    m_editors = new ArchiveEditors(this, m_prompter, m_settings, m_catalogues,
                                   [this]() -> const LoadedArchive* { return m_archive.get(); });
    connect(m_editors, &ArchiveEditors::saved, this, &MainForm::archiveSaved);
    archive_menu->addSeparator();
    archive_menu->addAction(m_editors->editAction());
    archive_menu->addAction(m_editors->newAction());
    // Nothing is loaded yet, so the commands that need an archive start disabled.
    setArchiveCommandsEnabled(false);
    // Its resize events reach eventFilter, which runs the resize rule.
    client->installEventFilter(this);
    // The client area starts 7755 by 4500 twips, with the menu bar's own height added on top.
    resize(px(7755), px(4500) + menuBar()->sizeHint().height());
}

MainForm::~MainForm() = default;

// Catalogues and remembered names are looked for under this folder, so they find nothing there
// until it has been set.
void MainForm::setUserFolder(const QString& folder)
{
    m_userFolder = folder;
    m_editors->setUserFolder(folder);
}

void MainForm::reloadRememberedNames()
{
    // The names the user gave files packed with this program, unless the setting turns them off;
    // a file that can't be read leaves the entries named without it.
    if (rememberNamesSetting(m_settings))
        loadRememberedNames(rememberedNamesPath(toLocal(m_userFolder)), m_catalogues.remembered);
    else
        m_catalogues.remembered.clear();
}

// Each command gets an object name matching its member, and the checkable view filters get their
// starting marks here; InitForm may then replace those marks with saved ones.
void MainForm::createMenus()
{
    file_menu = menuBar()->addMenu(QStringLiteral("&File"));
    file_menu->setObjectName(QStringLiteral("file_menu"));
    fileNew =
        menuCommand(file_menu, "fileNew", QStringLiteral("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    // New has no handler and stays disabled.
    fileNew->setEnabled(false);
    fileOpen =
        menuCommand(file_menu, "fileOpen", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(fileOpen, &QAction::triggered, this, &MainForm::fileOpen_Click);
    fileClose =
        menuCommand(file_menu, "fileClose", QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(fileClose, &QAction::triggered, this, &MainForm::fileClose_Click);

    archive_menu = menuBar()->addMenu(QStringLiteral("&Archive"));
    archive_menu->setObjectName(QStringLiteral("archive_menu"));
    arcAdd = menuCommand(archive_menu, "arcAdd", QStringLiteral("A&dd file(s)..."));
    arcAdd->setEnabled(false);
    arcExtract = menuCommand(archive_menu, "arcExtract", QStringLiteral("E&xtract..."));
    connect(arcExtract, &QAction::triggered, this, &MainForm::arcExtract_Click);
    arcDelete = menuCommand(archive_menu, "arcDelete", QStringLiteral("&Delete file"));
    arcDelete->setEnabled(false);
    arcViewfile = menuCommand(archive_menu, "arcViewfile", QStringLiteral("&View File"));
    arcViewfile->setEnabled(false);

    view_menu = menuBar()->addMenu(QStringLiteral("&View"));
    view_menu->setObjectName(QStringLiteral("view_menu"));
    viewFileinfo = menuCommand(view_menu, "viewFileinfo", QStringLiteral("File &info..."),
                               QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(viewFileinfo, &QAction::triggered, this, &MainForm::viewFileinfo_Click);
    // The filters are checkable: a click flips the check mark before the handler refills the list.
    viewPassthru = menuCommand(view_menu, "viewPassthru", QStringLiteral("&Pass thru entries"));
    viewPassthru->setCheckable(true);
    connect(viewPassthru, &QAction::triggered, this, &MainForm::viewPassthru_Click);
    viewDuplicate = menuCommand(view_menu, "viewDuplicate", QStringLiteral("&Duplicate entries"));
    viewDuplicate->setCheckable(true);
    connect(viewDuplicate, &QAction::triggered, this, &MainForm::viewDuplicate_Click);
    viewMap = menuCommand(view_menu, "viewMap", QStringLiteral("&Map files"));
    viewMap->setCheckable(true);
    viewMap->setChecked(true);
    connect(viewMap, &QAction::triggered, this, &MainForm::viewMap_Click);

    tools_menu = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools_menu->setObjectName(QStringLiteral("tools_menu"));
    toolsFilesgen = menuCommand(tools_menu, "toolsFilesgen", QStringLiteral("Txt file generator"));
    connect(toolsFilesgen, &QAction::triggered, this, &MainForm::toolsFilesgen_Click);
    toolsReload = menuCommand(tools_menu, "toolsReload", QStringLiteral("&Reload .txt files"));
    connect(toolsReload, &QAction::triggered, this, &MainForm::toolsReload_Click);
    // Disabled for good: the generator and the reload are developer tools.
    tools_menu->menuAction()->setEnabled(false);

    help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    help_menu->setObjectName(QStringLiteral("help_menu"));
    helpReadme = menuCommand(help_menu, "helpReadme", QStringLiteral("&Readme"), QKeySequence(Qt::Key_F1));
    connect(helpReadme, &QAction::triggered, this, &MainForm::helpReadme_Click);
    helpAbout = menuCommand(help_menu, "helpAbout", QStringLiteral("A&bout"));
    connect(helpAbout, &QAction::triggered, this, &MainForm::helpAbout_Click);
}

// The toolbar is a child of the client area placed in twips, not a toolbar docked in the main
// window, so Form_Resize stretches it by hand.
void MainForm::createToolbar()
{
    Toolbar = new QToolBar(client);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setMovable(false);
    Toolbar->setFloatable(false);
    Toolbar->setIconSize(QSize(16, 16));
    Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    place(Toolbar, 0, 0, 7755, 360);

    struct Button
    {
        const char* key;
        QStyle::StandardPixmap picture;
        const char* tooltip;
        bool separatorBefore;
    };
    // Each button's key serves as its object name, its text and its data; Toolbar_ButtonClick
    // later dispatches on that data.
    static const Button kButtons[] = {
        {"New", QStyle::SP_FileIcon, "Creates a new WDG file", false},
        {"Open", QStyle::SP_DialogOpenButton, "Opens an existing WDG file", false},
        {"Close", QStyle::SP_DialogCloseButton, "Closes the currently open WDG", false},
        {"Add", QStyle::SP_FileDialogNewFolder, "Add file(s)", true},
        {"Extract", QStyle::SP_DialogSaveButton, "Extract", false},
        {"View", QStyle::SP_FileDialogContentsView, "View file", false},
        {"Delete", QStyle::SP_TrashIcon, "Delete file", false},
        {"FileProp", QStyle::SP_FileDialogInfoView, "File properties", false},
        {"Readme", QStyle::SP_TitleBarContextHelpButton, "Readme", true},
    };
    for (const Button& button : kButtons) {
        if (button.separatorBefore)
            Toolbar->addSeparator();
        const QString key = QLatin1String(button.key);
        QAction* action = Toolbar->addAction(style()->standardIcon(button.picture), key);
        action->setObjectName(key);
        action->setData(key);
        action->setToolTip(QLatin1String(button.tooltip));
        // These three are kept so setArchiveCommandsEnabled can switch them together with the menu
        // commands.
        if (key == QLatin1String("Close"))
            m_closeButton = action;
        else if (key == QLatin1String("Extract"))
            m_extractButton = action;
        else if (key == QLatin1String("FileProp"))
            m_filePropButton = action;
    }
    // Only the keys that Toolbar_ButtonClick checks for lead anywhere; pressing the other buttons
    // has no effect.
    connect(Toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* button) { Toolbar_ButtonClick(button->data().toString()); });
}

void MainForm::createPanels()
{
    // Both panels share one place; only the one matching m_shownPanel is visible, and Frames()
    // finds it by the same 1-based "Index".
    for (int i = 0; i < 2; ++i) {
        m_frames[i] = new QFrame(client);
        m_frames[i]->setObjectName(QStringLiteral("Frames"));
        m_frames[i]->setProperty("Index", i + 1);
        place(m_frames[i], 240, 840, 7215, 3135);
        m_frames[i]->hide();
    }

    // "Files": the list.
    auto* list = new FileListView(m_frames[0]);
    // The handler always cancels, so the names in the list can never be edited in place.
    list->beforeLabelEdit = [this](qint16& cancel) { Filelist_BeforeLabelEdit(cancel); };
    Filelist = list;
    Filelist->setObjectName(QStringLiteral("Filelist"));
    // Column 0 holds the file name together with the entry's key under Qt::UserRole; column 1
    // holds the type and column 2 the directory.
    Filelist->setColumnCount(3);
    Filelist->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Type"), QStringLiteral("Directory")});
    Filelist->setColumnWidth(0, px(2500));
    Filelist->setColumnWidth(1, px(1400));
    Filelist->setColumnWidth(2, px(3000));
    Filelist->setRootIsDecorated(false);
    Filelist->setItemsExpandable(false);
    Filelist->setUniformRowHeights(true);
    Filelist->setAllColumnsShowFocus(true);
    Filelist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click or Enter on a line opens the viewer; an open viewer follows the current line.
    connect(Filelist, &QTreeWidget::itemActivated, this, &MainForm::previewCurrentEntry);
    // A refill sets the current line to none; because `line` is then null, the viewer keeps
    // showing its entry and does not move.
    connect(Filelist, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* line) {
        const PreviewWindow* preview = m_preview.data();
        if (preview && preview->isVisible() && line)
            previewLine(line);
    });
    place(Filelist, 0, 120, 7215, 3015);

    // "WDG": the archive's header data. The editing buttons have no action and stay disabled.
    QFrame* panel = m_frames[1];
    // Each label is placed in twips and then widened to its size hint if that hint is larger,
    // never narrowed.
    auto label = [panel](const char* name, const char* caption, int left, int top, int width, int height) {
        auto* widget = new QLabel(QLatin1String(caption), panel);
        widget->setObjectName(QLatin1String(name));
        place(widget, left, top, width, height);
        // The layout was drawn for a narrower font than most systems have: a caption runs on
        // past its box rather than being cut off. Nothing stands to the right of the captions.
        widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
        return widget;
    };
    // The button takes its parent because four of the buttons sit on buttonFrame rather than on
    // the panel.
    auto button = [](QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                     int height) {
        auto* widget = new QPushButton(QLatin1String(caption), parent);
        widget->setObjectName(QLatin1String(name));
        widget->setEnabled(false);
        place(widget, left, top, width, height);
        return widget;
    };
    auto textBox = [panel](const char* name, int left, int top, int width, int height) {
        auto* widget = new QLineEdit(panel);
        widget->setObjectName(QLatin1String(name));
        place(widget, left, top, width, height);
        return widget;
    };
    auto listBox = [panel](const char* name, int left, int top, int width, int height) {
        auto* widget = new QListWidget(panel);
        widget->setObjectName(QLatin1String(name));
        widget->setSelectionMode(QAbstractItemView::SingleSelection);
        place(widget, left, top, width, height);
        return widget;
    };
    Label1 = label("Label1", "Internal ID", 120, 120, 975, 255);
    txtInternalID = textBox("txtInternalID", 120, 360, 855, 285);
    Label2 = label("Label2", "Internal name", 1200, 120, 975, 255);
    txtInternalName = textBox("txtInternalName", 1200, 360, 1215, 285);
    btnWdgApply = button(panel, "btnWdgApply", "&Apply", 2640, 240, 1935, 375);
    Label3 = label("Label3", "Required wdgs", 120, 720, 1335, 255);
    lstRequired = listBox("lstRequired", 120, 960, 2295, 1815);
    Label4 = label("Label4", "wrf files used to compile", 2520, 720, 1815, 255);
    lstWrf = listBox("lstWrf", 2520, 960, 2295, 1815);
    // The four list buttons share one frame, so the resize rule moves them all by moving the frame
    // alone.
    buttonFrame = new QFrame(panel);
    buttonFrame->setObjectName(QStringLiteral("buttonFrame"));
    place(buttonFrame, 120, 2820, 4695, 375);
    btnAddWdg = button(buttonFrame, "btnAddWdg", "Add", 120, 60, 975, 255);
    btnRemoveWdg = button(buttonFrame, "btnRemoveWdg", "Remove", 1200, 60, 975, 255);
    btnAddWrf = button(buttonFrame, "btnAddWrf", "Add", 2520, 60, 975, 255);
    btnRemoveWrf = button(buttonFrame, "btnRemoveWrf", "Remove", 3600, 60, 975, 255);

    // Tab moves through the controls in this order, and from each one to the next.
    QWidget* const order[] = {txtInternalID, txtInternalName, lstRequired, lstWrf,      btnWdgApply,
                              btnAddWdg,     btnRemoveWdg,    btnAddWrf,   btnRemoveWrf};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void MainForm::createListFeatures()
{
    // Like the editors, these features read m_archive anew on every call instead of holding a copy
    // of the pointer.
    auto archive = [this]() -> const LoadedArchive* { return m_archive.get(); };
    m_contents = new ArchiveContents(view_menu, m_frames[1], m_settings, this);
    connect(m_contents, &ArchiveContents::ready, this, &MainForm::contentNamesReady);
    connect(m_contents, &ArchiveContents::toggled, this, &MainForm::viewContentNames_Click);
    // Lines compare through this sorter only because FillFileList makes them with makeLine.
    m_sorter = new FileListSorter(Filelist);
    m_quickFilter = new QuickFilter(Toolbar);
    connect(m_quickFilter, &QuickFilter::changed, this, &MainForm::quickFilterChanged);
    // The quick filter's own fields also take drops, so dropping a file on them opens it as an
    // archive.
    for (QWidget* target : m_quickFilter->findChildren<QWidget*>())
        acceptDropsOn(target);
    m_listCommands = new FileListCommands(Filelist, archive, viewFileinfo);
    connect(m_listCommands->previewAction(), &QAction::triggered, this, &MainForm::previewCurrentEntry);
    connect(m_listCommands->extractSelectedAction(), &QAction::triggered, this,
            &MainForm::extractSelectedFiles);
    m_drag = new FileListDrag(Filelist, m_prompter, archive, [this](int percent) { setProgress(percent); });
    // Filelist was created as a FileListView in createPanels, and the cast relies on that.
    static_cast<FileListView*>(Filelist)->dragOut = [this] { m_drag->start(); };
    m_open = new FileListOpen(Filelist, m_prompter, *m_drag);
    // The open command runs through FileListOpen, which uses the drag helper to get at the
    // entries.
    connect(m_listCommands->openAction(), &QAction::triggered, m_open, &FileListOpen::open);
    // Drops on the list still open archives; lines dragged from it go out.
    Filelist->setDragEnabled(true);

    // These commands come after the editors' commands in the Archive menu, and the sort order and
    // quick filter commands after the view filters in the View menu.
    archive_menu->addSeparator();
    archive_menu->addAction(m_listCommands->copyAction());
    archive_menu->addAction(m_listCommands->copyHashAction());
    archive_menu->addSeparator();
    arcExportWz = menuCommand(archive_menu, "arcExportWz", QStringLiteral("Export for Warzone 2100 4.x..."));
    connect(arcExportWz, &QAction::triggered, this, &MainForm::arcExportWz_Click);
    view_menu->addSeparator();
    view_menu->addAction(m_sorter->archiveOrderAction());
    view_menu->addAction(m_quickFilter->focusAction());
    view_menu->addSeparator();
    viewCheckReferences =
        menuCommand(view_menu, "viewCheckReferences", QStringLiteral("Check &references..."));
    connect(viewCheckReferences, &QAction::triggered, this, &MainForm::viewCheckReferences_Click);
}

// The filter takes over drag and drop events on the widget, so its own drop handling (pasting
// dropped text into a line edit, for instance) never runs.
void MainForm::acceptDropsOn(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    // Item views receive drags on their viewport.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        // Setting NoDragDrop also turns dragging off; createListFeatures switches the list's
        // dragging back on, so it has to run after this.
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // Returning false lets the client area still handle its resize normally after the rule has
        // run.
        if (watched == client)
            Form_Resize();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Lines dragged out of our own list are no archive to open here.
        if (auto* source = qobject_cast<QWidget*>(drag->source()); source && source->window() == this) {
            drag->ignore();
            return true;
        }
        // Every other drag is welcome: what it carries is looked at when it is dropped.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop counts as accepted even when OpenDroppedFile then finds no file in it; that
        // case is reported in a message instead.
        drop->acceptProposedAction();
        OpenDroppedFile(drop->mimeData());
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// Panels are numbered from 1, as their "Index" property is; any other number gives null, and the
// callers skip a null panel.
QFrame* MainForm::Frames(int index) const
{
    if (index < 1 || index > 2)
        return nullptr;
    return m_frames[index - 1];
}

void MainForm::setProgress(int percent)
{
    // The long operations run to their end without returning to the event loop; QProgressBar
    // repaints itself at once whenever its value changes visibly.
    pr->setValue(percent);
}

// The client's size in pixels is turned into twips and the outer extras are added, so the rule
// works on the outer window size that its offsets were measured from.
void MainForm::Form_Resize()
{
    Toolbar->setGeometry(0, 0, client->width(), Toolbar->height());
    applyResize(client->width() * kTwipsPerPixel + kOuterWidthExtra,
                client->height() * kTwipsPerPixel + kOuterHeightExtra);
}

// W and H are in twips. With W = 8000 and H = 5000, for instance, the list becomes 7340 by 2825
// and the bar 7580 wide at top 4010. With H = 3000 the two list boxes would get -375, which
// setHeight refuses, so they keep their last height.
void MainForm::applyResize(int W, int H)
{
    setWidth(Line1, W - 75);
    setWidth(Line2, W - 75);
    setTop(pr, H - 990);
    setWidth(pr, W - 420);
    setWidth(Tabs, W - 420);
    setHeight(Tabs, H - 1575);
    for (QFrame* frame : m_frames) {
        setWidth(frame, W - 660);
        setHeight(frame, H - 2055);
    }
    setWidth(Filelist, W - 660);
    setHeight(Filelist, H - 2175);
    setTop(buttonFrame, H - 2370);
    setHeight(lstRequired, H - 3375);
    setHeight(lstWrf, H - 3375);
}

void MainForm::Toolbar_ButtonClick(const QString& key)
{
    // The toolbar's Close goes straight to ResetArchiveView, as the menu's Close also does through
    // fileClose_Click.
    if (key == QLatin1String("Open"))
        fileOpen_Click();
    else if (key == QLatin1String("Close"))
        ResetArchiveView();
    else if (key == QLatin1String("Extract"))
        arcExtract_Click();
    else if (key == QLatin1String("FileProp"))
        viewFileinfo_Click();
    else if (key == QLatin1String("Readme"))
        helpReadme_Click();
}

void MainForm::Tabs_Click()
{
    // The tab index counts from 0 and the panels from 1, so tab 0 shows panel 1.
    const int selected = Tabs->currentIndex() + 1;
    if (selected == m_shownPanel)
        return;
    if (QFrame* shown = Frames(m_shownPanel))
        shown->hide();
    m_shownPanel = selected;
    if (QFrame* chosen = Frames(selected))
        chosen->show();
}

void MainForm::Filelist_BeforeLabelEdit(qint16& cancel)
{
    // The names come from the archive and the catalogue; there is nothing to rename.
    cancel = 1;
}

void MainForm::InitForm(bool reload)
{
    // The panel of the current tab becomes the one that LoadArchive shows.
    m_shownPanel = Tabs->currentIndex() + 1;

    // The catalogues are looked for in the program's folder and in the user's folder, and loading
    // them reports progress on the bar.
    const CatalogueLoadResult catalogues =
        loadCatalogues(cataloguePaths({toLocal(m_programDir), toLocal(m_userFolder)}), m_catalogues,
                       [this](int percent) { setProgress(percent); });
    // When the catalogues fail, the remembered names, the saved settings and the command line are
    // all skipped.
    if (!catalogues.ok) {
        m_prompter.message(this, fromLocal(catalogues.message), kProgramName, Prompter::Buttons::Ok,
                           Prompter::Icon::None);
        return;
    }
    reloadRememberedNames();
    // A reload from the Tools menu stops here, so the filters and the open archive stay as they
    // are.
    if (reload)
        return;

    m_comdlgFile = m_settings.value(kSection, QStringLiteral("MRUdir"));
    // viewMap falls back to "True" and the other two to "False"; a stored value that does not
    // parse leaves the check mark as createMenus set it.
    restoreCheckMark(viewMap, QStringLiteral("viewMap"), QStringLiteral("True"));
    restoreCheckMark(viewDuplicate, QStringLiteral("viewDuplicate"), QStringLiteral("False"));
    restoreCheckMark(viewPassthru, QStringLiteral("viewPassthru"), QStringLiteral("False"));

    const QString path = commandLinePath(m_commandLine);
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    // A file of 20 bytes or fewer is ignored without any message; 21 bytes or more is loaded.
    if (file.isFile() && file.size() > kShortestArchive)
        LoadArchive(path);
}

void MainForm::restoreCheckMark(QAction* action, const QString& key, const QString& fallback)
{
    bool ok = false;
    const bool checked = Settings::parseBool(m_settings.value(kSection, key, fallback), &ok);
    if (ok)
        action->setChecked(checked);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // When an editor does not settle, the close is refused and the window stays open with
    // everything it holds.
    if (!m_editors->settleAll()) {
        event->ignore();
        return;
    }
    Form_Unload();
    QMainWindow::closeEvent(event);
    // Emitted only after a close that went through.
    emit closed();
}

void MainForm::Form_Unload()
{
    // Clearing the view first closes the viewer and stops the reading of contents before the
    // window goes.
    ResetArchiveView();
    // A store that cannot be written loses the filters of this session; there is nobody left to
    // tell. The three go to the file in one write: each write waits for the disk twice.
    m_settings.setValues(kSection,
                         {{QStringLiteral("viewMap"), Settings::boolText(viewMap->isChecked())},
                          {QStringLiteral("viewDuplicate"), Settings::boolText(viewDuplicate->isChecked())},
                          {QStringLiteral("viewPassthru"), Settings::boolText(viewPassthru->isChecked())}});
}

void MainForm::fileOpen_Click()
{
    // The last path opened is the dialog's starting point; an empty result means the user
    // cancelled.
    const QString path = m_prompter.openFile(this, QStringLiteral("Open file..."), m_comdlgFile, kOpenFilter);
    if (path.isEmpty())
        return;
    m_comdlgFile = path;
    // A store that cannot be written only forgets the choice; the file is opened all the same.
    m_settings.setValue(kSection, QStringLiteral("MRUdir"), path);
    LoadArchive(path);
}

void MainForm::fileClose_Click()
{
    ResetArchiveView();
}

void MainForm::OpenDroppedFile(const QMimeData* dropped)
{
    QString problem;
    // Only the first URL is looked at, and only when it is a local file; anything dropped after it
    // is ignored.
    const QList<QUrl> urls = dropped ? dropped->urls() : QList<QUrl>();
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        problem = QStringLiteral("The dropped data holds no file.");
    } else {
        const QString path = urls.first().toLocalFile();
        const QFileInfo file(path);
        // A short file sets no problem and loads nothing either, so it is passed over without a
        // message.
        if (!file.exists())
            problem = QStringLiteral("File not found: ") + path;
        else if (!file.isFile())
            problem = QStringLiteral("Not a file: ") + path;
        else if (file.size() > kShortestArchive)
            LoadArchive(path);
    }
    if (!problem.isEmpty())
        m_prompter.message(this, QStringLiteral("Error opening the file:\r") + problem, kProgramName,
                           Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

ForeignMagicAnswer MainForm::askForeignMagic()
{
    // Retry asks for another file, Ignore leads to a second question, and any other answer, Abort
    // included, ends the load.
    switch (m_prompter.message(this, QStringLiteral("Invalid file format."), QStringLiteral("Read error"),
                               Prompter::Buttons::AbortRetryIgnore, Prompter::Icon::Warning)) {
    case Prompter::Answer::Retry:
        return ForeignMagicAnswer::Retry;
    case Prompter::Answer::Ignore:
        break;
    default:
        return ForeignMagicAnswer::Abort;
    }
    const Prompter::Answer sure = m_prompter.message(
        this,
        QStringLiteral(
            "Are you sure you want to continue. If it's not a Warzone 2100 wdg file, it will lead to "
            "unpredictable errors."),
        QStringLiteral("File is not a wdg"), Prompter::Buttons::YesNo, Prompter::Icon::Critical);
    // Only a Yes reads the file as WDG 5 anyway; No ends the load.
    return sure == Prompter::Answer::Yes ? ForeignMagicAnswer::ReadAsWdg5 : ForeignMagicAnswer::Abort;
}

void MainForm::LoadArchive(const QString& path)
{
    // If the editors won't settle for leaving the open archive, that archive stays loaded and
    // untouched.
    if (m_archive && !m_editors->settleFor(fromLocal(m_archive->path), path))
        return;
    // Clearing before the load means a load that fails leaves no archive behind, only what the
    // text boxes reached.
    ResetArchiveView();

    const std::string localPath = toLocal(path);
    LoadCallbacks callbacks;
    callbacks.foreignMagic = [this] { return askForeignMagic(); };
    // The title changes as soon as the loader accepts the file; `localPath` is captured by
    // reference, which holds only while loadArchive runs.
    callbacks.accepted = [this, &localPath] { setWindowTitle(fromLocal(archiveCaption(localPath))); };
    // The loader ends every load with a 0. The bar is emptied here instead, where the load's order
    // puts it: before the list is filled, or once a failure has been reported, so that the message
    // is shown over the bar as far as the load got.
    callbacks.progress = [this](int percent) {
        if (percent != 0)
            setProgress(percent);
    };
    LoadOutcome outcome = loadArchive(localPath, m_catalogues, callbacks);

    // The panel's text boxes keep what the load reached, also when it went no further.
    if (outcome.internalId)
        setTextFromStart(txtInternalID, fromArchive(*outcome.internalId));
    if (outcome.internalName)
        setTextFromStart(txtInternalName, fromArchive(*outcome.internalName));

    // Every outcome other than Loaded ends in endLoadWithoutArchive, so the bar is back at 0 and
    // the view is empty.
    switch (outcome.status) {
    case LoadStatus::Loaded:
        break;
    case LoadStatus::Failed:
        m_prompter.message(this, fromLocal(loadFailureMessage(outcome.error, localPath)), kProgramName,
                           Prompter::Buttons::Ok, Prompter::Icon::None);
        endLoadWithoutArchive();
        return;
    case LoadStatus::Abandoned:
        endLoadWithoutArchive();
        return;
    case LoadStatus::RetryRequested:
        endLoadWithoutArchive();
        // Retry opens the file dialog again, starting from the last path chosen.
        fileOpen_Click();
        return;
    }

    // From here on m_archive holds the entries that every list and viewer method reads.
    m_archive = std::move(outcome.archive);
    setProgress(0);
    for (const std::string& required : m_archive->header.required)
        lstRequired->addItem(fromArchive(required));
    for (const std::string& list : m_archive->header.resourceLists)
        lstWrf->addItem(fromArchive(list));
    // Zip packages get their own panel text and status bar, which ResetArchiveView removes again
    // for the next archive.
    if (m_archive->format == ArchiveFormat::Zip)
        showPackage(path);
    // Every archive opens in its own order.
    m_sorter->forget();
    // forget has just cleared the sorted column, so the reapply inside FillFileList sorts nothing
    // and the lines keep the archive's order.
    FillFileList();
    // The names the archive's own texts give fill in once they have been read.
    m_contents->start(*m_archive, m_catalogues.types);
    // The count and the reference check are updated now and again when contentNamesReady reports
    // the names.
    m_contents->showCount(&m_archive->entries);
    refreshReferenceCheck();
    setArchiveCommandsEnabled(true);
    Tabs->show();
    // The panel of the current tab appears together with the tab strip.
    if (QFrame* panel = Frames(m_shownPanel))
        panel->show();
}

// A package has no WDG header: the panel names the file and leaves the rest empty and disabled;
// the status bar tells its files, its comment and what the loader found wrong in it.
void MainForm::showPackage(const QString& path)
{
    // The internal name box shows the package's file name, since a package has no header to take
    // it from.
    setTextFromStart(txtInternalName, QFileInfo(path).fileName());
    for (QWidget* unused : std::initializer_list<QWidget*>{txtInternalID, lstRequired, lstWrf})
        unused->setEnabled(false);
    // The status bar is created by its first call here; ResetArchiveView looks for it without
    // creating one.
    QString text = QStringLiteral("Package: %1 files").arg(m_archive->entries.count());
    if (!m_archive->packageComment.empty())
        text += QStringLiteral("; comment: ") + fromArchive(m_archive->packageComment).simplified();
    QString notes;
    for (const std::string& note : m_archive->notes)
        notes += (notes.isEmpty() ? QString() : QStringLiteral("\n")) + fromArchive(note);
    // With notes "a", "b" and "c", the status bar text ends in " - a (and 2 more)" and its tooltip
    // lists all three, one per line.
    if (!m_archive->notes.empty())
        text +=
            QStringLiteral(" - ") + fromArchive(m_archive->notes.front()) +
            (m_archive->notes.size() > 1 ? QStringLiteral(" (and %1 more)").arg(m_archive->notes.size() - 1)
                                         : QString());
    statusBar()->setToolTip(notes);
    statusBar()->showMessage(text);
    statusBar()->show();
}

void MainForm::endLoadWithoutArchive()
{
    // The bar is emptied before the view is cleared, after any failure message has been shown over
    // it.
    setProgress(0);
    ResetArchiveView();
}

void MainForm::ResetArchiveView()
{
    // The viewer is closed but kept, so the next preview reuses it.
    if (PreviewWindow* preview = m_preview.data())
        preview->close();
    // No entry is waiting to come back into the list anymore.
    m_unlistedRow = -1;
    m_contents->stop();
    m_archive.reset();
    // It runs after the reset, so an open reference check window shows that no archive is loaded.
    refreshReferenceCheck();
    setArchiveCommandsEnabled(false);
    setWindowTitle(kProgramName);
    Filelist->clear();
    // A total of -1 tells the quick filter that there is nothing listed to count.
    m_quickFilter->showCounts(0, -1);
    lstRequired->clear();
    lstWrf->clear();
    // Undoes the disabling that showPackage does, so the next archive starts with every panel part
    // enabled.
    for (QWidget* panelPart : std::initializer_list<QWidget*>{txtInternalID, lstRequired, lstWrf})
        panelPart->setEnabled(true);
    // Only a package has a status bar.
    if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->clearMessage();
        bar->setToolTip(QString());
        bar->hide();
    }
    Tabs->hide();
    if (QFrame* panel = Frames(m_shownPanel))
        panel->hide();
}

void MainForm::arcExportWz_Click()
{
    // The command is disabled without an archive; this check covers any call that comes
    // regardless.
    if (!m_archive)
        return;
    WzExportDialog dialog(m_prompter, *m_archive, QFileInfo(fromLocal(m_archive->path)).absolutePath(), this);
    dialog.exec();
}

void MainForm::setArchiveCommandsEnabled(bool enabled)
{
    // Runs from the constructor too, which is why m_editors must exist before that first call.
    for (QAction* command : {arcExtract, viewFileinfo, fileClose, m_closeButton, m_extractButton,
                             m_filePropButton, m_editors->editAction()})
        command->setEnabled(enabled);
    if (arcExportWz != nullptr)
        arcExportWz->setEnabled(enabled);
    if (viewCheckReferences)
        viewCheckReferences->setEnabled(enabled);
}

// The three check marks as they are at the moment of the call; the menu flips a mark before its
// handler refills the list.
ViewFilters MainForm::viewFilters() const
{
    ViewFilters filters;
    filters.map = viewMap->isChecked();
    filters.duplicates = viewDuplicate->isChecked();
    filters.passThrough = viewPassthru->isChecked();
    return filters;
}

// The list is rebuilt from scratch on every call; the sort order, the viewer's entry and, through
// quickFilterChanged, the selection are restored afterwards.
void MainForm::FillFileList()
{
    if (!m_archive)
        return;
    // `before` holds the rows of the lines in their old order on screen, and stays empty unless
    // the viewer is open.
    std::vector<int> before;
    const PreviewWindow* shownPreview = m_preview.data();
    const bool previewOpen = shownPreview && shownPreview->isVisible();
    if (previewOpen) {
        for (const ListedLine& line : listedLines())
            before.push_back(line.row);
    }
    Filelist->clear();
    // A refill for a keystroke in the quick filter takes a few milliseconds; a hundred repaints of
    // the progress bar would take most of them.
    ProgressCallback progress;
    if (!m_typing)
        progress = [this](int percent) { setProgress(percent); };
    // The items are the entries that pass the view filters, in the archive's order.
    const std::vector<FileListItem> items = fileListItems(m_archive->entries, viewFilters(), progress);

    // The quick filter narrows what the view filters let through.
    const ListTextFilter filter = m_quickFilter->predicate();
    QFont bold = Filelist->font();
    bold.setBold(true);
    QList<QTreeWidgetItem*> lines;
    lines.reserve(static_cast<qsizetype>(items.size()));
    for (const FileListItem& item : items) {
        if (!filter.matches(item))
            continue;
        // Made through the sorter, each line compares by the sorter's current column and falls
        // back on `item.row`.
        QTreeWidgetItem* line = m_sorter->makeLine(
            QStringList{fromArchive(item.file), fromArchive(item.type), fromArchive(item.directory)},
            item.row);
        // The key stored under Qt::UserRole in column 0 is what later finds an entry's line again:
        // rowFromKey turns it back into the entry's row.
        line->setData(0, Qt::UserRole, fromArchive(item.key));
        if (item.bold) {
            for (int column = 0; column < 3; ++column)
                line->setFont(column, bold);
        }
        lines.append(line);
    }
    // The progress bar is back at 0: the selection reports 0 when it is done. One insertion for
    // the whole list: adding 5001 items one by one costs far more.
    Filelist->addTopLevelItems(lines);
    // This sorts only while a column is chosen; in archive order the lines stay as they were
    // added.
    m_sorter->reapply();
    // Lines shown against the number that passed the view filters, before the quick filter.
    m_quickFilter->showCounts(static_cast<int>(lines.size()), static_cast<int>(items.size()));
    Filelist->clearSelection();
    // With no current line the currentItemChanged handler gets null, so the viewer does not jump
    // to the first line.
    Filelist->setCurrentItem(nullptr);
    // Only when the viewer was open does the refill try to keep its entry listed or move it to a
    // neighbour.
    if (!before.empty())
        followPreview(before);
    if (previewOpen)
        returnToUnlistedEntry();
}

void MainForm::returnToUnlistedEntry()
{
    const PreviewWindow* preview = m_preview.data();
    // This works only while the viewer shows no entry and one was pushed out by an earlier refill.
    if (m_unlistedRow < 0 || !preview || preview->row() >= 0)
        return;
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = Filelist->topLevelItem(i);
        // Once the entry is listed again it becomes the current line, and through previewLine the
        // viewer shows it and forgets m_unlistedRow.
        if (rowFromKey(line->data(0, Qt::UserRole).toString().toStdString()) == m_unlistedRow) {
            // The viewer follows the current line; the selection stays as it is.
            Filelist->setCurrentItem(line, 0, QItemSelectionModel::NoUpdate);
            return;
        }
    }
}

void MainForm::followPreview(const std::vector<int>& before)
{
    PreviewWindow* preview = m_preview.data();
    const int shown = preview ? preview->row() : -1;
    const auto at = std::find(before.begin(), before.end(), shown);
    // An entry the viewer shows that was not listed before the refill, or no entry at all, leaves
    // everything as it is.
    if (at == before.end())
        return;
    // Rows map to their new lines, so every old neighbour is looked up without walking the list
    // again.
    QHash<int, QTreeWidgetItem*> listed;
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = Filelist->topLevelItem(i);
        listed.insert(rowFromKey(line->data(0, Qt::UserRole).toString().toStdString()), line);
    }
    if (QTreeWidgetItem* line = listed.value(shown)) {
        // Still listed: only its neighbours may have changed.
        preview->setStepsEnabled(Filelist->itemAbove(line) != nullptr, Filelist->itemBelow(line) != nullptr);
        return;
    }
    // The nearest line that is still listed, the one below first; it becomes the current line,
    // without touching the selection, and the viewer follows it.
    const auto index = at - before.begin();
    const auto count = static_cast<std::ptrdiff_t>(before.size());
    // With old rows 4, 9, 2 and 7 and the viewer on row 2, now gone, row 7 is tried first, then
    // row 9; if only row 4 is left, it is found at distance 2, since index 4 falls outside the
    // list.
    for (std::ptrdiff_t distance = 1; distance < count; ++distance) {
        for (const std::ptrdiff_t candidate : {index + distance, index - distance}) {
            if (candidate < 0 || candidate >= count)
                continue;
            if (QTreeWidgetItem* line = listed.value(before[static_cast<std::size_t>(candidate)])) {
                Filelist->setCurrentItem(line, 0, QItemSelectionModel::NoUpdate);
                return;
            }
        }
    }
    // No earlier line is still listed.
    preview->showNoEntry(QStringLiteral("The entry shown here is no longer listed."));
    // Its links would lead to lines of an entry the viewer no longer shows.
    if (EntryLinks* links = m_links.data())
        links->clearLinks();
    // Remembered so that a later refill that lists the entry again can return the viewer to it.
    m_unlistedRow = shown;
}

// Each line's entry row and whether it is selected, in the order shown; FillFileList uses only the
// rows.
std::vector<MainForm::ListedLine> MainForm::listedLines() const
{
    std::vector<ListedLine> lines;
    lines.reserve(static_cast<std::size_t>(Filelist->topLevelItemCount()));
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = Filelist->topLevelItem(i);
        lines.push_back(
            {rowFromKey(line->data(0, Qt::UserRole).toString().toStdString()), line->isSelected()});
    }
    return lines;
}

void MainForm::viewMap_Click()
{
    FillFileList();
}

void MainForm::viewDuplicate_Click()
{
    FillFileList();
}

void MainForm::viewPassthru_Click()
{
    FillFileList();
}

void MainForm::viewFileinfo_Click()
{
    // The focused line when it is selected, else a selected one.
    QTreeWidgetItem* line = Filelist->currentItem();
    if (!line || !line->isSelected()) {
        const QList<QTreeWidgetItem*> selected = Filelist->selectedItems();
        // When the current line is not selected, the last item of selectedItems() is used instead.
        line = selected.isEmpty() ? nullptr : selected.last();
    }
    const int row = line ? rowFromKey(line->data(0, Qt::UserRole).toString().toStdString()) : -1;
    // Also beeps for a key that decodes to no row within the archive's entries.
    if (!m_archive || row < 0 || row >= m_archive->entries.count()) {
        // No line to describe.
        m_prompter.beep();
        return;
    }
    const Entries& entries = m_archive->entries;
    m_prompter.message(this,
                       fromArchive(entryInformation(*m_archive, row) + m_contents->infoLines(entries, row)),
                       kProgramName, Prompter::Buttons::Ok, Prompter::Icon::None);
}

// Called when the names read from the archive's contents are ready; the list is refilled only when
// apply reports that a name changed.
void MainForm::contentNamesReady()
{
    if (!m_archive)
        return;
    // The refill of the quick filter keeps the selected lines and the current one.
    if (m_contents->apply(m_archive->entries))
        quickFilterChanged();
    m_contents->showCount(&m_archive->entries);
    if (const PreviewWindow* preview = m_preview.data())
        showLinks(preview->row());
    refreshReferenceCheck();
}

void MainForm::viewCheckReferences_Click()
{
    if (!m_archive) {
        m_prompter.beep();
        return;
    }
    ReferenceCheck* check = m_referenceCheck.data();
    if (!check) {
        // Made once and kept; later calls show and raise the same window.
        check = new ReferenceCheck(this);
        m_referenceCheck = check;
        // A line shows the entry that mentions the missing file: its line, and the viewer on it.
        connect(check, &ReferenceCheck::followRequested, this, [this](int row) {
            // A row hidden by the filters only beeps, and the viewer is then not opened.
            if (goToEntry(row))
                previewCurrentEntry();
        });
    }
    check->show();
    // This comes after show() because refreshReferenceCheck does nothing while the window is
    // hidden.
    refreshReferenceCheck();
    check->raise();
    check->activateWindow();
}

// Shows no archive, the missing files, or that the contents are still being read, depending on
// what m_contents has done so far.
void MainForm::refreshReferenceCheck()
{
    ReferenceCheck* check = m_referenceCheck.data();
    if (!check || !check->isVisible())
        return;
    if (!m_archive) {
        check->showNoArchive();
    } else if (m_contents->scanned()) {
        check->showMissing(m_archive->entries, m_contents->index());
    } else {
        // The texts are read once, also with "Names from contents" off.
        if (!m_contents->scanning())
            m_contents->start(*m_archive, m_catalogues.types, true);
        // The window stays on "reading" until contentNamesReady runs the check again.
        check->showReading();
    }
}

void MainForm::showLinks(int row)
{
    EntryLinks* links = m_links.data();
    if (!links)
        return;
    // Links need the index of contents, so they are shown only while names from contents are on
    // and the viewer shows an entry.
    if (m_archive && m_contents->enabled() && row >= 0)
        links->showLinks(m_archive->entries, m_contents->index(), row);
    else
        links->clearLinks();
}

void MainForm::followLink(int row)
{
    // Links are matched against the keys stored in the lines, so a line made for the same row
    // compares equal here.
    const QString key = fromArchive(itemKey(row));
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = Filelist->topLevelItem(i);
        if (line->data(0, Qt::UserRole).toString() == key) {
            // setCurrentItem selects the line too, and the viewer follows it through
            // currentItemChanged.
            Filelist->setCurrentItem(line);
            Filelist->scrollToItem(line);
            return;
        }
    }
    // The filters hide that entry's line.
    m_prompter.beep();
}

void MainForm::viewContentNames_Click()
{
    if (!m_archive)
        return;
    bool changed = false;
    if (m_contents->enabled()) {
        // Turned on with no index yet, the names are read now and arrive through
        // contentNamesReady.
        changed = m_contents->apply(m_archive->entries);
        if (m_contents->index().empty() && !m_contents->scanning())
            m_contents->start(*m_archive, m_catalogues.types);
    } else {
        // Turned off, the names go back to the ones the archive and the catalogue gave.
        changed = m_contents->restore(m_archive->entries);
    }
    if (changed)
        quickFilterChanged();
    m_contents->showCount(&m_archive->entries);
    if (const PreviewWindow* preview = m_preview.data())
        showLinks(preview->row());
    refreshReferenceCheck();
}

void MainForm::previewCurrentEntry()
{
    QTreeWidgetItem* line = Filelist->currentItem();
    // There is no line to show, or no archive to read it from.
    if (!m_archive || !line) {
        m_prompter.beep();
        return;
    }
    PreviewWindow* preview = m_preview.data();
    if (!preview) {
        // The viewer is made once and kept; its links widget sits at the foot of its layout.
        preview = new PreviewWindow(this);
        preview->setPrompter(m_prompter);
        connect(preview, &PreviewWindow::stepRequested, this, &MainForm::stepPreview);
        connect(preview, &PreviewWindow::entryRequested, this, &MainForm::goToEntry);
        m_preview = preview;
        // "Uses" and "Used by" at the foot of the viewer.
        m_links = new EntryLinks(preview);
        // The links widget goes into the viewer's layout, under the entry it shows.
        preview->layout()->addWidget(m_links);
        connect(m_links, &EntryLinks::followRequested, this, &MainForm::followLink);
    }
    previewLine(line);
    preview->show();
    preview->raise();
    preview->activateWindow();
}

void MainForm::previewLine(const QTreeWidgetItem* line)
{
    // An entry row outside the archive, or no viewer, leaves everything as it was.
    const int row = rowFromKey(line->data(0, Qt::UserRole).toString().toStdString());
    PreviewWindow* preview = m_preview.data();
    if (!preview || !m_archive || row < 0 || row >= m_archive->entries.count())
        return;
    preview->showEntry(*m_archive, row);
    // The viewer shows a listed entry again, so no row is waiting to come back.
    m_unlistedRow = -1;
    showLinks(row);
    // The step buttons are enabled only where a line above or below exists.
    preview->setStepsEnabled(Filelist->itemAbove(line) != nullptr, Filelist->itemBelow(line) != nullptr);
}

void MainForm::stepPreview(int delta)
{
    // From the current line, or after a refill left none, from the line of the entry shown.
    QTreeWidgetItem* line = Filelist->currentItem();
    const PreviewWindow* preview = m_preview.data();
    const int shown = preview ? preview->row() : -1;
    // Looked for only when there is no current line, as after a refill that left none.
    for (int i = 0; !line && shown >= 0 && i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* candidate = Filelist->topLevelItem(i);
        if (rowFromKey(candidate->data(0, Qt::UserRole).toString().toStdString()) == shown)
            line = candidate;
    }
    if (!line)
        return;
    // A negative delta steps up and any other steps down; moving the current line makes the viewer
    // follow it through currentItemChanged.
    if (QTreeWidgetItem* next = delta < 0 ? Filelist->itemAbove(line) : Filelist->itemBelow(line))
        Filelist->setCurrentItem(next);
}

bool MainForm::goToEntry(int row)
{
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = Filelist->topLevelItem(i);
        if (rowFromKey(line->data(0, Qt::UserRole).toString().toStdString()) == row) {
            // The selection is cleared first, so afterwards only the line of the entry is
            // selected.
            Filelist->clearSelection();
            Filelist->setCurrentItem(line);
            Filelist->scrollToItem(line);
            return true;
        }
    }
    // The entry is not listed: a view filter hides it.
    m_prompter.beep();
    return false;
}

void MainForm::extractSelectedFiles()
{
    extractDialog()->execForSelectedFiles();
}

// Keys rather than lines are kept, since the refill deletes every line and makes new ones.
void MainForm::quickFilterChanged()
{
    // Lines that stay listed keep their selection and the focus.
    QSet<QString> selected;
    for (const QTreeWidgetItem* line : Filelist->selectedItems())
        selected.insert(line->data(0, Qt::UserRole).toString());
    const QTreeWidgetItem* focused = Filelist->currentItem();
    const QString current = focused ? focused->data(0, Qt::UserRole).toString() : QString();

    // m_typing keeps FillFileList from updating the progress bar for this refill.
    m_typing = true;
    FillFileList();
    m_typing = false;

    // The selection is gathered first and applied in one call, instead of being set line by line.
    QItemSelection selection;
    QTreeWidgetItem* focus = nullptr;
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        QTreeWidgetItem* line = Filelist->topLevelItem(i);
        const QString key = line->data(0, Qt::UserRole).toString();
        if (selected.contains(key)) {
            const QModelIndex index = Filelist->model()->index(i, 0);
            selection.select(index, index);
        }
        if (!current.isEmpty() && key == current)
            focus = line;
    }
    // NoUpdate makes the focused line current without adding it to the selection.
    if (focus)
        Filelist->setCurrentItem(focus, 0, QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        Filelist->selectionModel()->select(selection,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MainForm::archiveSaved(const QString& path)
{
    // The save may have remembered names the editor was given: the archives loaded from now on,
    // and the editors opened on them, know them.
    reloadRememberedNames();
    // Only a save of the archive that is open reloads the list; a save of another file only
    // refreshes the names.
    if (!m_archive || !ArchiveEditors::sameFile(fromLocal(m_archive->path), path))
        return;
    // The current line's place and its name and directory are noted before the reload deletes
    // every line.
    QTreeWidgetItem* current = Filelist->currentItem();
    const int index = current ? Filelist->indexOfTopLevelItem(current) : -1;
    const QString file = current ? current->text(0) : QString();
    const QString directory = current ? current->text(2) : QString();
    // The reload also puts the list back into the archive's order.
    LoadArchive(fromLocal(m_archive->path));
    if (index < 0 || Filelist->topLevelItemCount() == 0)
        return;
    // The same entry where it is still listed, else the line at the same place.
    QTreeWidgetItem* line = nullptr;
    for (int i = 0; i < Filelist->topLevelItemCount() && !line; ++i) {
        QTreeWidgetItem* candidate = Filelist->topLevelItem(i);
        if (candidate->text(0) == file && candidate->text(2) == directory)
            line = candidate;
    }
    // With the old line at index 7 and the entry gone, a list of 5 lines gets index 4, its last
    // line.
    if (!line)
        line = Filelist->topLevelItem(std::min(index, Filelist->topLevelItemCount() - 1));
    Filelist->setCurrentItem(line);
}

void MainForm::toolsReload_Click()
{
    InitForm(true);
}

void MainForm::arcExtract_Click()
{
    extractDialog()->exec();
}

frmExtract* MainForm::extractDialog()
{
    // The dialog lives on while hidden; closed from its title bar it deletes itself and the next
    // Extract command makes it afresh.
    frmExtract* dialog = m_extract.data();
    // A dialog that was closed from its title bar counts as gone, so a new one is made in its
    // place.
    if (dialog == nullptr || dialog->isDiscarded()) {
        dialog = new frmExtract(
            m_prompter, m_settings,
            [this](const QString& location, bool allfiles, bool createdirs) {
                extractFiles(location, allfiles, createdirs);
            },
            this);
        m_extract = dialog;
    }
    return dialog;
}

// Each listed line goes with its key and whether it is selected, in the order shown; the extract
// code decides from `allfiles` which of them it takes.
void MainForm::extractFiles(const QString& location, bool allfiles, bool createdirs)
{
    if (!m_archive)
        return;
    std::vector<ExtractItem> lines;
    lines.reserve(static_cast<std::size_t>(Filelist->topLevelItemCount()));
    for (int i = 0; i < Filelist->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = Filelist->topLevelItem(i);
        lines.push_back({line->data(0, Qt::UserRole).toString().toStdString(), line->isSelected()});
    }
    extractFilesFromWindow(m_prompter, this, *m_archive, lines, location, allfiles, createdirs,
                           [this](int percent) { setProgress(percent); });
}

void MainForm::helpReadme_Click()
{
    showReadme(this, m_prompter, m_programDir);
}

void MainForm::helpAbout_Click()
{
    showAbout(this, m_prompter);
}

void MainForm::toolsFilesgen_Click()
{
    // The generator's window is kept in m_generator between calls.
    showGenerator(m_generator, this, m_prompter, m_programDir, m_userFolder);
}

} // namespace tallowmere
