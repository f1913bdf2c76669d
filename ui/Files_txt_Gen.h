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
// "Files2.txt" in the program's folder.
class Files_txt_Gen : public QWidget
{
    Q_OBJECT

public:
    Files_txt_Gen(Prompter& prompter, const QString& programDir, QWidget* parent = nullptr);

    // Where GO writes: "Files2.txt" in the program's folder.
    QString outputPath() const;

private slots:
    void btnGo_Click();

private:
    Prompter& m_prompter;
    QString m_programDir;

    QLineEdit* txtFile;
    QPushButton* btnGo;
    QProgressBar* pr;
};

// The generator command: shows the generator owned by `owner` without blocking, creating it when
// `window` holds none (it deletes itself when closed) and bringing it forward otherwise.
Files_txt_Gen* showGenerator(QPointer<Files_txt_Gen>& window, QWidget* owner, Prompter& prompter,
                             const QString& programDir);

} // namespace tallowmere
