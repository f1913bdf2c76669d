/*
 * Builds the About dialog at fixed pixel positions converted from twips, fills in its title, icon
 * and version once the widgets exist, and handles its two buttons. OK accepts the dialog. System
 * Info looks up the information tool's path in a registry file, falling back to a second key that
 * names a folder. It starts the tool through a replaceable starter and reports any failure in a
 * message through the shared Prompter. The registry path and the starter can be set after
 * construction, because both are read on each click.
 */
#include "ui/about/frmAbout.h"

#include "settings/Registry.h"
#include "ui/about/ProgramIcon.h"
#include "ui/widgets/CaptionFit.h"
#include "ui/widgets/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

namespace tallowmere {
namespace {

const QString kProgramTitle = QStringLiteral("Tallowmere");

// Positions are laid out in twips; 15 twips make a pixel.
QRect twips(int left, int top, int width, int height)
{
    // Each value is divided on its own and truncated: 225 twips become 15 pixels and 210 become
    // 14.
    return {left / 15, top / 15, width / 15, height / 15};
}

QLabel* label(QWidget* parent, const char* name, const QRect& geometry, const QString& text = QString())
{
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

void setBlack(QLabel* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    widget->setPalette(palette);
}

QFrame* rule(QWidget* parent, int index, const QRect& geometry, const QColor& colour)
{
    auto* line = new QFrame(parent);
    // Both rules get the object name "Line1"; only the index property tells them apart.
    line->setObjectName(QStringLiteral("Line1"));
    line->setProperty("index", index);
    line->setFrameShape(QFrame::NoFrame);
    line->setGeometry(geometry);
    // Without auto-fill the frame would paint no background, and the palette colour set below is
    // what draws the line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    return line;
}

bool startDetached(const QString& path)
{
    // An empty path fails without trying to start anything.
    return !path.isEmpty() && QProcess::startDetached(path, {});
}

} // namespace

// With CustomizeWindowHint only the hints listed remain (title, system menu, close button), so
// there is no minimise or maximise.
frmAbout::frmAbout(Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_prompter(prompter), m_startProgram(startDetached)
{
    setObjectName(QStringLiteral("frmAbout"));
    // 5730 and 3555 twips divided by 15 give 382 by 237 pixels.
    setFixedSize(5730 / 15, 3555 / 15);
    setSizeGripEnabled(false);

    picIcon = label(this, "picIcon", twips(240, 240, 540, 540));
    picIcon->setPixmap(programPixmap(36));
    lblTitle = label(this, "lblTitle", twips(1080, 240, 3885, 225));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = label(this, "lblVersion", twips(1080, 480, 3885, 225));
    lblDescription = label(this, "lblDescription", twips(1080, 1320, 3885, 210),
                           QStringLiteral("Browses Warzone 2100's WDG archives."));
    setBlack(lblDescription);
    Label1 = label(this, "Label1", twips(1080, 1560, 3975, 615),
                   QStringLiteral("Questions, ideas and reports of faults are welcome on the project's issue "
                                  "tracker."));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // An etched rule: a grey line over a white one.
    Line1[1] = rule(this, 1, QRect(90 / 15, 2445 / 15, (5654 - 90 + 7) / 15, 1), QColor(0x80, 0x80, 0x80));
    // The white rule starts one pixel lower and one pixel further right. It is 370 pixels long
    // ((5654 - 105 + 7) / 15), against the grey's 371 ((5654 - 90 + 7) / 15).
    Line1[0] = rule(this, 0, QRect(105 / 15, 2460 / 15, (5654 - 105 + 7) / 15, 2), Qt::white);

    lblDisclaimer = label(this, "lblDisclaimer", twips(255, 2640, 3870, 825),
                          QStringLiteral("Tallowmere only reads archives; it never changes them. The files "
                                         "it extracts belong to their owners."));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBlack(lblDisclaimer);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips(4245, 2625, 1260, 345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips(4260, 3075, 1245, 345));
    widenToCaption(cmdSysInfo);
    // With auto-default off, focusing System Info does not make it the default, so Enter still
    // presses OK.
    cmdSysInfo->setAutoDefault(false);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    // Runs last because it writes into labels created above.
    Form_Load();
}

QString frmAbout::versionText(int major, int minor, int revision)
{
    // No separator goes between minor and revision: 1, 2, 3 gives "Version 1.23", and 1, 12, 3
    // gives "Version 1.123".
    return QStringLiteral("Version ") + QString::number(major) + QLatin1Char('.') + QString::number(minor) +
           QString::number(revision);
}

void frmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("About ") + kProgramTitle);
    setWindowIcon(programIcon());
    lblVersion->setText(
        versionText(TALLOWMERE_VERSION_MAJOR, TALLOWMERE_VERSION_MINOR, TALLOWMERE_VERSION_PATCH));
    lblTitle->setText(kProgramTitle);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    // The registry is loaded anew on each click, so a path set with setRegistryPath after
    // construction takes effect.
    const Registry registry =
        Registry::load(m_registryPath.isEmpty() ? Registry::defaultPath() : m_registryPath);
    QString path;
    KeyValueStatus status = getKeyValue(registry, Registry::kLocalMachine,
                                        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                        QStringLiteral("PATH"), path);
    // Only a missing first value leads to the second key, which holds a folder. The tool's file
    // name is joined to that folder, and the result must exist as a file before it replaces path.
    if (status == KeyValueStatus::Missing) {
        status = getKeyValue(registry, Registry::kLocalMachine,
                             QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                             QStringLiteral("MSINFO"), path);
        if (status != KeyValueStatus::Read)
            return showUnavailable();
        const QString tool = path + QDir::separator() + QStringLiteral("MSINFO32.EXE");
        if (!QFileInfo(tool).isFile())
            return showUnavailable();
        path = tool;
    }
    // A value of length 0 is a failure of the read itself, not a missing value: no second try.
    if (status != KeyValueStatus::Read)
        return showUnavailable();
    // An unset starter counts as a failed start, so the message still appears.
    if (!m_startProgram || !m_startProgram(path))
        showUnavailable();
}

bool frmAbout::GetKeyValue(std::uint32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                           QString& KeyVal)
{
    const Registry registry =
        Registry::load(m_registryPath.isEmpty() ? Registry::defaultPath() : m_registryPath);
    // Loads its own copy of the registry; only a Read status gives true, any other status false.
    return getKeyValue(registry, KeyRoot, KeyName, SubKeyRef, KeyVal) == KeyValueStatus::Read;
}

void frmAbout::showUnavailable()
{
    m_prompter.message(this, QStringLiteral("System Information Is Unavailable At This Time"), kProgramTitle,
                       Prompter::Buttons::Ok, Prompter::Icon::None);
}

void showAbout(QWidget* owner, Prompter& prompter)
{
    // The box lives on the stack: exec blocks until it closes, and it is destroyed on return.
    frmAbout box(prompter, owner);
    box.exec();
}

} // namespace tallowmere
