#include "ui/editor/AddFilesPanel.h"

#include "gamehash/GameHash.h"
#include "gamehash/HashText.h"
#include "pack/EntryTyping.h"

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

namespace tallowmere {
namespace {

enum Column
{
    NameColumn,
    HashColumn,
    TypeColumn,
    FileColumn
};

QString fromArchive(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A name as the archive holds it, or false when it has a character Latin-1 lacks.
bool toArchive(const QString& text, std::string& latin1)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    latin1 = text.toLatin1().toStdString();
    return true;
}

QString hashOf(const QString& name)
{
    std::string latin1;
    return toArchive(name, latin1) ? fromArchive(hashText(fileNameHash(latin1)))
                                   : QStringLiteral("(not Latin-1)");
}

QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

AddFilesPanel::AddFilesPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("addPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Files to add (the name and type can be changed):"), this));
    stagedFiles = new QTableWidget(0, 4, this);
    stagedFiles->setObjectName(QStringLiteral("stagedFiles"));
    stagedFiles->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Hash"), QStringLiteral("Type"), QStringLiteral("File")});
    stagedFiles->horizontalHeader()->setStretchLastSection(true);
    // The hash follows the name as it is typed.
    connect(stagedFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != NameColumn)
            return;
        if (QTableWidgetItem* hash = stagedFiles->item(item->row(), HashColumn))
            hash->setText(hashOf(item->text()));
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

void AddFilesPanel::stage(const QStringList& paths, const Catalogues& catalogues)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        QStringList inside;
        QDirIterator walk(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            inside << walk.next();
        inside.sort();
        files << inside;
    }
    if (files.isEmpty())
        return;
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
            type->setCurrentIndex(-1);
        } else {
            for (int i = 0; i < catalogues.types.rowCount(); ++i) {
                const QString known = fromArchive(catalogues.types.cell(i, 0));
                if (!known.isEmpty() && type->findText(known) < 0)
                    type->addItem(known);
            }
            type->setCurrentText(fromArchive(choice.typeName));
        }
        stagedFiles->setCellWidget(row, TypeColumn, type);
        stagedFiles->setItem(row, FileColumn, readOnly(file));
    }
    stagedFiles->blockSignals(false);
    show();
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
    out.clear();
    for (int row = 0; row < stagedFiles->rowCount(); ++row) {
        Addition addition;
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
        out.push_back(std::move(addition));
    }
    return {};
}

void AddFilesPanel::clear()
{
    stagedFiles->setRowCount(0);
    hide();
}

void AddFilesPanel::setAddEnabled(bool enabled)
{
    addConfirm->setEnabled(enabled);
}

} // namespace tallowmere
