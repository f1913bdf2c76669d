/*
 * Shows a folder's path and sub-folders as an indented tree, using Qt widgets. fill() rebuilds the
 * tree: each folder from folderAncestry() is nested under the one before, then the opened folder's
 * sub-folders go under the last of them. Each line keeps its full path under kPathRole. While
 * m_filling is set, changes of the current line made by the code send no chosen(). A double click
 * or Enter goes through askToOpen(), which emits opened() only once the current event is over.
 */
#include "ui/extract/FolderList.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

namespace tallowmere {
namespace {

// Each line's full path is stored under this role; chosen(), chosenFolder() and askToOpen() read
// it back.
constexpr int kPathRole = Qt::UserRole;
// Narrower than a tree's usual step: the list is narrow and paths can be deep.
constexpr int kIndentation = 10;

// Makes the path absolute and clean, so fill() can compare it with the ancestry paths and
// sub-folder paths by plain string equality.
QString cleanFolder(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

// Prepends while walking up, so the root comes first: "/home/ann/out" gives "/", "/home",
// "/home/ann", "/home/ann/out". A parent equal to the path, or an empty one, also ends the walk.
QStringList folderAncestry(const QString& folder)
{
    QStringList folders;
    QString path = folder;
    for (;;) {
        folders.prepend(path);
        if (QDir(path).isRoot())
            break;
        const QString parent = QFileInfo(path).path();
        if (parent == path || parent.isEmpty())
            break;
        path = parent;
    }
    return folders;
}

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(kIndentation);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are never cut short: a line wider than the list scrolls sideways.
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // m_filling keeps fill() and clearChoice() from reporting their own changes of the current
    // line as a user's choice.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* line) {
        if (!m_filling && line)
            emit chosen(line->data(0, kPathRole).toString());
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* line) { askToOpen(line); });
}

bool FolderList::open(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    const QString clean = cleanFolder(folder);
    // The opened folder is also the one chosen.
    fill(clean, clean);
    return true;
}

void FolderList::clearChoice()
{
    m_filling = true;
    setCurrentItem(nullptr);
    clearSelection();
    m_filling = false;
}

QString FolderList::chosenFolder() const
{
    const QTreeWidgetItem* line = currentItem();
    return line && line->isSelected() ? line->data(0, kPathRole).toString() : QString();
}

QStringList FolderList::lines() const
{
    QStringList shown;
    // The iterator goes depth first. Depth is counted through the parents, so "/" gives 0 blanks
    // and "/home/ann" gives 4.
    for (QTreeWidgetItemIterator it(const_cast<FolderList*>(this)); *it; ++it) {
        int depth = 0;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
            ++depth;
        shown << QString(2 * depth, QLatin1Char(' ')) + (*it)->text(0);
    }
    return shown;
}

void FolderList::fill(const QString& folder, const QString& chosen)
{
    m_filling = true;
    clear();
    m_opened = folder;

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem* above = nullptr;
    QTreeWidgetItem* choice = nullptr;
    for (const QString& path : folderAncestry(folder)) {
        const QString name =
            QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        // Each ancestor is made a child of the line above, which gives the stepwise indentation.
        // Only the root line is top-level.
        auto* line = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(this);
        line->setText(0, name);
        line->setIcon(0, openIcon);
        line->setData(0, kPathRole, path);
        line->setToolTip(0, QDir::toNativeSeparators(path));
        if (path == chosen)
            choice = line;
        above = line;
    }
    // Hidden folders are left out, because QDir::Hidden is not requested. Names are sorted
    // ignoring case.
    const QFileInfoList subFolders = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo& sub : subFolders) {
        auto* line = new QTreeWidgetItem(above);
        const QString path = cleanFolder(sub.absoluteFilePath());
        line->setText(0, sub.fileName());
        line->setIcon(0, closedIcon);
        line->setData(0, kPathRole, path);
        line->setToolTip(0, QDir::toNativeSeparators(path));
        if (path == chosen)
            choice = line;
    }
    // The user cannot expand lines, so every level is expanded here or the nested lines would stay
    // hidden.
    expandAll();
    if (choice) {
        setCurrentItem(choice);
        scrollToItem(choice);
    }
    m_filling = false;
}

void FolderList::askToOpen(QTreeWidgetItem* line)
{
    if (!line)
        return;
    // The list is rebuilt when the folder opens; not while the view is still handling the click.
    const QString folder = line->data(0, kPathRole).toString();
    QTimer::singleShot(0, this, [this, folder] { emit opened(folder); });
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        // Enter opens the chosen folder; it does not also confirm the dialog.
        askToOpen(currentItem());
        // The event is accepted and not passed to the base class.
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace tallowmere
