#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tallowmere {

// Every message box, input box, open and save dialog and beep of the windows goes through this interface,
// which each window receives when it is made. The program uses QtPrompter; tests script the
// answers and record what was asked.
class Prompter
{
public:
    enum class Buttons
    {
        Ok,
        AbortRetryIgnore,
        YesNo,
        YesNoDefaultNo,    // a question whose Yes loses something: No is the default
        SaveDiscardCancel, // pending changes: save them, drop them, or go back
    };
    enum class Icon
    {
        None,
        Information,
        Warning,  // exclamation
        Critical, // error / stop
        Question,
    };
    enum class Answer
    {
        Ok,
        Abort,
        Retry,
        Ignore,
        Yes,
        No,
        Save,
        Discard,
        Cancel,
    };

    virtual ~Prompter() = default;

    // Shows a message box and waits for the answer. Carriage returns in `text` are line breaks.
    virtual Answer message(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                           Icon icon) = 0;

    // The file-open dialog: an existing file's path, or an empty text when nothing was chosen.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& initialFile,
                             const QString& filter) = 0;

    // The file-open dialog for several files: their paths, or none when nothing was chosen.
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) = 0;

    // The save dialog: the path to write, or an empty text when nothing was chosen. The dialog
    // itself asks before a chosen file that exists is replaced.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& initialFile,
                             const QString& filter) = 0;

    // An input box: the text entered, or an empty text on Cancel.
    virtual QString input(QWidget* parent, const QString& prompt, const QString& title,
                          const QString& initial) = 0;

    // An input box offering `choices` (the text may be one of them or any other): the text
    // entered, or an empty text on Cancel. A prompter without a list asks as input() does.
    virtual QString chooseText(QWidget* parent, const QString& prompt, const QString& title,
                               const QStringList& choices, const QString& initial)
    {
        (void)choices;
        return input(parent, prompt, title, initial);
    }

    // The folder dialog: an existing folder's path, or an empty text when nothing was chosen.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& initialFolder) = 0;

    virtual void beep() = 0;
};

// An open-dialog filter of captions and patterns between vertical bars ("Caption|*.a;*.b|...") in
// the form Qt's file dialogs take ("Caption (*.a *.b);;..."). The pattern "*.*" stands for every
// file, also one without an extension, and becomes "*".
QString qtFileFilter(const QString& filter);

// The window a dialog is placed against, centred over it: `parent` while its window is on screen.
// Otherwise (the main window is still hidden while it starts up) the window the user is looking
// at, the active one or else a visible window such as the splash; with none, null, and the dialog
// is centred on the screen.
QWidget* dialogAnchor(QWidget* parent);

// The real dialogs.
class QtPrompter final : public Prompter
{
public:
    Answer message(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                   Icon icon) override;
    QString openFile(QWidget* parent, const QString& title, const QString& initialFile,
                     const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& initialFile,
                     const QString& filter) override;
    QString input(QWidget* parent, const QString& prompt, const QString& title,
                  const QString& initial) override;
    QString chooseText(QWidget* parent, const QString& prompt, const QString& title,
                       const QStringList& choices, const QString& initial) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& initialFolder) override;
    void beep() override;
};

} // namespace tallowmere
