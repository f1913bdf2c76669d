/*
 * Implements Prompter with Qt's standard dialogs. Every dialog is parented to
 * dialogAnchor(parent), file filters pass through qtFileFilter, and a cancelled dialog gives an
 * empty string or list. message maps the Buttons and Icon values onto QMessageBox and the button
 * pressed back onto Answer. The functions keep no state between calls.
 */
#include "ui/widgets/Prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

namespace tallowmere {
namespace {

// Message texts break lines with a lone carriage return.
QString displayText(QString text)
{
    // CRLF pairs are turned first. Turning lone '\r' first would make "\r\n" into "\n\n", an extra
    // blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QWidget* dialogAnchor(QWidget* parent)
{
    // The parent is kept whenever its top-level window is shown, even if another window is active.
    if (parent && parent->window()->isVisible())
        return parent;
    auto isPlainWindow = [](const QWidget* widget) {
        const Qt::WindowType type = widget->windowType();
        // Only plain windows and dialogs count, which leaves out visible popups, tooltips and
        // other window types.
        return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog);
    };
    QWidget* active = QApplication::activeWindow();
    if (active && isPlainWindow(active))
        return active;
    // The first plain window in the order QApplication lists them is taken.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isPlainWindow(window))
            return window;
    }
    return nullptr;
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList choices;
    // The parts are read in caption/pattern pairs, so a trailing caption without patterns is
    // dropped. "Pictures (*.png)|*.png;*.pcx|All files|*.*" becomes "Pictures (*.png *.pcx);;All
    // files (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // SkipEmptyParts drops the empty pieces left by ";;" or a trailing ';'.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        // Qt reads the patterns from the parentheses behind the caption: the caption's own ones go.
        QString caption = parts[i];
        // Only the first " (" is looked for, and everything from it on is cut.
        const int bracket = caption.indexOf(QLatin1String(" ("));
        if (bracket >= 0)
            caption.truncate(bracket);
        choices << caption + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return choices.join(QLatin1String(";;"));
}

Prompter::Answer QtPrompter::message(QWidget* parent, const QString& text, const QString& title,
                                     Buttons buttons, Icon icon)
{
    // The box lives on the stack and exec() runs it modally, so nothing outlives the call.
    QMessageBox box(dialogAnchor(parent));
    box.setWindowTitle(title);
    box.setText(displayText(text));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        box.setDefaultButton(QMessageBox::Abort);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    case Buttons::SaveDiscardCancel:
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        break;
    }
    // exec() returns the StandardButton pressed, or another value when the box is closed without
    // one.
    switch (box.exec()) {
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Save:
        return Answer::Save;
    case QMessageBox::Discard:
        return Answer::Discard;
    // Ok and Cancel presses land here as well. Buttons::Ok yields Answer::Ok, and the Cancel of
    // SaveDiscardCancel yields Answer::Cancel.
    default:
        // Closing the box from its title bar: the safe answer of each set.
        if (buttons == Buttons::AbortRetryIgnore)
            return Answer::Abort;
        if (buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo)
            return Answer::No;
        if (buttons == Buttons::SaveDiscardCancel)
            return Answer::Cancel;
        return Answer::Ok;
    }
}

QString QtPrompter::openFile(QWidget* parent, const QString& title, const QString& initialFile,
                             const QString& filter)
{
    return QFileDialog::getOpenFileName(dialogAnchor(parent), title, initialFile, qtFileFilter(filter));
}

QStringList QtPrompter::openFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileNames(dialogAnchor(parent), title, folder, qtFileFilter(filter));
}

QString QtPrompter::saveFile(QWidget* parent, const QString& title, const QString& initialFile,
                             const QString& filter)
{
    return QFileDialog::getSaveFileName(dialogAnchor(parent), title, initialFile, qtFileFilter(filter));
}

QString QtPrompter::chooseFolder(QWidget* parent, const QString& title, const QString& initialFolder)
{
    return QFileDialog::getExistingDirectory(dialogAnchor(parent), title, initialFolder);
}

QString QtPrompter::input(QWidget* parent, const QString& prompt, const QString& title,
                          const QString& initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(dialogAnchor(parent), title, prompt, QLineEdit::Normal, initial, &ok);
    // A cancelled box returns an empty string even if text was typed.
    return ok ? text : QString();
}

QString QtPrompter::chooseText(QWidget* parent, const QString& prompt, const QString& title,
                               const QStringList& choices, const QString& initial)
{
    bool ok = false;
    QStringList items = choices;
    // An initial text that is not among the choices is put first, so indexOf finds it and it is
    // preselected. An empty initial gives -1, which std::max lifts to 0, so the first choice is
    // preselected. The editable flag (true) lets any other text be typed.
    if (!initial.isEmpty() && !items.contains(initial))
        items.prepend(initial);
    const QString text =
        QInputDialog::getItem(dialogAnchor(parent), title, prompt, items,
                              std::max(0, static_cast<int>(items.indexOf(initial))), true, &ok);
    return ok ? text : QString();
}

void QtPrompter::beep()
{
    QApplication::beep();
}

} // namespace tallowmere
