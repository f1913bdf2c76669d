// The viewer's model form: turned by dragging, zoomed by the wheel, its toggles and reset.

#include "ui/viewers/ModelView.h"
#include "render/TeamColour.h"
#include "tests/support/ArchiveWriter.h"
#include "tests/support/DemoArchives.h"
#include "tests/ui/support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace tallowmere;

namespace {

class ModelViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const PieReadResult read = readPieModel(tallowmere::testing::demoFile("scavTruck.pie"));
        ASSERT_TRUE(read.ok) << read.error;
        truck = read.model;
        const std::string png = tallowmere::testing::demoFile("page-2-crane.png");
        page = QImage::fromData(QByteArray::fromStdString(png));
        ASSERT_FALSE(page.isNull());
        view.resize(400, 340);
        view.show();
    }

    template <typename T>
    T* child(const char* name) const
    {
        T* found = view.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    ModelCanvas* canvas() const { return child<ModelCanvas>("modelCanvas"); }
    const ModelRenderOptions& options() const { return canvas()->options(); }

    void drag(QPoint from, QPoint to) const
    {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas(), (from + to) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }

    void wheel(int notches) const
    {
        const QPointF at(canvas()->width() / 2.0, canvas()->height() / 2.0);
        QWheelEvent event(at, canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas(), &event);
    }

    // The picture of the view as it is now, once the worker has drawn it.
    QImage drawn() const
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!canvas()->picture().isNull(), 20000); }();
        return canvas()->picture();
    }

    PieModel truck;
    QImage page;
    ModelView view;
};

} // namespace

// The canvas shows the renderer's picture at its own size, textured.
TEST_F(ModelViewTest, ShowsTheRenderersPicture)
{
    view.setModel(truck, page, QString());
    EXPECT_FALSE(child<QLabel>("modelNote")->isVisible());
    QTRY_COMPARE(canvas()->picture().size(), canvas()->size());
    ModelRenderOptions expected;
    expected.size = canvas()->size();
    EXPECT_EQ(canvas()->picture(), renderModel(truck, page, expected));
}

// Dragging turns, the wheel zooms, each control draws again, and Reset brings the first view back.
TEST_F(ModelViewTest, TurnZoomTogglesAndReset)
{
    view.setModel(truck, page, QString());
    const ModelRenderOptions first = options();
    const QImage firstPicture = drawn();

    drag(QPoint(100, 100), QPoint(160, 80));
    EXPECT_FLOAT_EQ(options().yaw, first.yaw - 30);
    EXPECT_FLOAT_EQ(options().pitch, first.pitch - 10);
    drag(QPoint(10, 0), QPoint(10, 1000)); // never past looking straight down
    EXPECT_FLOAT_EQ(options().pitch, 89);
    wheel(2);
    EXPECT_NEAR(options().zoom, 1.15f * 1.15f, 1e-4);
    EXPECT_NE(drawn(), firstPicture);

    child<QCheckBox>("modelWireframe")->click();
    EXPECT_TRUE(options().wireframe);
    child<QCheckBox>("modelConnectors")->click();
    EXPECT_TRUE(options().connectors);
    child<QComboBox>("modelTeam")->setCurrentIndex(5);
    EXPECT_EQ(options().teamFrame, 5);
    auto* level = child<QComboBox>("modelLevel");
    EXPECT_EQ(level->count(), 2); // "All" and the truck's one level
    EXPECT_FALSE(level->isEnabled());

    child<QToolButton>("modelReset")->click();
    EXPECT_FLOAT_EQ(options().yaw, first.yaw);
    EXPECT_FLOAT_EQ(options().pitch, first.pitch);
    EXPECT_FLOAT_EQ(options().zoom, 1);
    EXPECT_FALSE(options().wireframe);
    EXPECT_FALSE(child<QCheckBox>("modelWireframe")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("modelConnectors")->isChecked());
    EXPECT_EQ(child<QComboBox>("modelTeam")->currentIndex(), 0);
    EXPECT_EQ(drawn(), firstPicture);
}

// Levels can be shown one at a time; without its page the model is grey and the note says why.
TEST_F(ModelViewTest, LevelsAndAMissingPage)
{
    PieModel twoLevels = truck;
    twoLevels.levels.push_back(truck.levels[0]);
    view.setModel(twoLevels, QImage(), QStringLiteral("no page"));
    EXPECT_TRUE(child<QLabel>("modelNote")->isVisible());
    EXPECT_EQ(child<QLabel>("modelNote")->text(), QStringLiteral("no page"));
    auto* level = child<QComboBox>("modelLevel");
    EXPECT_TRUE(level->isEnabled());
    EXPECT_EQ(level->count(), 3);
    level->setCurrentIndex(2);
    EXPECT_EQ(options().level, 1);
    EXPECT_EQ(
        view.summary(),
        QStringLiteral("PIE 3, 456 points, %1 polygons, 2 levels").arg(2 * truck.levels[0].polygons.size()));
}

// The team colour choice is offered where it changes the picture: a team colour mask (the chosen
// player's colour laid on the page where it says) or animated polygons, each with a page to show.
TEST_F(ModelViewTest, TeamColourOnlyWhereItChangesSomething)
{
    auto* team = child<QComboBox>("modelTeam");
    PieModel animated = truck;
    PiePolygon& first = animated.levels[0].polygons[0];
    first.flags |= PiePolygon::kAnimated;
    first.frames = 8;
    first.frameWidth = 0.125f;
    first.frameHeight = 0;
    QImage mask(page.size(), QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    const struct
    {
        const char* what;
        const PieModel& model;
        QImage texture;
        QImage teamMask;
        bool offered;
    } cases[] = {
        {"neither", truck, page, QImage(), false},
        {"a mask", truck, page, mask, true},
        {"animated", animated, page, QImage(), true},
        {"a mask but no page", truck, QImage(), mask, false},
        {"animated but no page", animated, QImage(), QImage(), false},
    };
    for (const auto& c : cases) {
        view.setModel(c.model, c.texture, QString(), c.teamMask);
        EXPECT_EQ(team->isEnabled(), c.offered) << c.what;
        EXPECT_EQ(team->toolTip().isEmpty(), c.offered) << c.what;
        EXPECT_EQ(team->currentIndex(), 0) << c.what;
    }

    view.setModel(truck, page, QString(), mask);
    const QImage green = drawn();
    team->setCurrentIndex(4);
    EXPECT_EQ(options().teamFrame, 4);
    const QImage red = drawn();
    ModelRenderOptions expected = options();
    EXPECT_EQ(red, renderModel(truck, withTeamColour(page, mask, playerColour(4)), expected));
    EXPECT_NE(red, green);
    child<QToolButton>("modelReset")->click();
    EXPECT_EQ(drawn(), green);
}

// A model whose polygons each fill the picture costs their areas summed: the canvas draws it on a
// worker within its budget, the window answers meanwhile, and the note says the picture is partial.
TEST_F(ModelViewTest, AModelTooCostlyToDrawWholeIsDrawnInPartOffTheWindowsThread)
{
    PieModel heavy;
    heavy.version = 3;
    PieLevel level;
    level.points = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
    PiePolygon polygon;
    polygon.indices = {0, 1, 2};
    level.polygons.assign(60000, polygon);
    heavy.levels.push_back(level);
    view.setModel(heavy, QImage(), QString());
    EXPECT_TRUE(canvas()->picture().isNull()) << "setModel does not draw on the window's thread";
    const QImage picture = drawn();
    EXPECT_EQ(picture.size(), canvas()->size());
    EXPECT_FALSE(canvas()->pictureComplete());
    EXPECT_TRUE(ModelCanvas::partialNote().startsWith(QStringLiteral("Drawn in part")));
    const QImage shown = canvas()->grab().toImage();
    EXPECT_NE(shown.convertToFormat(QImage::Format_RGB32), picture) << "the note is said over the picture";

    // A view asked for while a drawing runs replaces it; the last one asked for is the one shown.
    wheel(1);
    wheel(1);
    const QImage zoomed = drawn();
    ModelRenderOptions expected = options();
    RenderBudget budget;
    budget.pixels = kInteractiveRenderBudget;
    EXPECT_EQ(zoomed, renderModel(heavy, QImage(), expected, budget, nullptr));

    view.setModel(truck, page, QString());
    drawn();
    EXPECT_TRUE(canvas()->pictureComplete());
    EXPECT_EQ(canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32), canvas()->picture());
}

// The menu's saves need a model and the prompter their dialogs go through; copying, a model.
TEST_F(ModelViewTest, TheMenuItemsWaitForAModelAndAPrompter)
{
    const auto enabled = [this] {
        std::string states;
        for (const QAction* item : canvas()->actions())
            states += item->isEnabled() ? '1' : '0';
        return states;
    };
    EXPECT_EQ(enabled(), "000");
    view.setModel(truck, page, QString());
    // Copy waits for the picture too.
    QTRY_COMPARE(enabled(), std::string("100"));
    tallowmere::testing::ScriptedPrompter prompter;
    view.setPrompter(prompter);
    EXPECT_EQ(enabled(), "111");
    view.clear();
    EXPECT_EQ(enabled(), "000");
}

// Export as OBJ writes the page as the archive holds it, as `convert` does, whichever player's
// colour the view lays on it.
TEST_F(ModelViewTest, ExportWritesThePageWithoutThePlayersColour)
{
    QImage mask(page.size(), QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    tallowmere::testing::ScriptedPrompter prompter;
    tallowmere::testing::TempDir out;
    view.setPrompter(prompter);
    view.setModel(truck, page, QString(), mask);
    view.setOrigin("scavTruck.pie", 22, out.file("demo.wdg"));
    child<QComboBox>("modelTeam")->setCurrentIndex(4);
    QAction* exportObj = nullptr;
    for (QAction* item : canvas()->actions())
        if (item->objectName() == QLatin1String("modelExportObj"))
            exportObj = item;
    ASSERT_NE(exportObj, nullptr);
    prompter.answerSaveFile(QString::fromStdString(out.file("truck.obj")));
    exportObj->trigger();
    const QImage written(QString::fromStdString(out.file("truck.png")));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), page.convertToFormat(QImage::Format_ARGB32));
}
