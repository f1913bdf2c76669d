#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

namespace tallowmere {

class MainForm;

// The window shown first. It hands over to the main window once, on the first of: its timer,
// a key press, a click on its picture.
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 2000;

    // `createMainForm` makes the main window, not yet shown; the splash initialises and shows it.
    explicit frmSplash(std::function<MainForm*()> createMainForm, QWidget* parent = nullptr);

    // The main window once handed over, else null.
    MainForm* mainForm() const { return m_mainForm; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Timer_Timer();

private:
    void Form_KeyPress();
    void imgLogo_Click();

    std::function<MainForm*()> m_createMainForm;
    MainForm* m_mainForm = nullptr;
    bool m_handedOver = false;

    QLabel* imgLogo = nullptr;
    QTimer* Timer = nullptr;
};

} // namespace tallowmere
