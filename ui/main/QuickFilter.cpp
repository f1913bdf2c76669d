#include "ui/main/QuickFilter.h"

#include <QAction>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace tallowmere {
namespace {

constexpr int kPreferredFieldWidth = 160;
constexpr int kSmallestFieldWidth = 60;
// Room kept free between the last button and the filter, and at the toolbar's right end.
constexpr int kGap = 8;
constexpr int kRightMargin = 4;

const QString kToolTip = QStringLiteral(
    "Shows only the lines whose file, type or directory holds this text (Ctrl+I). Esc clears it.");

// A small funnel, the usual sign of a filter.
QIcon funnelIcon(const QColor& colour)
{
    QPixmap picture(10, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPointF funnel[] = {{0, 0}, {10, 0}, {6, 5}, {6, 10}, {4, 9}, {4, 5}};
    painter.drawPolygon(funnel, static_cast<int>(std::size(funnel)));
    return QIcon(picture);
}

} // namespace

QuickFilter::QuickFilter(QToolBar* toolbar) : QWidget(toolbar), m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("QuickFilter"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblFilterCount"));
    m_count->hide();
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("txtFilter"));
    m_field->setPlaceholderText(QStringLiteral("Filter"));
    m_field->setClearButtonEnabled(true);
    m_field->setToolTip(kToolTip);
    m_field->installEventFilter(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_count);
    row->addWidget(m_field, 1);

    // Not a child of this widget, which hides when the field has no room.
    m_marker = new QToolButton(m_toolbar);
    m_marker->setObjectName(QStringLiteral("btnFilterMarker"));
    m_marker->setAutoRaise(true);
    m_marker->setIconSize(QSize(10, 10));
    m_marker->setIcon(funnelIcon(palette().color(QPalette::Highlight)));
    m_marker->hide();

    m_focus = new QAction(QStringLiteral("&Filter"), this);
    m_focus->setObjectName(QStringLiteral("viewQuickFilter"));
    m_focus->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(m_focus, &QAction::triggered, this, [this] {
        // In a window too narrow for it the field is hidden: it comes out over the buttons for
        // as long as it has the focus, so what is typed is seen.
        m_summoned = true;
        place();
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    });

    connect(m_marker, &QToolButton::clicked, m_focus, &QAction::trigger);
    connect(m_field, &QLineEdit::textChanged, this, &QuickFilter::changed);
    // The toolbar lays its buttons out by itself; the filter follows its size and its buttons.
    m_toolbar->installEventFilter(this);
    place();
}

ListTextFilter QuickFilter::predicate() const
{
    const QString text = m_field->text();
    const QByteArray latin1 = text.toLatin1();
    // Characters that Latin-1 cannot hold turn into '?' and could match a real '?'.
    if (QString::fromLatin1(latin1) != text)
        return ListTextFilter::nothing();
    return ListTextFilter(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())));
}

QString QuickFilter::text() const
{
    return m_field->text();
}

void QuickFilter::showCounts(int shown, int listed)
{
    m_counting = listed >= 0 && !m_field->text().isEmpty();
    if (m_counting) {
        const QString counts = QStringLiteral("%1 of %2").arg(shown).arg(listed);
        m_count->setText(counts);
        // Also where a narrow window leaves no room for the count.
        m_field->setToolTip(kToolTip + QStringLiteral("\n") + counts + QStringLiteral(" lines shown"));
        m_marker->setText(QStringLiteral("%1/%2").arg(shown).arg(listed));
        m_marker->setToolTip(QStringLiteral("Filtered by \"%1\": %2 lines shown. Ctrl+I shows the filter.")
                                 .arg(m_field->text(), counts));
    } else {
        m_field->setToolTip(kToolTip);
    }
    place();
}

bool QuickFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_field->text().isEmpty()) {
        m_field->clear();
        return true;
    }
    if (watched == m_toolbar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    if (watched == m_field && event->type() == QEvent::FocusOut && m_summoned) {
        m_summoned = false;
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void QuickFilter::place()
{
    // The right edge of the last button the toolbar shows.
    int buttonsEnd = 0;
    for (QAction* action : m_toolbar->actions()) {
        QWidget* button = m_toolbar->widgetForAction(action);
        if (button && button->isVisibleTo(m_toolbar))
            buttonsEnd = std::max(buttonsEnd, button->geometry().right() + 1);
    }
    const int room = m_toolbar->width() - kRightMargin - buttonsEnd - kGap;
    // The count goes first when room runs short, then the filter.
    const int countWidth = m_count->sizeHint().width() + layout()->spacing();
    const bool count = m_counting && room - countWidth >= kSmallestFieldWidth;
    int fieldWidth = std::min(kPreferredFieldWidth, room - (count ? countWidth : 0));
    if (fieldWidth < kSmallestFieldWidth) {
        if (!m_summoned) {
            hide();
            placeMarker(m_counting, room + kGap + kRightMargin);
            return;
        }
        // Focused without room: over the last buttons, at the toolbar's right end.
        fieldWidth = std::max(1, std::min(kPreferredFieldWidth, m_toolbar->width() - 2 * kRightMargin));
    }
    m_count->setVisible(count);
    const int height = std::min(m_field->sizeHint().height(), m_toolbar->height() - 2);
    const int width = fieldWidth + (count ? countWidth : 0);
    setGeometry(m_toolbar->width() - kRightMargin - width, (m_toolbar->height() - height) / 2, width, height);
    show();
    raise();
    placeMarker(false, 0);
}

void QuickFilter::placeMarker(bool active, int room)
{
    // The toolbar's own button for the buttons it has no room for.
    auto* overflow = m_toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    const bool overflowing = overflow && overflow->isVisibleTo(m_toolbar);
    // The marker ends where the overflow button begins, or at the toolbar's end.
    const int end = overflowing ? overflow->x() : m_toolbar->width();
    room -= m_toolbar->width() - end;
    // The funnel with the counts where they fit, else the funnel alone, squeezed into the room
    // left of the toolbar's end.
    m_marker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int full = m_marker->sizeHint().width();
    constexpr int bare = 8; // the narrowest funnel that still reads as one
    const bool marker = active && (room >= bare || !overflowing);
    const bool marked = active && !marker;
    if (marker) {
        const bool counts = room >= full;
        m_marker->setToolButtonStyle(counts ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        const int width = counts ? full : std::max(bare, std::min(room, m_marker->sizeHint().width()));
        const int height = std::min(m_marker->sizeHint().height(), m_toolbar->height());
        m_marker->setGeometry(end - width, (m_toolbar->height() - height) / 2, width, height);
        m_marker->show();
        m_marker->raise();
    } else {
        m_marker->hide();
    }
    if (!overflow)
        return;
    if (overflow->property("filterMarked").toBool() != marked) {
        overflow->setProperty("filterMarked", marked);
        overflow->setStyleSheet(marked ? QStringLiteral("QToolButton { background: palette(highlight); }")
                                       : QString());
    }
    overflow->setToolTip(marked ? m_marker->toolTip() : QString());
}

} // namespace tallowmere
