// The quick filter on the toolbar: live narrowing on top of the view filters, its counts, Esc,
// its shortcut, its place, and what "All files" extracts while it is set.

#include "tests/ui/support/MainFormFixture.h"
#include "ui/extract/frmExtract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

class QuickFilterTest : public MainFormFixture
{
protected:
    QLineEdit* field() const { return child<QLineEdit>("txtFilter"); }
    QLabel* count() const { return child<QLabel>("lblFilterCount"); }
    // The count beside the field, or "-" while it is hidden.
    std::string counted() const { return count()->isVisible() ? count()->text().toStdString() : "-"; }
    void type(const QString& text) const
    {
        field()->clear();
        // Key by key as the user types; QTest has keys for ASCII only.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field(), text);
        else
            field()->insert(text);
    }
};

} // namespace

TEST_F(QuickFilterTest, NarrowsLiveOnFileTypeOrDirectoryWithoutCase)
{
    form->show();
    form->LoadArchive(demoPath());
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Filter"));
    EXPECT_EQ(counted(), "-");

    struct Case
    {
        const char* typed;
        const char* keys;
        const char* count;
    };
    // clang-format off
    const Case cases[] = {
        // typed       listed keys                                   count
        {"TXT",        "item2 item5",                                "2 of 27"},  // file names
        {"imd",        "item0 item22",                               "2 of 27"},  // the type
        {"SFX",        "item3",                                      "1 of 27"},  // the directory
        {"s\\b",       "item0 item22",                               "2 of 27"},  // "components\bodies"
        {"bjo",        "item10 item11 item13 item17 item28 item29",  "6 of 27"},  // map files
        {"nothing",    "",                                           "0 of 27"},
        {"\xE2\x82\xAC", "",                                         "0 of 27"},  // "€": not Latin-1
        {"",           "item0 item1 item2 item3 item4 item5 item6 item7 item8 item10 item11 item12 "
                       "item13 item14 item15 item16 item17 item18 item21 item22 item23 item24 item25 "
                       "item26 item27 item28 item29",                "-"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(listedKeys(), c.keys);
        EXPECT_EQ(counted(), c.count);
    }
    // The progress bar is left at 0 by every refill.
    EXPECT_EQ(child<QProgressBar>("pr")->value(), 0);
}

TEST_F(QuickFilterTest, WorksOnTopOfTheViewFilters)
{
    form->show();
    form->LoadArchive(demoPath());
    type(QStringLiteral("weapons"));
    // The second weapons.json is a duplicate the view filters hide.
    EXPECT_EQ(listedKeys(), "item1");
    action("viewDuplicate")->trigger();
    EXPECT_EQ(listedKeys(), "item1 item19");
    EXPECT_EQ(counted(), "2 of 29");
    action("viewPassthru")->trigger();
    EXPECT_EQ(listedKeys(), "item1* item19*");
    type(QStringLiteral("$7e57"));
    EXPECT_EQ(listedKeys(), "item9") << "the pass-through entry, listed by the view filter";

    // The duplicate test sees every line the view filters let through, not only those that
    // match: filtering never brings back a hidden duplicate.
    action("viewDuplicate")->trigger();
    action("viewMap")->trigger();
    type(QStringLiteral("feat"));
    EXPECT_EQ(listedKeys(), "");
    EXPECT_EQ(counted(), "0 of 15");
}

TEST_F(QuickFilterTest, EscClearsAndCtrlIGoesToTheField)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LoadArchive(demoPath());
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(field()->hasFocus());
    QTest::keyClicks(field(), QStringLiteral("wav"));
    EXPECT_EQ(listedKeys(), "item3");
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(list()->topLevelItemCount(), 27);
    EXPECT_EQ(counted(), "-");
    // Ctrl+I takes none of the window's own keys: Ctrl+F is still the entry information.
    EXPECT_EQ(action("viewQuickFilter")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(action("viewFileinfo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(QuickFilterTest, SelectedLinesThatStayListedStaySelected)
{
    form->LoadArchive(demoPath());
    list()->topLevelItem(1)->setSelected(true); // weapons.json
    list()->topLevelItem(2)->setSelected(true); // names.txt
    list()->setCurrentItem(list()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    type(QStringLiteral("weap"));
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems()[0]->text(0), QStringLiteral("weapons.json"));
    EXPECT_EQ(list()->currentItem(), list()->selectedItems()[0]);
    // The view filters' fill keeps its own rule: nothing is selected after it.
    action("viewMap")->trigger();
    EXPECT_TRUE(list()->selectedItems().isEmpty());
}

TEST_F(QuickFilterTest, AnotherArchiveKeepsTheTextAndIsFiltered)
{
    form->show();
    form->LoadArchive(demoPath());
    type(QStringLiteral("pie"));
    EXPECT_EQ(counted(), "2 of 27");
    form->ResetArchiveView();
    EXPECT_EQ(field()->text(), QStringLiteral("pie"));
    EXPECT_EQ(counted(), "-") << "no list to count";
    form->LoadArchive(write("demo4.wdg", demoArchive4()));
    EXPECT_EQ(listedKeys(), "item1");
    EXPECT_EQ(counted(), "1 of 3");
}

TEST_F(QuickFilterTest, AllFilesMeansTheLinesShown)
{
    TempDir destination;
    form->LoadArchive(demoPath());
    type(QStringLiteral("txt"));
    QTimer::singleShot(0, form.get(), [this, &destination] {
        auto* dialog = form->findChild<frmExtract*>();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox*>(QStringLiteral("txtDestination"))
            ->setEditText(QString::fromStdString(destination.path()));
        dialog->findChild<QRadioButton*>(QStringLiteral("radAllfiles"))->setChecked(true);
        dialog->findChild<QCheckBox*>(QStringLiteral("chkDirs"))->setChecked(false);
        dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    action("arcExtract")->trigger();
    std::vector<std::string> written;
    for (const auto& file : std::filesystem::directory_iterator(destination.path()))
        written.push_back(file.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"brief1a.txt", "names.txt"}));
}

TEST_F(QuickFilterTest, SitsRightOfTheButtonsAtEveryWidthAndMovesNoButton)
{
    form->show();
    auto* toolbar = child<QToolBar>("Toolbar");
    QWidget* filter = child<QWidget>("QuickFilter");
    form->LoadArchive(demoPath());
    type(QStringLiteral("txt")); // the count beside the field takes room too

    auto buttons = [toolbar] {
        std::vector<QRect> places;
        for (QAction* action : toolbar->actions())
            places.push_back(toolbar->widgetForAction(action)->geometry());
        return places;
    };
    const std::vector<QRect> initial = buttons();
    for (const int width : {900, 517, 400, 330, 300, 250, 120}) {
        SCOPED_TRACE(width);
        form->resize(width, form->height());
        QApplication::processEvents();
        // Every button the toolbar shows keeps its place; the filter never covers one.
        const std::vector<QRect> now = buttons();
        int end = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            QWidget* button = toolbar->widgetForAction(toolbar->actions()[static_cast<int>(i)]);
            if (!button->isVisible())
                continue;
            EXPECT_EQ(now[i], initial[i]) << i;
            end = std::max(end, now[i].right());
        }
        if (filter->isVisible()) {
            EXPECT_GT(filter->x(), end);
            EXPECT_LE(filter->geometry().right(), toolbar->width() - 1);
            EXPECT_GE(filter->y(), 0);
            EXPECT_LE(filter->geometry().bottom(), toolbar->height() - 1);
            EXPECT_GE(field()->width(), 60);
            // Short of room, the count leaves the field's side for its tooltip.
            EXPECT_TRUE(width < 517 || count()->isVisible());
            if (!count()->isVisible()) {
                EXPECT_TRUE(field()->toolTip().endsWith(QStringLiteral("\n2 of 27 lines shown")));
            }
        } else {
            EXPECT_LT(width, 330) << "only a narrow window has no room for it";
        }
    }
    // The Parts' controls follow the resize rule as before: back at the initial size, the
    // toolbar has its place.
    form->resize(517, form->height());
    QApplication::processEvents();
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 517, 24));
    EXPECT_TRUE(filter->isVisible());
}

TEST_F(QuickFilterTest, AFileDroppedOnTheFieldOpensAsAnywhereInTheWindow)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(demoPath())});
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field(), &drop);
    expectLoaded(QStringLiteral("demo.wdg - Tallowmere"));
    EXPECT_EQ(field()->text(), QString()) << "the path is not typed into the filter";
}

// At 250 pixels the field has no room and hides; Ctrl+I must not send typing into a hidden
// field: it comes out over the last buttons while it has the focus, then hides again.
TEST_F(QuickFilterTest, CtrlIInANarrowWindowShowsTheFieldWhileItHasTheFocus)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LoadArchive(demoPath());
    form->resize(250, form->height());
    QApplication::processEvents();
    QWidget* filter = child<QWidget>("QuickFilter");
    auto* toolbar = child<QToolBar>("Toolbar");
    ASSERT_FALSE(filter->isVisible());

    QTest::keyClick(form.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(field()->isVisible());
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_GE(field()->width(), 60);
    EXPECT_LE(filter->geometry().right(), toolbar->width() - 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("txt"));
    EXPECT_EQ(field()->text(), QStringLiteral("txt"));
    EXPECT_EQ(list()->topLevelItemCount(), 2);

    list()->setFocus();
    EXPECT_FALSE(filter->isVisible());
    form->resize(517, form->height());
    QApplication::processEvents();
    EXPECT_TRUE(filter->isVisible());
    EXPECT_EQ(field()->text(), QStringLiteral("txt"));
}

// In a window too narrow for the field, a filter that holds a text still shows: a marker with the
// counts where the field stood, or, with no room even for that, the toolbar's overflow button
// marked. A click on the marker brings the field out; an empty filter shows nothing.
TEST_F(QuickFilterTest, AHiddenFilterThatHoldsATextIsMarked)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->LoadArchive(demoPath());
    type(QStringLiteral("txt"));
    QWidget* filter = child<QWidget>("QuickFilter");
    auto* marker = child<QToolButton>("btnFilterMarker");
    auto* toolbar = child<QToolBar>("Toolbar");
    const auto overflowMarked = [toolbar] {
        auto* overflow = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return overflow && overflow->isVisible() && overflow->property("filterMarked").toBool() &&
               overflow->toolTip().contains(QStringLiteral("2 of 27 lines shown"));
    };
    const QString tip = QStringLiteral("Filtered by \"txt\": 2 of 27 lines shown. Ctrl+I shows the filter.");

    struct Case
    {
        int width;
        bool field; // the field has room
    };
    const Case cases[] = {{517, true}, {300, false}, {250, false}, {120, false}, {60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        form->resize(c.width, form->height());
        QApplication::processEvents();
        ASSERT_EQ(filter->isVisible(), c.field);
        if (c.field) {
            EXPECT_FALSE(marker->isVisible());
            EXPECT_FALSE(overflowMarked());
            continue;
        }
        EXPECT_TRUE(marker->isVisible() != overflowMarked()) << "one mark, on the marker or the overflow";
        if (marker->isVisible()) {
            EXPECT_EQ(marker->text(), QStringLiteral("2/27"));
            EXPECT_EQ(marker->toolTip(), tip);
            EXPECT_LE(marker->geometry().right(), toolbar->width() - 1);
            // It covers no button, the overflow button neither.
            for (QAction* action : toolbar->actions()) {
                QWidget* button = toolbar->widgetForAction(action);
                if (button && button->isVisible()) {
                    EXPECT_FALSE(marker->geometry().intersects(button->geometry()))
                        << button->objectName().toStdString();
                }
            }
            auto* overflow = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
            if (overflow && overflow->isVisible()) {
                EXPECT_FALSE(marker->geometry().intersects(overflow->geometry()));
            }
        }
    }

    form->resize(250, form->height());
    QApplication::processEvents();
    ASSERT_TRUE(marker->isVisible());
    marker->click();
    EXPECT_TRUE(field()->isVisible());
    EXPECT_TRUE(field()->hasFocus());
    field()->clear();
    list()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(filter->isVisible());
    EXPECT_FALSE(marker->isVisible()) << "an empty filter is no filter";
    EXPECT_FALSE(overflowMarked());
}
