#pragma once

#include "ui/widgets/Prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace tallowmere::testing {

// A prompter for tests: answers come from a script queued ahead of time, and every prompt is
// recorded. A prompt nobody scripted fails the test and gets the safest answer; no real window
// ever opens.
class ScriptedPrompter final : public Prompter
{
public:
    enum class Kind
    {
        Message,
        OpenFile,
        OpenFiles,
        SaveFile,
        Input,
        ChooseFolder,
        Beep,
    };

    struct Prompt
    {
        Kind kind;
        QString text; // message text (carriage returns kept) or input prompt
        QString title;
        Buttons buttons = Buttons::Ok;
        Icon icon = Icon::None;
        QString initial; // open dialog's initial file, input box's initial text
        QString filter;
        QStringList choices; // what an input box offered
    };

    ~ScriptedPrompter() override;

    // Queue answers, consumed in order by the prompts of the matching kind.
    void answerMessage(Answer answer) { m_messages.push_back(answer); }
    void answerOpenFile(const QString& path) { m_files.push_back(path); }
    void answerSaveFile(const QString& path) { m_saves.push_back(path); }
    void answerInput(const QString& text) { m_inputs.push_back(text); }
    void answerOpenFiles(const QStringList& paths) { m_fileLists.push_back(paths); }
    void answerChooseFolder(const QString& path) { m_folders.push_back(path); }

    // Called as each prompt is shown, before it is answered: a test looks at the windows then.
    std::function<void(const Prompt&)> onPrompt;

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    std::vector<Prompt> promptsOf(Kind kind) const;
    int beeps() const;
    void clear();
    // True when every scripted answer has been used.
    bool drained() const
    {
        return m_messages.empty() && m_files.empty() && m_saves.empty() && m_inputs.empty() &&
               m_fileLists.empty() && m_folders.empty();
    }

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

private:
    void record(const Prompt& prompt);

    std::vector<Prompt> m_prompts;
    std::deque<Answer> m_messages;
    std::deque<QString> m_files;
    std::deque<QString> m_saves;
    std::deque<QString> m_inputs;
    std::deque<QStringList> m_fileLists;
    std::deque<QString> m_folders;
};

} // namespace tallowmere::testing
