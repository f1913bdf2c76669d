/*
 * Shows a frameless splash window, sized to its picture and centred on the primary screen, then
 * hands control to the main window. A timer, a key press on the window and a left click on the
 * picture all end in Timer_Timer. Timer_Timer makes the main window through the supplied factory,
 * initialises and shows it, then closes the splash; a flag keeps the hand-over to one time.
 */
#include "ui/about/frmSplash.h"

#include "ui/about/Artwork.h"
#include "ui/about/ProgramIcon.h"
#include "ui/main/MainForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace tallowmere {

frmSplash::frmSplash(std::function<MainForm*()> createMainForm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_createMainForm(std::move(createMainForm))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QString());
    setWindowIcon(programIcon());
    setFocusPolicy(Qt::StrongFocus);

    const QPixmap picture = splashPicture();
    setFixedSize(picture.size());
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(picture);
    imgLogo->setGeometry(rect());
    // A QLabel has no click signal, so this window filters the label's events to catch releases on
    // the picture.
    imgLogo->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kDelayMs);
    connect(Timer, &QTimer::timeout, this, &frmSplash::Timer_Timer);
    Timer->start();
}

void frmSplash::Timer_Timer()
{
    Timer->stop();
    // Message boxes of the main window's start-up may let a key press or click through to the
    // splash meanwhile: the hand-over still runs once only.
    if (m_handedOver)
        return;
    // The flag is set before the main window is made, so a nested event loop inside InitForm that
    // reaches here again returns at once.
    m_handedOver = true;
    m_mainForm = m_createMainForm();
    m_mainForm->InitForm(false);
    m_mainForm->show();
    close();
}

void frmSplash::Form_KeyPress()
{
    Timer_Timer();
}

void frmSplash::imgLogo_Click()
{
    Timer_Timer();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // Accepted so the key goes no further up to a parent.
    event->accept();
    Form_KeyPress();
}

void frmSplash::closeEvent(QCloseEvent* event)
{
    // Closed from outside before the hand-over, the splash takes its timer with it.
    Timer->stop();
    QWidget::closeEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgLogo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        imgLogo_Click();
        // Consumed, so the label never sees the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tallowmere
