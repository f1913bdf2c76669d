#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace tallowmere {

class Prompter;

// The About box: the program's title, icon and version, and a button that starts the system
// information tool found through two registry values.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // Starts the program at a path; false when it could not be started.
    using ProgramStarter = std::function<bool(const QString& path)>;

    explicit frmAbout(Prompter& prompter, QWidget* parent = nullptr);

    // The registry file StartSysInfo and GetKeyValue read (Registry::defaultPath() unless set).
    void setRegistryPath(const QString& path) { m_registryPath = path; }
    // How StartSysInfo starts the tool (QProcess::startDetached unless set).
    void setProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }

    // Finds the system information tool through the registry and starts it; says so in a message
    // when it is not found or does not start. The box stays open either way.
    void StartSysInfo();
    // Reads one registry value as text (see getKeyValue in settings/Registry.h); true when read.
    bool GetKeyValue(std::uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal);

    // "Version " + major + "." + minor + revision: 0, 8, 1 gives "Version 0.81".
    static QString versionText(int major, int minor, int revision);

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void Form_Load();
    void showUnavailable();

    Prompter& m_prompter;
    QString m_registryPath;
    ProgramStarter m_startProgram;

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* Label1;
    QFrame* Line1[2];
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
};

// The About command: a new About box, shown modally over `owner` until it is closed.
void showAbout(QWidget* owner, Prompter& prompter);

} // namespace tallowmere
