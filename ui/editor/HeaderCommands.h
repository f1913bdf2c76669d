#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QListWidget;
class QMainWindow;
class QMenu;

namespace tallowmere {

class ArchiveDocument;
class Prompter;

// The editor's Header menu: the archive's internal ID and name, the archives it requires, and its
// resource lists. Each command asks what it needs and makes its change through the editor, as
// one step of its history.
class HeaderCommands final : public QObject
{
    Q_OBJECT

public:
    // Makes a change as one undo step named by the text; false when it was refused.
    using Change = std::function<bool(const QString&, const std::function<std::string(ArchiveDocument&)>&)>;

    HeaderCommands(QMainWindow& window, QMenu& menu, Prompter& prompter,
                   std::function<const ArchiveDocument&()> document, Change change, QListWidget& lists,
                   QListWidget& required);

    // Commands are open while no save runs; the header's only in a WDG5 archive, which has one.
    void setEnabled(bool idle, int version);

private slots:
    void editInternalId_Click();
    void editInternalName_Click();
    void editAddRequired_Click();
    void editRemoveRequired_Click();
    void editAddList_Click();
    void editRenameList_Click();
    void editRemoveList_Click();

private:
    QAction* make(QMenu& menu, const char* name, const QString& text, void (HeaderCommands::*slot)());
    QString askText(const QString& prompt, const QString& initial);
    bool askNumber(const QString& prompt, unsigned initial, unsigned& value);
    void showProblem(const QString& text);

    QMainWindow& m_window;
    Prompter& m_prompter;
    std::function<const ArchiveDocument&()> m_document;
    Change m_change;
    QListWidget& m_lists;
    QListWidget& m_required;

    QAction* editInternalId = nullptr;
    QAction* editInternalName = nullptr;
    QAction* editAddRequired = nullptr;
    QAction* editRemoveRequired = nullptr;
    QAction* editAddList = nullptr;
    QAction* editRenameList = nullptr;
    QAction* editRemoveList = nullptr;
};

} // namespace tallowmere
