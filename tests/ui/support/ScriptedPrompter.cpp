/*
 * Each prompt method first records the prompt, which lets `onPrompt` observe it, and then takes
 * the next answer from its own queue. An empty queue adds a non-fatal test failure and returns a
 * default answer. The destructor flags answers that were queued but never used.
 */
#include "tests/ui/support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace tallowmere::testing {

ScriptedPrompter::~ScriptedPrompter()
{
    // Runs when the fixture is torn down, so answers that were scripted but never asked for fail
    // the test.
    EXPECT_TRUE(drained()) << "scripted answers left unused";
}

// Returns copies in recording order, filtered by kind.
std::vector<ScriptedPrompter::Prompt> ScriptedPrompter::promptsOf(Kind kind) const
{
    std::vector<Prompt> found;
    for (const Prompt& prompt : m_prompts)
        if (prompt.kind == kind)
            found.push_back(prompt);
    return found;
}

// Counts only beeps still recorded; `clear()` resets this to zero.
int ScriptedPrompter::beeps() const
{
    return static_cast<int>(promptsOf(Kind::Beep).size());
}

void ScriptedPrompter::record(const Prompt& prompt)
{
    m_prompts.push_back(prompt);
    if (onPrompt)
        onPrompt(prompt);
}

void ScriptedPrompter::clear()
{
    // Forgets the recorded prompts only; queued answers stay pending.
    m_prompts.clear();
}

Prompter::Answer ScriptedPrompter::message(QWidget*, const QString& text, const QString& title,
                                           Buttons buttons, Icon icon)
{
    // Recorded before the queue is checked, so unscripted prompts also appear in `prompts()`.
    record({Kind::Message, text, title, buttons, icon, {}, {}, {}});
    if (m_messages.empty()) {
        ADD_FAILURE() << "unscripted message box: " << text.toStdString();
        // The fallback depends on the buttons: AbortRetryIgnore gives Abort, YesNo or
        // YesNoDefaultNo gives No, SaveDiscardCancel gives Cancel, and any other set gives Ok.
        return buttons == Buttons::AbortRetryIgnore                              ? Answer::Abort
               : buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No
               : buttons == Buttons::SaveDiscardCancel                           ? Answer::Cancel
                                                                                 : Answer::Ok;
    }
    const Answer answer = m_messages.front();
    m_messages.pop_front();
    return answer;
}

QString ScriptedPrompter::openFile(QWidget*, const QString& title, const QString& initialFile,
                                   const QString& filter)
{
    record({Kind::OpenFile, {}, title, Buttons::Ok, Icon::None, initialFile, filter, {}});
    if (m_files.empty()) {
        ADD_FAILURE() << "unscripted open dialog";
        return {};
    }
    const QString path = m_files.front();
    m_files.pop_front();
    return path;
}

QStringList ScriptedPrompter::openFiles(QWidget*, const QString& title, const QString& folder,
                                        const QString& filter)
{
    record({Kind::OpenFiles, {}, title, Buttons::Ok, Icon::None, folder, filter, {}});
    if (m_fileLists.empty()) {
        ADD_FAILURE() << "unscripted open dialog for files";
        return {};
    }
    const QStringList paths = m_fileLists.front();
    m_fileLists.pop_front();
    return paths;
}

QString ScriptedPrompter::chooseFolder(QWidget*, const QString& title, const QString& initialFolder)
{
    record({Kind::ChooseFolder, {}, title, Buttons::Ok, Icon::None, initialFolder, {}, {}});
    if (m_folders.empty()) {
        ADD_FAILURE() << "unscripted folder dialog";
        return {};
    }
    const QString path = m_folders.front();
    m_folders.pop_front();
    return path;
}

QString ScriptedPrompter::saveFile(QWidget*, const QString& title, const QString& initialFile,
                                   const QString& filter)
{
    record({Kind::SaveFile, {}, title, Buttons::Ok, Icon::None, initialFile, filter, {}});
    if (m_saves.empty()) {
        ADD_FAILURE() << "unscripted save dialog";
        return {};
    }
    const QString path = m_saves.front();
    m_saves.pop_front();
    return path;
}

QString ScriptedPrompter::chooseText(QWidget* parent, const QString& prompt, const QString& title,
                                     const QStringList& choices, const QString& initial)
{
    // Consumes the input queue and creates an Input record, so `onPrompt` sees that record before
    // its choices are filled in.
    const QString text = input(parent, prompt, title, initial);
    // `back()` is the record that `input()` has just pushed.
    m_prompts.back().choices = choices;
    return text;
}

QString ScriptedPrompter::input(QWidget*, const QString& prompt, const QString& title, const QString& initial)
{
    record({Kind::Input, prompt, title, Buttons::Ok, Icon::None, initial, {}, {}});
    if (m_inputs.empty()) {
        ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        return {};
    }
    const QString text = m_inputs.front();
    m_inputs.pop_front();
    return text;
}

void ScriptedPrompter::beep()
{
    // A beep takes no answer, so it never fails the test.
    record({Kind::Beep, {}, {}, Buttons::Ok, Icon::None, {}, {}, {}});
}

} // namespace tallowmere::testing
