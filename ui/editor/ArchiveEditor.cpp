/*
 * Runs a window that edits one WDG archive through an ArchiveDocument. Each editing command goes
 * through change(), which snapshots the document's state and applies the edit. On a problem it
 * rolls the state back; otherwise it pushes the difference onto the undo stack. refresh() then
 * rebuilds the header, the resource lists and the entry lines from the document's state. Preview,
 * extraction and drags read the separately loaded archive in m_loaded, found through keys stored
 * on each line. Saving hands the document's plan to a SaveWorker; its finished signal reaches
 * finishSave, which clears the history and reopens the saved file as both the new document and the
 * new loaded archive.
 */
#include "ui/editor/ArchiveEditor.h"

#include "archive/ArchiveRecords.h"
#include "archive/FileListFilter.h"
#include "files/TemporaryCleanup.h"
#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/EmbeddedNames.h"
#include "pack/EntryTyping.h"
#include "references/ContentIndex.h"
#include "references/ContentScan.h"
#include "references/NameMentions.h"
#include "settings/Settings.h"
#include "ui/about/ProgramIcon.h"
#include "ui/editor/AddFilesPanel.h"
#include "ui/editor/ArchiveEditors.h"
#include "ui/editor/DocumentStep.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/HeaderCommands.h"
#include "ui/editor/SaveWorker.h"
#include "ui/extract/ExtractQuestions.h"
#include "ui/extract/frmExtract.h"
#include "ui/main/FileListDrag.h"
#include "ui/viewers/PreviewWindow.h"
#include "ui/widgets/Prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace tallowmere {
namespace {

// Used as the suffix of the window title and as the caption of every prompt this window shows.
const QString kTitle = QStringLiteral("Archive Editor");
// Pairs of a description and its patterns joined by '|', handed to the Prompter's save dialog;
// kAnyFile has the same form for the open dialogs.
const QString kArchiveFilter = QStringLiteral("WDG files (*.wdg; *.wzw)|*.wdg;*.wzw|All files (*.*)|*.*");
const QString kAnyFile = QStringLiteral("All files (*.*)|*.*");
// Column 0 of each line holds three values: the row key (or kFileKey) under Qt::UserRole, the
// resource list's index under kListRole and the entry's index within that list under kIndexRole.
// The two indices are positions in the document's state when fillEntries ran, so they hold only
// until the next refresh.
constexpr int kListRole = Qt::UserRole + 1;
constexpr int kIndexRole = Qt::UserRole + 2;
// The key of a line whose data is a file on disk, not yet in the archive: no row of the archive.
const QString kFileKey = QStringLiteral("file");

// The entry list: lines dragged out go through the shared drag code.
class EditorEntryView final : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Set by createPanels to start the shared FileListDrag; left empty, a drag from the list does
    // nothing.
    std::function<void()> dragOut;

protected:
    // Replaces QTreeWidget's own drag entirely; the drop actions Qt offers are ignored.
    void startDrag(Qt::DropActions) override
    {
        if (dragOut)
            dragOut();
    }
};

} // namespace

// The order of the setup steps matters. The undo stack must exist before createActions asks it for
// the undo and redo actions. The panels must exist before createActions, because HeaderCommands
// takes the two lists and the entry view takes the entry actions.
ArchiveEditor::ArchiveEditor(std::unique_ptr<ArchiveDocument> document, Prompter& prompter,
                             Settings& settings, QWidget* owner)
    : QMainWindow(owner, Qt::Window), m_document(std::move(document)), m_prompter(prompter),
      m_settings(settings)
{
    setObjectName(QStringLiteral("ArchiveEditor"));
    // The window is deleted once a close is accepted, and closeEvent accepts only after settle()
    // has dealt with pending changes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(programIcon());
    setAcceptDrops(true);
    m_undo = new QUndoStack(this);
    createPanels();
    createActions();
    // Every push, undo and redo moves the stack's index, so the view follows each of them;
    // change() also refreshes directly after its push.
    connect(m_undo, &QUndoStack::indexChanged, this, [this] { refresh(); });
    // A document with a path was read from a file: reopening it builds m_loaded for preview,
    // extraction and drags and applies the content names. A new document has an empty path and no
    // loaded archive, so every line is keyed kFileKey.
    if (!m_document->path().empty()) {
        m_folder = QFileInfo(fromLocal(m_document->path())).absolutePath();
        reopen(fromLocal(m_document->path()), m_document->catalogues());
    }
    refresh();
    resize(900, 600);
}

ArchiveEditor::~ArchiveEditor()
{
    // The history goes with the window's children, after the document: it must not call back.
    disconnect(m_undo, nullptr, this, nullptr);
}

// Builds the header label, the required and resource list panes, the entry view, the add panel and
// the status-bar controls, and wires up the save worker and the drag helper.
void ArchiveEditor::createPanels()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    headerLabel = new QLabel(central);
    headerLabel->setObjectName(QStringLiteral("headerLabel"));
    headerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(headerLabel);

    auto* splitter = new QSplitter(central);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Required archives:"), left));
    requiredList = new QListWidget(left);
    requiredList->setObjectName(QStringLiteral("requiredList"));
    leftLayout->addWidget(requiredList, 1);
    leftLayout->addWidget(new QLabel(QStringLiteral("Resource lists:"), left));
    lists = new QListWidget(left);
    lists->setObjectName(QStringLiteral("lists"));
    leftLayout->addWidget(lists, 3);
    // refresh() blocks this signal while it rebuilds the list, so listChanged runs only for the
    // user's own choice of list.
    connect(lists, &QListWidget::currentRowChanged, this, &ArchiveEditor::listChanged);

    auto* view = new EditorEntryView(splitter);
    entries = view;
    entries->setObjectName(QStringLiteral("entries"));
    entries->setRootIsDecorated(false);
    entries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries->setDragEnabled(true);
    entries->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Type"), QStringLiteral("Directory"),
                              QStringLiteral("Size"), QStringLiteral("Flag"), QStringLiteral("Page"),
                              QStringLiteral("State")});
    entries->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The loop reads widths[column] for each column before StateColumn, so the array must hold at
    // least StateColumn values; the State column keeps the header's default width.
    const int widths[] = {180, 90, 130, 70, 40, 40};
    for (int column = 0; column < StateColumn; ++column)
        entries->setColumnWidth(column, widths[column]);
    // The item and column the signal passes are dropped; preview reads the current item, which the
    // double-click has just made current.
    connect(entries, &QTreeWidget::itemDoubleClicked, this, &ArchiveEditor::editPreview_Click);
    splitter->addWidget(left);
    splitter->addWidget(entries);
    // Index 1 is the entry view, which takes three parts of any extra width for each part the left
    // pane gets.
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    addPanel = new AddFilesPanel(central);
    // The panel collects the files to add; its add request stages nothing itself, and addStaged
    // turns the staged files into one undoable change.
    connect(addPanel, &AddFilesPanel::addRequested, this, &ArchiveEditor::addStaged);
    layout->addWidget(addPanel);
    setCentralWidget(central);

    pendingLabel = new QLabel(this);
    pendingLabel->setObjectName(QStringLiteral("pendingLabel"));
    // Stretch 1 lets the pending count take the spare width, leaving the permanent widgets at the
    // right.
    statusBar()->addWidget(pendingLabel, 1);
    // Beside the save's progress: the names entry, which names the archive's files wherever it is
    // opened, written by the save when this is checked.
    editEmbedNames = new QCheckBox(QStringLiteral("Embed names in the archive"), this);
    editEmbedNames->setObjectName(QStringLiteral("editEmbedNames"));
    editEmbedNames->setToolTip(
        QStringLiteral("Keep the names of the archive's files in an entry of its own (tallowmere-names.wrf), "
                       "so that any copy of the program names them"));
    statusBar()->addPermanentWidget(editEmbedNames);
    saveProgress = new QProgressBar(this);
    saveProgress->setObjectName(QStringLiteral("saveProgress"));
    // Percent values: the save worker's progress, drags and extraction all write to this one bar.
    saveProgress->setRange(0, 100);
    // Hidden until startSave shows it; finishSave hides it again.
    saveProgress->hide();
    statusBar()->addPermanentWidget(saveProgress);
    saveCancel = new QPushButton(QStringLiteral("Cancel"), this);
    saveCancel->setObjectName(QStringLiteral("saveCancel"));
    saveCancel->hide();
    connect(saveCancel, &QPushButton::clicked, this, &ArchiveEditor::cancelSave);
    statusBar()->addPermanentWidget(saveCancel);

    m_saver = new SaveWorker(this);
    connect(m_saver, &SaveWorker::progress, saveProgress, &QProgressBar::setValue);
    connect(m_saver, &SaveWorker::finished, this, &ArchiveEditor::finishSave);
    // The drag reads m_loaded through a getter at each drag, so it sees the archive that reopen
    // puts in place, or null when none loaded.
    m_drag = new FileListDrag(
        entries, m_prompter, [this]() -> const LoadedArchive* { return m_loaded.get(); },
        [this](int percent) { saveProgress->setValue(percent); });
    // view is the same widget as entries, kept with its own type so its dragOut can be set.
    view->dragOut = [this] { m_drag->start(); };
}

void ArchiveEditor::createActions()
{
    // Builds one menu action, names it, gives it its shortcut (empty keys give none) and connects
    // it to a slot. It returns the action so it can be kept in a member and enabled or disabled by
    // refresh().
    const auto make = [this](QMenu* menu, const char* name, const QString& text,
                             void (ArchiveEditor::*slot)(), const QKeySequence& keys = {}) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu* archive = menuBar()->addMenu(QStringLiteral("&Archive"));
    editSave = make(archive, "editSave", QStringLiteral("&Save"), &ArchiveEditor::editSave_Click,
                    QKeySequence(Qt::CTRL | Qt::Key_S));
    editSaveAs = make(archive, "editSaveAs", QStringLiteral("Save &As..."), &ArchiveEditor::editSaveAs_Click,
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Has no slot of its own; startSave reads its checked state and hands it to the save worker.
    editBackup = new QAction(QStringLiteral("&Keep a backup of the old archive"), this);
    editBackup->setObjectName(QStringLiteral("editBackup"));
    editBackup->setCheckable(true);
    archive->addAction(editBackup);
    archive->addSeparator();
    editPreview = make(archive, "editPreview", QStringLiteral("&Preview"), &ArchiveEditor::editPreview_Click);
    editExtract =
        make(archive, "editExtract", QStringLiteral("E&xtract..."), &ArchiveEditor::editExtract_Click);
    archive->addSeparator();
    editClose = new QAction(QStringLiteral("&Close"), this);
    editClose->setObjectName(QStringLiteral("editClose"));
    editClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Closing goes through QWidget::close, so closeEvent and settle() run for the menu item and
    // the shortcut alike.
    connect(editClose, &QAction::triggered, this, &QWidget::close);
    archive->addAction(editClose);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The stack's own undo and redo actions follow its state and texts; refresh() also turns them
    // off while a save runs.
    editUndo = m_undo->createUndoAction(this, QStringLiteral("&Undo"));
    editUndo->setObjectName(QStringLiteral("editUndo"));
    editUndo->setShortcut(QKeySequence::Undo);
    edit->addAction(editUndo);
    editRedo = m_undo->createRedoAction(this, QStringLiteral("&Redo"));
    editRedo->setObjectName(QStringLiteral("editRedo"));
    editRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(editRedo);
    edit->addSeparator();
    editAdd = make(edit, "editAdd", QStringLiteral("&Add files..."), &ArchiveEditor::editAdd_Click,
                   QKeySequence(Qt::Key_Insert));
    editReplace =
        make(edit, "editReplace", QStringLiteral("Re&place data..."), &ArchiveEditor::editReplace_Click);
    editDelete = make(edit, "editDelete", QStringLiteral("&Delete"), &ArchiveEditor::editDelete_Click,
                      QKeySequence(Qt::Key_Delete));
    editRestore = make(edit, "editRestore", QStringLiteral("Res&tore"), &ArchiveEditor::editRestore_Click);
    editRename = make(edit, "editRename", QStringLiteral("Re&name..."), &ArchiveEditor::editRename_Click,
                      QKeySequence(Qt::Key_F2));
    editType = make(edit, "editType", QStringLiteral("Set t&ype..."), &ArchiveEditor::editType_Click);
    editDirectory =
        make(edit, "editDirectory", QStringLiteral("Set f&older..."), &ArchiveEditor::editDirectory_Click);
    editFlag = make(edit, "editFlag", QStringLiteral("Set &flag..."), &ArchiveEditor::editFlag_Click);
    editPage = make(edit, "editPage", QStringLiteral("Set pa&ge..."), &ArchiveEditor::editPage_Click);

    // HeaderCommands reaches the document through a getter, since reopen replaces m_document. Its
    // edits go through change(), so they share the undo history and the roll-back on a problem.
    m_header = new HeaderCommands(
        *this, *menuBar()->addMenu(QStringLiteral("&Header")), m_prompter,
        [this]() -> const ArchiveDocument& { return *m_document; },
        [this](const QString& what, const std::function<std::string(ArchiveDocument&)>& step) {
            return change(what, step);
        },
        *lists, *requiredList);

    // The entry commands on the lines' own menu too.
    entries->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The same QAction objects serve the menu and the line menu, so enabling one in refresh()
    // enables both.
    for (QAction* action : {editPreview, editExtract, editReplace, editDelete, editRestore, editRename,
                            editType, editDirectory, editFlag, editPage})
        entries->addAction(action);
}

QString ArchiveEditor::fileName() const
{
    // A document with no path yet is shown as "Untitled.wdg".
    return m_document->path().empty() ? QStringLiteral("Untitled.wdg")
                                      : QFileInfo(fromLocal(m_document->path())).fileName();
}

void ArchiveEditor::updateTitle()
{
    // For example, with changes pending on a document named game.wdg the title reads "*game.wdg -
    // Archive Editor".
    setWindowTitle((pending() ? QStringLiteral("*") : QString()) + fileName() + QStringLiteral(" - ") +
                   kTitle);
}

// Rebuilds the whole view from the document's state. The resource lists are filled before
// fillEntries, which reads the current list row.
void ArchiveEditor::refresh()
{
    fillHeader();
    // The chosen row is read before the list is cleared, so the same position can be chosen again
    // afterwards.
    const int list = lists->currentRow();
    lists->blockSignals(true);
    lists->clear();
    const DocumentState& state = m_document->state();
    for (const DocumentList& one : state.lists)
        lists->addItem(fromArchive(one.name) + QStringLiteral(" (") + QString::number(one.entries.size()) +
                       QStringLiteral(")"));
    const int rows = lists->count();
    // Example: with row 4 chosen and an undo leaving three lists, clamp(4, 0, 2) chooses row 2.
    // With no row chosen (-1) and lists present, it chooses row 0; with no lists, -1.
    lists->setCurrentRow(rows == 0 ? -1 : std::clamp(list, 0, rows - 1));
    lists->blockSignals(false);
    QStringList names;
    for (const DocumentList& one : state.lists)
        names << fromArchive(one.name);
    // The add panel is given the list names and the shown list, so its target list starts as the
    // one on screen.
    addPanel->setLists(names, lists->currentRow());
    fillEntries();

    const int count = m_document->pendingChanges();
    pendingLabel->setText(count == 0   ? QStringLiteral("No changes pending")
                          : count == 1 ? QStringLiteral("1 change pending")
                                       : QString::number(count) + QStringLiteral(" changes pending"));
    // While a save runs, change() refuses edits, so the commands that would make them are turned
    // off to match.
    const bool idle = !saving();
    for (QAction* action : {editSave, editSaveAs, editAdd, editReplace, editDelete, editRestore, editRename,
                            editType, editDirectory, editFlag, editPage})
        action->setEnabled(idle);
    // HeaderCommands is given the archive's version number along with the idle state.
    m_header->setEnabled(idle, state.version);
    editUndo->setEnabled(idle && m_undo->canUndo());
    editRedo->setEnabled(idle && m_undo->canRedo());
    addPanel->setAddEnabled(idle);
    editEmbedNames->setEnabled(idle);
    updateTitle();
    // Sent on every refresh, whether or not the count of pending changes moved.
    emit pendingChanged();
}

void ArchiveEditor::fillHeader()
{
    const DocumentState& state = m_document->state();
    // Example: a version 5 archive with ID 7 shows as WDG5, internal ID 7, internal name "...".
    // Other versions show only "WDG" and the number.
    QString text = QStringLiteral("WDG%1").arg(state.version);
    if (state.version == 5)
        text += QStringLiteral(", internal ID %1, internal name \"%2\"")
                    .arg(state.internalId)
                    .arg(fromArchive(nameFieldText(state.internalName)));
    headerLabel->setText(text);
    requiredList->clear();
    for (const RequiredRecord& required : state.required)
        requiredList->addItem(
            QStringLiteral("(%1) %2").arg(required.id).arg(fromArchive(nameFieldText(required.name))));
}

// A missing choice (-1) comes back as 0, so a caller must check lists->currentRow() itself.
// fillEntries does; the entry commands rely on there being no lines, and so no chosen entries,
// when no list is shown.
std::size_t ArchiveEditor::shownList() const
{
    return static_cast<std::size_t>(std::max(lists->currentRow(), 0));
}

void ArchiveEditor::fillEntries()
{
    // Remembers the position of the current line, not the entry it held, so after a rebuild the
    // same position is current again.
    const int current = currentEntry();
    entries->clear();
    const DocumentState& state = m_document->state();
    // No chosen list, or a chosen row past the document's lists, leaves the entry view empty.
    if (lists->currentRow() < 0 || shownList() >= state.lists.size())
        return;
    const std::size_t list = shownList();
    QList<QTreeWidgetItem*> lines;
    const std::vector<DocumentEntry>& shown = state.lists[list].entries;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const DocumentEntry& entry = shown[i];
        auto* line = new QTreeWidgetItem;
        line->setText(FileColumn, fromArchive(entry.name));
        line->setText(TypeColumn, fromArchive(entry.type));
        line->setText(DirectoryColumn, fromArchive(entry.directory));
        // A pass-through entry shows that word in place of its size.
        line->setText(SizeColumn, entry.record.passThrough() ? QStringLiteral("pass-through")
                                                             : QString::number(entry.record.size));
        line->setText(FlagColumn, QString::number(entry.record.softwareFlag));
        line->setText(PageColumn, QString::number(entry.record.texturePage));
        line->setText(StateColumn, fromArchive(m_document->changeText(entry)));
        // Preview, extraction and drags read the archive's own data: lines whose data is a file on
        // disk carry no row of it.
        const bool inArchive = entry.originalRow >= 0 && entry.file.empty() && m_loaded;
        // preview converts this key back to a row with rowFromKey.
        line->setData(0, Qt::UserRole, inArchive ? fromArchive(itemKey(entry.originalRow)) : kFileKey);
        line->setData(0, kListRole, static_cast<qulonglong>(list));
        line->setData(0, kIndexRole, static_cast<qulonglong>(i));
        // Deleted entries stay listed, struck out, so Restore can clear the mark.
        if (entry.deleted) {
            QFont struck = entries->font();
            struck.setStrikeOut(true);
            for (int column = 0; column < ColumnCount; ++column)
                line->setFont(column, struck);
        }
        lines.append(line);
    }
    entries->addTopLevelItems(lines);
    // If the list has shrunk below the remembered position, no line is made current.
    if (current >= 0 && current < entries->topLevelItemCount())
        entries->setCurrentItem(entries->topLevelItem(current));
}

// Gives the line at a top-level position, or null when the position is past the last line.
QTreeWidgetItem* ArchiveEditor::lineOf(std::size_t index) const
{
    return static_cast<int>(index) < entries->topLevelItemCount()
               ? entries->topLevelItem(static_cast<int>(index))
               : nullptr;
}

// The add panel's target list follows the shown list, then the entries are rebuilt for it.
void ArchiveEditor::listChanged()
{
    addPanel->choose(lists->currentRow());
    fillEntries();
}

// Lines are added in the order of the list's entries, so this position is also the entry's index
// in the shown list, or -1 when no line is current.
int ArchiveEditor::currentEntry() const
{
    QTreeWidgetItem* line = entries->currentItem();
    return line ? entries->indexOfTopLevelItem(line) : -1;
}

// Gives the indices of the selected lines, in ascending order, so each command applies to the
// entries in list order. With nothing selected it falls back to the current line, so a command
// still acts on the line the keyboard is on.
std::vector<std::size_t> ArchiveEditor::selectedEntries() const
{
    std::vector<std::size_t> chosen;
    for (const QTreeWidgetItem* line : entries->selectedItems())
        chosen.push_back(line->data(0, kIndexRole).toULongLong());
    if (chosen.empty() && entries->currentItem())
        chosen.push_back(entries->currentItem()->data(0, kIndexRole).toULongLong());
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// The single path for every edit. A snapshot of the state is taken and the edit is run on the
// document. A non-empty problem text means the edit failed; the edit may have stopped part way
// through a loop, so the whole snapshot is put back. Otherwise the step is pushed, holding the
// difference between the two states. During a save the edit is never called and false is returned.
bool ArchiveEditor::change(const QString& what, const std::function<std::string(ArchiveDocument&)>& edit)
{
    if (saving())
        return false;
    DocumentState before = m_document->state();
    const std::string problem = edit(*m_document);
    if (!problem.empty()) {
        m_document->restore(std::move(before));
        // A full stop is added, so "Couldn't add x.wrf: " followed by the reason ends as a
        // sentence.
        showProblem(fromArchive(problem) + QLatin1Char('.'));
        return false;
    }
    // The step reaches the document through a getter rather than a stored reference, since reopen
    // replaces m_document.
    m_undo->push(new DocumentStep(
        what, DocumentChange::between(before, m_document->state()),
        [this]() -> ArchiveDocument& { return *m_document; }, [this] { refresh(); }));
    refresh();
    return true;
}

void ArchiveEditor::showProblem(const QString& text)
{
    m_prompter.message(this, text, kTitle, Prompter::Buttons::Ok, Prompter::Icon::Warning);
}

// Callers treat an empty answer as no answer at all.
QString ArchiveEditor::askText(const QString& prompt, const QString& initial)
{
    return m_prompter.input(this, prompt, kTitle, initial);
}

// Only checks that the text is an unsigned number; no upper bound is applied here. Example: " 12 "
// is trimmed to 12 and accepted. "abc" shows a warning and returns false, and an empty answer
// returns false with no warning.
bool ArchiveEditor::askNumber(const QString& prompt, unsigned initial, unsigned& value)
{
    const QString text = askText(prompt, QString::number(initial));
    if (text.isEmpty())
        return false;
    bool ok = false;
    value = text.trimmed().toUInt(&ok);
    if (!ok) {
        showProblem(QStringLiteral("'") + text + QStringLiteral("' is not a number."));
        return false;
    }
    return true;
}

// --- adding -------------------------------------------------------------------------------------

void ArchiveEditor::editAdd_Click()
{
    const QStringList files = m_prompter.openFiles(this, QStringLiteral("Add files"), m_folder, kAnyFile);
    if (files.isEmpty())
        return;
    // The folder of the first file chosen becomes the starting folder of the next file dialog.
    m_folder = QFileInfo(files.first()).absolutePath();
    stageFiles(files);
}

void ArchiveEditor::stageFiles(const QStringList& paths)
{
    // Files staged this way are recorded by path; the drop path below asks the panel to read their
    // data at once.
    addPanel->stage(paths, m_document->catalogues());
    addPanel->choose(lists->currentRow());
}

// Turns the staged files into one undoable change. A new name that hashes to an entry already in
// the document is offered as new data for that entry. The other files are added to the chosen
// list.
void ArchiveEditor::addStaged()
{
    if (addPanel->empty())
        return;
    // A negative index means the panel has no list chosen.
    const int target = addPanel->chosenList();
    if (target < 0) {
        showProblem(QStringLiteral("Choose the resource list to add the files to."));
        return;
    }
    std::vector<AddFilesPanel::Addition> additions;
    // Fills additions from the panel, or gives the text of what is wrong with the staged files.
    if (const QString problem = addPanel->additions(additions); !problem.isEmpty()) {
        showProblem(problem);
        return;
    }
    // A name whose hash an entry holds already would take that entry's place in the game: it goes
    // in only as that entry's new data, when the user says so.
    struct Replacement
    {
        std::size_t list = 0;
        std::size_t index = 0;
        std::string file;
        std::optional<std::string> data; // read when dropped
        std::string name;                // given to the entry when it had none of its own
    };
    std::vector<Replacement> replacements;
    // The iterator moves on either by ++ or by the return value of erase, so every staged file is
    // looked at once.
    for (auto addition = additions.begin(); addition != additions.end();) {
        // Asks the document for the entry that already holds the hash of the new name; without
        // one, or if the document cannot locate it, the file is added as new.
        const DocumentEntry* holder =
            m_document->hashHolder(fileNameHash(addition->name), m_document->state().lists.size(), 0);
        Replacement replacement;
        if (!holder || !m_document->locate(holder, replacement.list, replacement.index)) {
            ++addition;
            continue;
        }
        // Another file's name of the same hash (the rule the command line's add refuses by) is
        // told apart from the entry's own name, or a name for an unnamed entry.
        const bool another = m_document->collisionWith(addition->name, m_document->state().lists.size(), 0);
        const QString question =
            QStringLiteral("The name ") + fromArchive(addition->name) + QStringLiteral(" has the hash ") +
            fromArchive(hashText(fileNameHash(addition->name))) + QStringLiteral(", which ") +
            fromArchive(holder->name) +
            (another
                 ? QStringLiteral(" already holds; the game could not tell them apart.\rReplace the data of ")
                 : QStringLiteral(
                       " already holds; the archive holds each file once.\rReplace the data of ")) +
            fromArchive(holder->name) + QStringLiteral(" with ") + fromLocal(addition->file) +
            QStringLiteral(" instead?");
        // Answering No ends the whole command. Nothing is added and the replacements already
        // agreed are dropped too, while the panel keeps every staged file.
        if (m_prompter.message(this, question, kTitle, Prompter::Buttons::YesNo, Prompter::Icon::Question) !=
            Prompter::Answer::Yes)
            return; // the panel stays for the name to be changed
        replacement.file = addition->file;
        replacement.data = addition->data;
        // When the entry's own name does not hash to the hash in its record, it has no real name
        // of its own, so it takes the name given to the new data.
        if (fileNameHash(holder->name) != holder->record.nameHash)
            replacement.name = addition->name;
        replacements.push_back(replacement);
        // Removed from additions so the file does not also go in as a new entry.
        addition = additions.erase(addition);
    }
    const std::size_t list = static_cast<std::size_t>(target);
    const std::size_t count = additions.size() + replacements.size();
    // Examples: one plain addition of foo.wrf gives "Add foo.wrf", one replacement alone gives
    // "Replace an entry's data", and three files of either kind give "Add 3 files".
    const QString what = count == 1 && additions.size() == 1
                             ? QStringLiteral("Add ") + fromArchive(additions[0].name)
                         : count == 1 ? QStringLiteral("Replace an entry's data")
                                      : QStringLiteral("Add %1 files").arg(count);
    // One change, so the replacements, renames and additions undo as a single step. A problem from
    // any of them puts the whole state back.
    const bool added = change(what, [&](ArchiveDocument& document) {
        // Replacements run first, at the list and index located above; dropped files carry the
        // data the panel read, the others are given only the path.
        for (const Replacement& replacement : replacements)
            if (std::string problem =
                    replacement.data
                        ? document.replaceData(replacement.list, replacement.index, replacement.file,
                                               *replacement.data)
                        : document.replaceData(replacement.list, replacement.index, replacement.file);
                !problem.empty())
                return problem;
        // An unnamed entry takes the name the user gave its new data.
        for (const Replacement& replacement : replacements)
            if (!replacement.name.empty())
                if (std::string problem =
                        document.rename(replacement.list, replacement.index, replacement.name);
                    !problem.empty())
                    return problem;
        // Files whose data the panel holds go in with addData, the others by path with addFile,
        // each into the chosen list with its name, type and folder.
        for (const AddFilesPanel::Addition& addition : additions)
            if (std::string problem = addition.data
                                          ? document.addData(list, addition.file, *addition.data,
                                                             addition.name, addition.type, addition.directory)
                                          : document.addFile(list, addition.file, addition.name,
                                                             addition.type, addition.directory);
                !problem.empty())
                return "Couldn't add " + addition.name + ": " + problem;
        return std::string();
    });
    if (!added)
        return; // the panel stays for the names or types to be put right
    // The panel is cleared only after success, and the target list is shown so the new entries are
    // in view.
    addPanel->clear();
    lists->setCurrentRow(target);
}

void ArchiveEditor::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drops that carry URLs are taken, and none while a save runs.
    if (event->mimeData()->hasUrls() && !saving())
        event->acceptProposedAction();
}

void ArchiveEditor::dropEvent(QDropEvent* event)
{
    // URLs that are not local files are dropped; if none is local, the drop is not accepted.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // A drop from another window may come from that window's own temporary copies, gone when it
    // closes: the data is read now, not when the archive is saved.
    if (const QString problem = addPanel->stage(paths, m_document->catalogues(), true); !problem.isEmpty()) {
        showProblem(problem + QStringLiteral("; nothing was staged."));
        return;
    }
    addPanel->choose(lists->currentRow());
}

// --- entry commands -----------------------------------------------------------------------------

void ArchiveEditor::editReplace_Click()
{
    // Replacing data works on the current line only, not on the whole selection.
    const int index = currentEntry();
    if (index < 0)
        return;
    // The name is read here and built into the undo text before change() runs; the edit itself
    // uses only the list and index, since it changes the state this reference points into.
    const DocumentEntry& entry =
        m_document->state().lists[shownList()].entries[static_cast<std::size_t>(index)];
    const QString file = m_prompter.openFile(
        this, QStringLiteral("Replace ") + fromArchive(entry.name) + QStringLiteral(" with"), m_folder,
        kAnyFile);
    if (file.isEmpty())
        return;
    m_folder = QFileInfo(file).absolutePath();
    const std::size_t list = shownList();
    change(QStringLiteral("Replace ") + fromArchive(entry.name), [&](ArchiveDocument& document) {
        return document.replaceData(list, static_cast<std::size_t>(index), toLocal(file));
    });
}

void ArchiveEditor::editDelete_Click()
{
    // Deleting only marks the entries; they stay listed until the archive is saved.
    const std::vector<std::size_t> chosen = selectedEntries();
    if (chosen.empty())
        return;
    const std::size_t list = shownList();
    change(chosen.size() == 1 ? QStringLiteral("Delete an entry")
                              : QStringLiteral("Delete %1 entries").arg(chosen.size()),
           [&](ArchiveDocument& document) {
               for (const std::size_t index : chosen)
                   if (std::string problem = document.setDeleted(list, index, true); !problem.empty())
                       return problem;
               return std::string();
           });
}

void ArchiveEditor::editRestore_Click()
{
    const std::vector<std::size_t> chosen = selectedEntries();
    if (chosen.empty())
        return;
    const std::size_t list = shownList();
    // The undo text is the same however many entries are restored.
    change(QStringLiteral("Restore"), [&](ArchiveDocument& document) {
        for (const std::size_t index : chosen)
            if (std::string problem = document.setDeleted(list, index, false); !problem.empty())
                return problem;
        return std::string();
    });
}

void ArchiveEditor::editRename_Click()
{
    const int index = currentEntry();
    if (index < 0)
        return;
    const std::size_t list = shownList();
    const DocumentEntry& entry = m_document->state().lists[list].entries[static_cast<std::size_t>(index)];
    const QString text = askText(QStringLiteral("New name for ") + fromArchive(entry.name) + QLatin1Char(':'),
                                 fromArchive(entry.name));
    if (text.isEmpty())
        return;
    std::string name;
    // Fails for any character the archive's Latin-1 names cannot hold, and the name is then
    // refused with a warning.
    if (!toArchive(text, name)) {
        showProblem(QStringLiteral("The name ") + text +
                    QStringLiteral(" has a character the archive cannot hold (its names are Latin-1)."));
        return;
    }
    change(QStringLiteral("Rename to ") + text, [&](ArchiveDocument& document) {
        return document.rename(list, static_cast<std::size_t>(index), name);
    });
}

void ArchiveEditor::editType_Click()
{
    const std::vector<std::size_t> chosen = selectedEntries();
    if (chosen.empty())
        return;
    const std::size_t list = shownList();
    const DocumentEntry& first = m_document->state().lists[list].entries[chosen.front()];
    QStringList known;
    // The type names the catalogues know are offered as choices; the user may still type any
    // other.
    for (const std::string& type : knownTypeNames(m_document->catalogues()))
        known << fromArchive(type);
    const QString text = m_prompter.chooseText(
        this,
        chosen.size() == 1 ? QStringLiteral("Type of ") + fromArchive(first.name) + QLatin1Char(':')
                           : QStringLiteral("Type of the %1 entries chosen:").arg(chosen.size()),
        kTitle, known, fromArchive(first.type));
    std::string type;
    // A blank answer, or one with a character outside Latin-1, sets nothing and shows no warning.
    if (text.trimmed().isEmpty() || !toArchive(text.trimmed(), type))
        return;
    // The game finds a file's kind by the type's hash: one no catalogue knows is most likely a typing
    // slip, kept only when the user says so.
    if (!isKnownType(type, m_document->catalogues()) &&
        m_prompter.message(this,
                           QStringLiteral("The type catalogue knows no type ") + text.trimmed() +
                               QStringLiteral("; the entry would hold its hash ") +
                               fromArchive(hashText(typeNameHash(type))) +
                               QStringLiteral(", which the game may not read.\rSet it anyway?"),
                           kTitle, Prompter::Buttons::YesNoDefaultNo,
                           Prompter::Icon::Warning) != Prompter::Answer::Yes)
        return;
    // The one type goes to every chosen entry, in index order, and the first problem rolls all of
    // them back.
    change(QStringLiteral("Set the type"), [&](ArchiveDocument& document) {
        for (const std::size_t index : chosen)
            if (std::string problem = document.setType(list, index, type); !problem.empty())
                return problem;
        return std::string();
    });
}

void ArchiveEditor::editDirectory_Click()
{
    const std::vector<std::size_t> chosen = selectedEntries();
    if (chosen.empty())
        return;
    const std::size_t list = shownList();
    const DocumentEntry& first = m_document->state().lists[list].entries[chosen.front()];
    // An empty answer is no answer: the root is given as "\\".
    const QString text =
        askText((chosen.size() == 1 ? QStringLiteral("Folder of ") + fromArchive(first.name)
                                    : QStringLiteral("Folder of the %1 entries chosen").arg(chosen.size())) +
                    QStringLiteral(" (such as components\\bodies; \\ for none):"),
                fromArchive(first.directory));
    std::string folder;
    // An empty answer sets nothing; the prompt names "\\" as the way to give the root.
    if (text.isEmpty())
        return;
    if (!toArchive(text.trimmed(), folder)) {
        showProblem(QStringLiteral("The folder ") + text +
                    QStringLiteral(" has a character the archive cannot hold (its names are Latin-1)."));
        return;
    }
    // The one folder goes to every chosen entry; a problem from any of them rolls all of them
    // back.
    change(QStringLiteral("Set the folder"), [&](ArchiveDocument& document) {
        for (const std::size_t index : chosen)
            if (std::string problem = document.setDirectory(list, index, folder); !problem.empty())
                return problem;
        return std::string();
    });
}

void ArchiveEditor::editFlag_Click()
{
    // Both the flag and the page are byte fields of the entry's record, edited through the same
    // helper.
    editEntryByte(QStringLiteral("Flag (0 to 255):"), &EntryRecord::softwareFlag,
                  QStringLiteral("Set the flag"), &ArchiveDocument::setFlag);
}

void ArchiveEditor::editPage_Click()
{
    editEntryByte(QStringLiteral("Texture page (0 to 255):"), &EntryRecord::texturePage,
                  QStringLiteral("Set the page"), &ArchiveDocument::setPage);
}

// field picks the record byte shown as the starting answer, and set picks the document method that
// stores the new value. Only the current line is changed. Example: a flag of 3 is offered as "3".
// Whatever unsigned number comes back goes to the setter unchanged.
void ArchiveEditor::editEntryByte(const QString& prompt, std::uint8_t EntryRecord::*field,
                                  const QString& undoText,
                                  std::string (ArchiveDocument::*set)(std::size_t, std::size_t, unsigned))
{
    const int index = currentEntry();
    if (index < 0)
        return;
    const std::size_t list = shownList();
    unsigned value = 0;
    if (!askNumber(prompt,
                   m_document->state().lists[list].entries[static_cast<std::size_t>(index)].record.*field,
                   value))
        return;
    change(undoText, [&](ArchiveDocument& document) {
        return (document.*set)(list, static_cast<std::size_t>(index), value);
    });
}

// --- looking and taking out ---------------------------------------------------------------------

void ArchiveEditor::editPreview_Click()
{
    const QTreeWidgetItem* line = entries->currentItem();
    if (!line)
        return;
    // One preview window is reused; a new one is made when none exists yet or the last one has
    // gone.
    PreviewWindow* preview = m_preview.data();
    if (!preview) {
        preview = new PreviewWindow(this);
        m_preview = preview;
    }
    // A line keyed kFileKey, or a row outside the loaded archive, takes the message branch
    // instead.
    const int row = rowFromKey(line->data(0, Qt::UserRole).toString().toStdString());
    if (m_loaded && row >= 0 && row < m_loaded->entries.count()) {
        preview->showEntry(*m_loaded, row);
    } else {
        // The line's stored list and entry indices find the entry, whose data is still a file on
        // disk.
        const DocumentEntry& entry = m_document->state()
                                         .lists[line->data(0, kListRole).toULongLong()]
                                         .entries[line->data(0, kIndexRole).toULongLong()];
        preview->showNoEntry(QStringLiteral("The data of ") + fromArchive(entry.name) +
                             QStringLiteral(" is the file ") + fromLocal(entry.file) +
                             QStringLiteral(", which goes into the archive when it is saved."));
    }
    // Both of the preview's step controls are turned off here.
    preview->setStepsEnabled(false, false);
    preview->show();
    preview->raise();
}

void ArchiveEditor::editExtract_Click()
{
    // Extraction reads the loaded archive's data, so without one the command does nothing.
    if (!m_loaded)
        return;
    frmExtract* dialog = m_extract.data();
    // The dialog is kept and reused until it reports itself discarded; a new one is built then.
    if (!dialog || dialog->isDiscarded()) {
        dialog = new frmExtract(
            m_prompter, m_settings,
            [this](const QString& location, bool allfiles, bool createdirs) {
                extractLines(location, allfiles, createdirs);
            },
            this);
        m_extract = dialog;
    }
    // The dialog calls back extractLines with the folder and options the user chose.
    dialog->execForSelectedFiles();
}

void ArchiveEditor::extractLines(const QString& location, bool allfiles, bool createdirs)
{
    if (!m_loaded)
        return;
    std::vector<ExtractItem> items;
    // Every line is listed with its key and whether it is selected, so the extraction can take all
    // lines or only the chosen ones.
    for (int i = 0; i < entries->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = entries->topLevelItem(i);
        items.push_back({line->data(0, Qt::UserRole).toString().toStdString(), line->isSelected()});
    }
    // The extraction reports its progress through the same bar the save uses.
    extractFilesFromWindow(m_prompter, this, *m_loaded, items, location, allfiles, createdirs,
                           [this](int percent) { saveProgress->setValue(percent); });
}

// --- saving -------------------------------------------------------------------------------------

void ArchiveEditor::editSave_Click()
{
    // A document never saved has no path, so Save asks for one as Save As does.
    if (m_document->path().empty())
        editSaveAs_Click();
    else
        saveTo(fromLocal(m_document->path()));
}

void ArchiveEditor::editSaveAs_Click()
{
    // A new document starts the dialog at "Untitled.wdg" in the last folder used; a saved one
    // starts at its own path.
    const QString initial = m_document->path().empty() ? m_folder + QStringLiteral("/Untitled.wdg")
                                                       : fromLocal(m_document->path());
    const QString path =
        m_prompter.saveFile(this, QStringLiteral("Save archive as"), initial, kArchiveFilter);
    if (path.isEmpty())
        return;
    // A name typed without an extension is an archive's: the game and the main window look for ".wdg".
    saveTo(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".wdg") : path);
}

// Starts a save to path unless one is already running.
void ArchiveEditor::saveTo(const QString& path)
{
    if (saving())
        return;
    // Another program that wrote the archive since it was opened would lose its changes to this
    // save; the user decides.
    if (m_document->changedOnDisk() && ArchiveEditors::sameFile(fromLocal(m_document->path()), path) &&
        m_prompter.message(this, changedOnDiskQuestion(path), kTitle, Prompter::Buttons::YesNoDefaultNo,
                           Prompter::Icon::Warning) != Prompter::Answer::Yes) {
        emit saveFinished(false, path);
        return;
    }
    startSave(path, false);
}

QString ArchiveEditor::changedOnDiskQuestion(const QString& path) const
{
    // Replaced by a new file (as a safe writer does), the archive the editor read is still open
    // and every entry is saved as shown; written in place, the entries the editor takes from the
    // archive are read from it as it is now, with what the other program put there.
    if (m_document->replacedOnDisk())
        return path + QStringLiteral(" has been replaced on disk since the editor opened it. Saving now "
                                     "replaces the other program's archive with this one, every entry as "
                                     "the editor shows it.\rSave anyway?");
    return path + QStringLiteral(" has been written to by another program since the editor opened it. "
                                 "Saving now writes the entries as the editor lists them, but the data of "
                                 "the entries you haven't replaced is read from the file as it is now, "
                                 "and may hold what the other program wrote there.\rSave anyway?");
}

// The plan comes from the document as it stands now. When the check box is on, the names entry is
// added to the plan. replaceWriteProtected is true only when finishSave retries after the user
// agrees to overwrite.
void ArchiveEditor::startSave(const QString& path, bool replaceWriteProtected)
{
    ArchivePlan plan = m_document->plan();
    if (editEmbedNames->isChecked())
        embedNames(plan, m_document->entryNames());
    // If the worker does not start, nothing is shown and the editor stays idle.
    if (!m_saver->start(path, plan, editBackup->isChecked(), replaceWriteProtected))
        return;
    saveProgress->setValue(0);
    saveProgress->show();
    saveCancel->show();
    // saving() is now true, so this refresh turns the editing commands off.
    refresh();
}

bool ArchiveEditor::saving() const
{
    return m_saver->running();
}

// Handed on to the save worker unchanged.
void ArchiveEditor::setSinkWrapper(std::function<std::unique_ptr<ArchiveSink>(ArchiveSink&)> wrap)
{
    m_saver->setSinkWrapper(std::move(wrap));
}

void ArchiveEditor::cancelSave()
{
    // The worker still reports through finished, which arrives at finishSave with cancelled set.
    m_saver->cancel();
}

void ArchiveEditor::finishSave(const SaveResult& result, const QString& path, bool cancelled)
{
    saveProgress->hide();
    saveCancel->hide();
    // settle() reads this once its wait for saveFinished ends.
    m_lastSaveOk = result.ok();
    // A write-protected archive is the user's to give up: asked, it is replaced as the command
    // line's --force replaces it; refused, nothing was written and the changes wait.
    if (result.writeProtected && !cancelled) {
        if (m_prompter.message(this, path + QStringLiteral(" is write-protected.\rOverwrite it anyway?"),
                               kTitle, Prompter::Buttons::YesNoDefaultNo,
                               Prompter::Icon::Warning) == Prompter::Answer::Yes) {
            // If the retry starts, saveFinished is held back, so a settle() that is waiting keeps
            // waiting for the second save. If the retry does not start, it falls through and
            // reports a failed save.
            startSave(path, true);
            if (saving())
                return;
        }
        refresh();
        emit saveFinished(false, path);
        return;
    }
    // A failed or cancelled save leaves the document, its pending changes and the undo history
    // untouched.
    if (!result.ok()) {
        refresh();
        showProblem(cancelled
                        ? QStringLiteral("The save was cancelled; ") + path +
                              QStringLiteral(" is as it was, and the changes are still pending.")
                        : QStringLiteral("Couldn't save the archive; the changes are still pending.\r") +
                              fromLocal(result.error));
        emit saveFinished(false, path);
        return;
    }
    // The names given are the document's until it is read again from the file saved.
    const RememberedNames given = m_document->givenNames();
    Catalogues catalogues = m_document->catalogues();
    QString notRemembered;
    // Names are written to the names file only when the setting is on, a user folder is known and
    // names were given.
    if (rememberNamesSetting(m_settings) && !m_userFolder.isEmpty() && !given.empty()) {
        notRemembered = rememberGivenNames(given);
        // The rows go into the catalogues passed to reopen whether or not the names file was
        // written, so the reopened document still knows them.
        for (const RememberedNames::Row& row : given.rows())
            catalogues.remembered.add(row[1], row[2], row[3]);
    }
    // The history's steps were made against the document that reopen replaces.
    m_undo->clear();
    reopen(path, catalogues);
    refresh();
    // The archive is saved either way: names that could not be kept are only a warning.
    if (!notRemembered.isEmpty())
        showProblem(QStringLiteral("The archive was saved, but the names given to its files could not be "
                                   "remembered:\r") +
                    notRemembered);
    emit saveFinished(true, path);
}

// Gives the text of what went wrong, or an empty string when the names were written.
QString ArchiveEditor::rememberGivenNames(const RememberedNames& given)
{
    // Interrupted, the program leaves no temporary of the names file behind.
    const TemporaryCleanupOnSignals cleanup;
    return fromLocal(rememberNames(rememberedNamesPath(toLocal(m_userFolder)), given));
}

// Reads path as a fresh document and a fresh loaded archive, applies the names found in the
// archive's contents and puts both in place.
void ArchiveEditor::reopen(const QString& path, const Catalogues& catalogues)
{
    std::string error;
    std::unique_ptr<ArchiveDocument> document = ArchiveDocument::open(toLocal(path), catalogues, &error);
    // On failure the current document and loaded archive are kept, and the problem is shown.
    if (!document) {
        showProblem(QStringLiteral("Couldn't read ") + path + QStringLiteral(" again: ") + fromLocal(error));
        return;
    }
    // The preview shows the old loaded archive, which is about to be replaced.
    if (PreviewWindow* preview = m_preview.data())
        preview->close();
    LoadOutcome outcome = loadArchive(document->source(), document->path(), document->catalogues(), {});
    // Any load result other than Loaded leaves m_loaded null, so preview, extraction and drags
    // then have no archive data.
    m_loaded = outcome.status == LoadStatus::Loaded ? std::move(outcome.archive) : nullptr;
    // The names the archive's own texts give, as the main window shows them while its "Names from
    // contents" is on: the same scan, within the same limits.
    bool ok = false;
    // The setting is read as text with "True" as its default; a value that does not parse also
    // counts as on, by the (contentNames || !ok) test below.
    const bool contentNames =
        Settings::parseBool(m_settings.value(QStringLiteral("Settings"), QStringLiteral("viewContentNames"),
                                             QStringLiteral("True")),
                            &ok);
    if (m_loaded && (contentNames || !ok)) {
        const ContentIndex contents(m_loaded->entries,
                                    scanContents(m_loaded->entries, *m_loaded->source,
                                                 fileNameExtensions(document->catalogues().types)));
        // The names found are applied to the loaded entries first, and the document then takes its
        // names from them.
        contents.applyNames(m_loaded->entries);
        document->nameFrom(m_loaded->entries);
    }
    // The document is replaced only after the loaded archive built from it is ready.
    m_document = std::move(document);
    // An archive that keeps its names goes on keeping them, up to date, unless the user says not.
    if (m_document->holdsEmbeddedNames())
        editEmbedNames->setChecked(true);
}

// Decides whether the window may go on, say to close: true when nothing is pending, or the changes
// were discarded or saved. Any save already running is waited for first, so the pending count it
// reads is the final one.
bool ArchiveEditor::settle(const QString& why)
{
    if (saving()) {
        // A nested event loop keeps events flowing, so the worker's finished signal can reach
        // finishSave, which sends saveFinished and ends the wait.
        QEventLoop wait;
        connect(this, &ArchiveEditor::saveFinished, &wait, &QEventLoop::quit);
        wait.exec();
    }
    if (!pending())
        return true;
    switch (m_prompter.message(this,
                               QStringLiteral("Save the changes to ") + fileName() + QStringLiteral(" ") +
                                   why + QStringLiteral("?"),
                               kTitle, Prompter::Buttons::SaveDiscardCancel, Prompter::Icon::Question)) {
    // Discarding empties the history and puts back the state the document was opened with.
    case Prompter::Answer::Discard:
        m_undo->clear();
        m_document->restore(m_document->original());
        refresh();
        return true;
    case Prompter::Answer::Save: {
        if (m_document->path().empty()) {
            editSaveAs_Click();
        } else {
            saveTo(fromLocal(m_document->path()));
        }
        // Nothing is saving if the file dialog was cancelled, the user declined to overwrite a
        // file changed on disk, or the worker did not start; each of these keeps the window open.
        if (!saving())
            return false; // no file chosen
        QEventLoop wait;
        connect(this, &ArchiveEditor::saveFinished, &wait, &QEventLoop::quit);
        wait.exec();
        // False when the save failed or was cancelled, and also when a write-protected file was
        // not overwritten.
        return m_lastSaveOk;
    }
    // Cancel, or any other answer, keeps the window and its changes.
    default:
        return false;
    }
}

void ArchiveEditor::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open with its changes still pending.
    if (!settle(QStringLiteral("before closing"))) {
        event->ignore();
        return;
    }
    if (PreviewWindow* preview = m_preview.data())
        preview->close();
    // The base class accepts the close, and WA_DeleteOnClose then deletes the window.
    QMainWindow::closeEvent(event);
}

} // namespace tallowmere
