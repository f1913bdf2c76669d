/*
 * Builds the file list's commands and context menu, and turns its selected lines into clipboard
 * text. Every command starts disabled. updateEnabled() enables them together when the selection
 * changes and again just before the menu opens. Copy is bound to Ctrl+C on the list alone, and a
 * filter swallows the view's own copy keys. Hashes are found by turning each line's stored key
 * into a row of the archive the callback returns.
 */
#include "ui/main/FileListCommands.h"

#include "archive/ArchiveLoader.h"
#include "archive/FileListFilter.h"
#include "gamehash/HashText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

namespace tallowmere {
namespace {

QAction* command(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    // The command stays disabled until a line is selected and updateEnabled() turns it on.
    action->setEnabled(false);
    return action;
}

void toClipboard(const QString& text)
{
    // Empty text, as when no line is selected, leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace

FileListCommands::FileListCommands(QTreeWidget* list, ArchiveFunction archive, QAction* fileInfo)
    : QObject(list), m_list(list), m_archive(std::move(archive))
{
    m_preview = command(this, "listPreview", QStringLiteral("&Preview"));
    m_open = command(this, "listOpen", QStringLiteral("&Open"));
    m_extractSelected = command(this, "listExtractSelected", QStringLiteral("E&xtract selected files..."));
    m_copy = command(this, "editCopy", QStringLiteral("&Copy"));
    m_copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Ctrl+C copies lines only while the list has the focus; the text boxes keep their own copy.
    m_copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action's shortcut only works once the action belongs to a widget; adding it to the list
    // ties Ctrl+C to the list.
    m_list->addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, &FileListCommands::copy);
    m_copyHash = command(this, "editCopyHash", QStringLiteral("Copy &hash"));
    connect(m_copyHash, &QAction::triggered, this, &FileListCommands::copyHash);

    m_menu = new QMenu(m_list);
    m_menu->setObjectName(QStringLiteral("FilelistMenu"));
    m_menu->addAction(m_preview);
    m_menu->addAction(m_open);
    m_menu->addAction(m_extractSelected);
    m_menu->addSeparator();
    m_menu->addAction(m_copy);
    m_menu->addAction(fileInfo);
    m_menu->addAction(m_copyHash);

    // The custom policy makes the view emit customContextMenuRequested instead of showing its own
    // menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &FileListCommands::showContextMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &FileListCommands::updateEnabled);
    // The view's own Ctrl+C copies the focused cell, selected or not; Copy is the command here.
    m_list->installEventFilter(this);
}

bool FileListCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true drops the key press before the view sees it; every other event goes on as
    // usual.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
        return true;
    return QObject::eventFilter(watched, event);
}

QString FileListCommands::selectedLinesText() const
{
    QString text;
    // This walks all lines in list order rather than taking selectedItems(), so the text follows
    // the list whatever order the lines were selected in.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = m_list->topLevelItem(i);
        if (line->isSelected())
            text += line->text(0) + QLatin1Char('\t') + line->text(1) + QLatin1Char('\t') + line->text(2) +
                    QLatin1Char('\n');
    }
    return text;
}

QString FileListCommands::selectedHashesText() const
{
    const LoadedArchive* archive = m_archive ? m_archive() : nullptr;
    if (!archive)
        return {};
    QString text;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* line = m_list->topLevelItem(i);
        if (!line->isSelected())
            continue;
        // Each line keeps its entry key in column 0's user data; a key that gives no row in range
        // adds nothing.
        const int row = rowFromKey(line->data(0, Qt::UserRole).toString().toStdString());
        if (row >= 0 && row < archive->entries.count())
            text += QString::fromStdString(hashText(archive->entries[row].nameHash)) + QLatin1Char('\n');
    }
    return text;
}

void FileListCommands::copy()
{
    toClipboard(selectedLinesText());
}

void FileListCommands::copyHash()
{
    toClipboard(selectedHashesText());
}

void FileListCommands::updateEnabled()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    for (QAction* action : {m_preview, m_open, m_extractSelected, m_copy, m_copyHash})
        action->setEnabled(selected);
}

void FileListCommands::showContextMenu(const QPoint& position)
{
    // The state is refreshed first so the menu matches the current selection; the position arrives
    // in viewport coordinates, hence the mapping.
    updateEnabled();
    m_menu->popup(m_list->viewport()->mapToGlobal(position));
}

} // namespace tallowmere
