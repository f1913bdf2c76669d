/*
 * Stages files for adding to an archive in a five-column table and turns the lines back into
 * Addition records. stage expands folders, may read every file first, then adds one line per file
 * with the name's hash, an editable type box and a folder that placeLine fills from the
 * catalogues. Editing a name or type runs placeLine again, while typing a folder marks it so
 * placeLine leaves it alone from then on. additions converts each line to Latin-1 and attaches any
 * bytes kept in m_read; clear empties both and hides the panel.
 */
#include "ui/editor/AddFilesPanel.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/EntryTyping.h"
#include "ui/editor/EditorText.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tallowmere {
namespace {

// The values are the table's column indexes, so their order must match the five header labels set
// in the constructor.
enum Column
{
    NameColumn,
    HashColumn,
    TypeColumn,
    DirectoryColumn,
    FileColumn
};

// Marks a folder the user typed, which the name and type no longer choose.
constexpr int kTypedRole = Qt::UserRole + 1;

QString hashOf(const QString& name)
{
    std::string latin1;
    // A name with a character outside Latin-1 gets a placeholder instead of a hash.
    return toArchive(name, latin1) ? fromArchive(hashText(fileNameHash(latin1)))
                                   : QStringLiteral("(not Latin-1)");
}

QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The hash and the local path are shown but cannot be edited; only name, type and folder can.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

AddFilesPanel::AddFilesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("addPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(QStringLiteral("Files to add (the name, type and folder can be changed):"), this));
    stagedFiles = new QTableWidget(0, 5, this);
    stagedFiles->setObjectName(QStringLiteral("stagedFiles"));
    stagedFiles->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hash"),
                                            QStringLiteral("Type"), QStringLiteral("Directory"),
                                            QStringLiteral("File")});
    stagedFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    stagedFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    stagedFiles->horizontalHeader()->setStretchLastSection(true);
    // The hash follows the name as it is typed; a folder typed goes to every line chosen.
    connect(stagedFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == NameColumn) {
            if (QTableWidgetItem* hash = stagedFiles->item(item->row(), HashColumn))
                hash->setText(hashOf(item->text()));
            placeLine(item->row());
            return;
        }
        if (item->column() != DirectoryColumn)
            return;
        // Signals stay blocked while folders are written, so the setText calls below do not
        // re-enter this handler.
        stagedFiles->blockSignals(true);
        item->setData(kTypedRole, true);
        // Typed into one of the lines chosen, it is theirs; into another line, that line's alone.
        const QModelIndexList chosen = stagedFiles->selectionModel()->selectedRows();
        const bool ofChosen = std::any_of(chosen.begin(), chosen.end(), [item](const QModelIndex& index) {
            return index.row() == item->row();
        });
        // When the edited line is not among the chosen rows, the loop runs over nothing and only
        // that line keeps the text. With rows 1 and 3 chosen, a folder typed into row 3 goes to
        // both; typed into row 2, it stays in row 2.
        for (const QModelIndex& index : ofChosen ? chosen : QModelIndexList())
            if (QTableWidgetItem* other = stagedFiles->item(index.row(), DirectoryColumn)) {
                other->setText(item->text());
                other->setData(kTypedRole, true);
            }
        stagedFiles->blockSignals(false);
    });
    layout->addWidget(stagedFiles);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Into the resource list:"), this));
    addTarget = new QComboBox(this);
    addTarget->setObjectName(QStringLiteral("addTarget"));
    buttons->addWidget(addTarget, 1);
    addConfirm = new QPushButton(QStringLiteral("Add"), this);
    addConfirm->setObjectName(QStringLiteral("addConfirm"));
    connect(addConfirm, &QPushButton::clicked, this, &AddFilesPanel::addRequested);
    buttons->addWidget(addConfirm);
    addCancel = new QPushButton(QStringLiteral("Cancel"), this);
    addCancel->setObjectName(QStringLiteral("addCancel"));
    connect(addCancel, &QPushButton::clicked, this, &AddFilesPanel::clear);
    buttons->addWidget(addCancel);
    layout->addLayout(buttons);
    hide();
}

QString AddFilesPanel::stage(const QStringList& paths, const Catalogues& catalogues, bool readNow)
{
    // Kept as a pointer and read by placeLine on later edits, so the catalogues must outlive the
    // staged lines.
    m_catalogues = &catalogues;
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList inside;
        // Hidden files are included. Files in subfolders join the folder's own files, and all are
        // sorted together by full path.
        QDirIterator walk(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            inside << walk.next();
        inside.sort();
        files << inside;
    }
    // When there are no files, for instance only empty folders, no problem is returned and the
    // panel is left as it was.
    if (files.isEmpty())
        return {};
    if (readNow) {
        // Files are read into a local map first, so a failure on the fourth file leaves m_read and
        // the table untouched. A path given twice is read twice but kept once.
        std::map<QString, std::string> read;
        for (const QString& file : files) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                return QStringLiteral("Couldn't read ") + file + QStringLiteral(": ") + in.errorString();
            const QByteArray bytes = in.readAll();
            if (in.error() != QFileDevice::NoError)
                return QStringLiteral("Couldn't read ") + file + QStringLiteral(": ") + in.errorString();
            read[file] = bytes.toStdString();
        }
        for (auto& [file, bytes] : read)
            m_read[file] = std::move(bytes);
    }
    // Blocked so that setting each new item does not fire the itemChanged handler.
    stagedFiles->blockSignals(true);
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        std::string latin1;
        toArchive(name, latin1);
        const int row = stagedFiles->rowCount();
        stagedFiles->insertRow(row);
        stagedFiles->setItem(row, NameColumn, new QTableWidgetItem(name));
        stagedFiles->setItem(row, HashColumn, readOnly(hashOf(name)));
        // The type the catalogues give, or the extension's choices; any type may be typed in.
        auto* type = new QComboBox(stagedFiles);
        type->setEditable(true);
        const EntryTypeChoice choice = typeForNewEntry(latin1, catalogues);
        if (choice.source == EntryTypeChoice::Source::Ambiguous) {
            for (const std::string& candidate : choice.candidates)
                type->addItem(fromArchive(candidate));
            // With several candidates none is preselected, and the type stays empty until the user
            // picks or types one.
            type->setCurrentIndex(-1);
        } else {
            for (const std::string& known : knownTypeNames(catalogues))
                type->addItem(fromArchive(known));
            type->setCurrentText(fromArchive(choice.typeName));
        }
        stagedFiles->setCellWidget(row, TypeColumn, type);
        stagedFiles->setItem(row, DirectoryColumn, new QTableWidgetItem);
        stagedFiles->setItem(row, FileColumn, readOnly(file));
        // Called directly because signals are blocked here; placeLine restores the blocked state
        // it found instead of unblocking.
        placeLine(row);
        // Connected after the first text is set, so setting it does not place the line a second
        // time. The row is found by scanning for this box when the text changes, which costs one
        // pass over the table per change.
        connect(type, &QComboBox::currentTextChanged, this, [this, type] {
            for (int line = 0; line < stagedFiles->rowCount(); ++line)
                if (stagedFiles->cellWidget(line, TypeColumn) == type)
                    placeLine(line);
        });
    }
    stagedFiles->blockSignals(false);
    show();
    return {};
}

void AddFilesPanel::placeLine(int row)
{
    QTableWidgetItem* directory = stagedFiles->item(row, DirectoryColumn);
    const QTableWidgetItem* name = stagedFiles->item(row, NameColumn);
    const auto* type = qobject_cast<const QComboBox*>(stagedFiles->cellWidget(row, TypeColumn));
    // A missing cell, no catalogues yet, or a folder the user typed leaves the folder as it is.
    if (!directory || !name || !type || !m_catalogues || directory->data(kTypedRole).toBool())
        return;
    std::string latin1Name;
    std::string latin1Type;
    // A name or type that does not convert to Latin-1 also leaves the folder unchanged.
    if (!toArchive(name->text(), latin1Name) || !toArchive(type->currentText().trimmed(), latin1Type))
        return;
    // The earlier state is restored: called from stage, signals stay blocked; called from a
    // handler, they are unblocked again.
    const bool blocked = stagedFiles->blockSignals(true);
    directory->setText(fromArchive(folderForNewEntry(latin1Name, latin1Type, *m_catalogues)));
    stagedFiles->blockSignals(blocked);
}

void AddFilesPanel::setLists(const QStringList& names, int chosen)
{
    addTarget->clear();
    addTarget->addItems(names);
    addTarget->setCurrentIndex(chosen);
}

void AddFilesPanel::choose(int list)
{
    addTarget->setCurrentIndex(list);
}

int AddFilesPanel::chosenList() const
{
    return addTarget->currentIndex();
}

bool AddFilesPanel::empty() const
{
    return stagedFiles->rowCount() == 0;
}

QString AddFilesPanel::additions(std::vector<Addition>& out) const
{
    // out is cleared first; when a line fails, out holds only the lines before it.
    out.clear();
    for (int row = 0; row < stagedFiles->rowCount(); ++row) {
        Addition addition;
        // encodeName gives the path in the file system's encoding, for reading the file later.
        addition.file = QFile::encodeName(stagedFiles->item(row, FileColumn)->text()).toStdString();
        const QString name = stagedFiles->item(row, NameColumn)->text();
        if (!toArchive(name, addition.name))
            return QStringLiteral("The name ") + name +
                   QStringLiteral(" has a character the archive cannot hold (its names are Latin-1).");
        const auto* type = qobject_cast<const QComboBox*>(stagedFiles->cellWidget(row, TypeColumn));
        const QString typeName = type ? type->currentText().trimmed() : QString();
        if (!toArchive(typeName, addition.type))
            return QStringLiteral("The type ") + typeName +
                   QStringLiteral(" has a character the archive cannot hold (its names are Latin-1).");
        const QString folder = stagedFiles->item(row, DirectoryColumn)->text().trimmed();
        if (!toArchive(folder, addition.directory))
            return QStringLiteral("The folder ") + folder +
                   QStringLiteral(" has a character the archive cannot hold (its names are Latin-1).");
        // Only files read while staging carry data; the others leave it empty so they are read
        // when saved.
        if (const auto read = m_read.find(stagedFiles->item(row, FileColumn)->text()); read != m_read.end())
            addition.data = read->second;
        out.push_back(std::move(addition));
    }
    return {};
}

void AddFilesPanel::clear()
{
    // Removing every row also drops the typed-folder marks, so lines staged later are placed
    // afresh.
    stagedFiles->setRowCount(0);
    m_read.clear();
    hide();
}

void AddFilesPanel::setAddEnabled(bool enabled)
{
    addConfirm->setEnabled(enabled);
}

} // namespace tallowmere
