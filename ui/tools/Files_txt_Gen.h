#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tallowmere {

class Prompter;

// The catalogue generator's window: converts the developer listing named in `txtFile` into
// "Files2.txt" in the program's folder, or in the user's folder when the program's folder can't
// be written (an installed program).
class Files_txt_Gen : public QWidget
{
    Q_OBJECT

public:
    Files_txt_Gen(Prompter& prompter, const QString& programDir, QWidget* parent = nullptr);

    // The user's own data folder, written to when the program's folder can't be. Empty: none.
    void setUserFolder(const QString& folder) { m_userFolder = folder; }

    // Where GO writes: "Files2.txt" in the program's folder, or in the user's folder when the
    // program's folder can't be written.
    QString outputPath() const;

private slots:
    void btnGo_Click();

private:
    Prompter& m_prompter;
    QString m_programDir;
    QString m_userFolder;

    QLineEdit* txtFile;
    QPushButton* btnGo;
    QProgressBar* pr;
};

// The generator command: shows the generator owned by `owner` without blocking, creating it when
// `window` holds none (it deletes itself when closed) and bringing it forward otherwise.
Files_txt_Gen* showGenerator(QPointer<Files_txt_Gen>& window, QWidget* owner, Prompter& prompter,
                             const QString& programDir, const QString& userFolder = {});

} // namespace tallowmere
