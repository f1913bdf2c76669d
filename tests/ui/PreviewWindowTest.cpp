// The entry viewer, opened from the file list of the window.

#include "ui/viewers/PreviewWindow.h"
#include "archive/ArchiveLoader.h"
#include "tests/support/HugeTextArchive.h"
#include "tests/support/MapArchive.h"
#include "tests/support/MapWriter.h"
#include "tests/support/PcxWriter.h"
#include "tests/ui/support/MainFormFixture.h"
#include "tests/ui/support/NamedArchive.h"
#include "ui/viewers/HexView.h"
#include "ui/viewers/MapCanvas.h"
#include "ui/viewers/MapView.h"
#include "ui/viewers/StatsTableView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cstring>

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

class Preview : public MainFormFixture
{
protected:
    void SetUp() override
    {
        form->LoadArchive(demoPath());
        ASSERT_NE(form->archive(), nullptr);
    }

    QTreeWidgetItem* line(const char* key) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list()->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toString() == QLatin1String(key))
                return item;
        }
        ADD_FAILURE() << "no line " << key;
        return nullptr;
    }

    void doubleClick(QTreeWidgetItem* item) const
    {
        const QRect rect = list()->visualItemRect(item);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void pressEnter(QTreeWidgetItem* item) const
    {
        list()->setCurrentItem(item);
        QTest::keyClick(list(), Qt::Key_Return);
    }

    PreviewWindow* viewer() const { return form->findChild<PreviewWindow*>(QStringLiteral("PreviewWindow")); }
    QString title(const char* key) const { return line(key)->text(0) + QStringLiteral(" - Preview"); }

    QStringList offeredForms() const
    {
        QStringList forms;
        auto* box = viewer()->findChild<QComboBox*>(QStringLiteral("formBox"));
        for (int i = 0; i < box->count(); ++i)
            forms << box->itemText(i);
        return forms;
    }

    QWidget* page() const
    {
        return viewer()->findChild<QStackedWidget*>(QStringLiteral("pages"))->currentWidget();
    }
};

} // namespace

TEST_F(Preview, DoubleClickOrEnterOpensTheViewerInTheFormTheDataAllows)
{
    struct Case
    {
        const char* key;
        bool byEnter;
        ContentKind form;
        const char* page;
        const char* offered;
    };
    const char* const textAndHex = "Text Hex";
    const Case cases[] = {
        {"item0", false, ContentKind::Text, "textView", textAndHex},         // text model
        {"item1", true, ContentKind::Table, "tableView", "Table Text Hex"},  // stats
        {"item4", false, ContentKind::Image, "imageView", "Image Hex"},      // PCX texture
        {"item3", true, ContentKind::Hex, "hexView", "Hex"},                 // sound
        {"item10", false, ContentKind::Hex, "hexView", "Hex"},               // map data
        {"item24", true, ContentKind::Map, "mapView", "Map Hex"},            // a real map
        {"item22", true, ContentKind::Model, "modelView", "Model Text Hex"}, // the game's truck
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.byEnter)
            pressEnter(line(c.key));
        else
            doubleClick(line(c.key));
        ASSERT_NE(viewer(), nullptr);
        EXPECT_TRUE(viewer()->isVisible());
        EXPECT_TRUE(viewer()->isWindow());
        EXPECT_EQ(viewer()->parentWidget(), form.get());
        EXPECT_EQ(viewer()->windowTitle(), title(c.key));
        // Stats are read on a worker thread: the Table form comes when they have been.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->form() == c.form; }, 10000));
        EXPECT_EQ(viewer()->form(), c.form);
        EXPECT_EQ(page()->objectName(), QLatin1String(c.page));
        EXPECT_EQ(offeredForms().join(QLatin1Char(' ')), QLatin1String(c.offered));
        // Reused: one viewer for every entry.
        EXPECT_EQ(form->findChildren<PreviewWindow*>().size(), 1);
    }
    // Neither a double click nor Enter starts a label edit, and nothing asked anything.
    EXPECT_TRUE(list()->findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(Preview, TheFormsShowTheData)
{
    pressEnter(line("item1"));
    auto* box = viewer()->findChild<QComboBox*>(QStringLiteral("formBox"));
    box->setCurrentIndex(box->findText(QStringLiteral("Text")));
    auto* text = viewer()->findChild<QPlainTextEdit*>(QStringLiteral("textView"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("{\"MG1Mk1\": {\"damage\": 10, \"longRange\": 896}}\n"));
    EXPECT_TRUE(text->isReadOnly());

    // The user's choice of form holds for the next entries that allow it.
    box->setCurrentIndex(box->findText(QStringLiteral("Hex")));
    EXPECT_EQ(viewer()->form(), ContentKind::Hex);
    auto* hex = viewer()->findChild<HexView*>(QStringLiteral("hexView"));
    ASSERT_FALSE(hex->visibleLines().isEmpty());
    EXPECT_EQ(
        hex->visibleLines().first(),
        QStringLiteral("00000000  7B 22 4D 47 31 4D 6B 31  22 3A 20 7B 22 64 61 6D  {\"MG1Mk1\": {\"dam"));
    EXPECT_EQ(hex->lineCount(), 3u); // 45 bytes
    pressEnter(line("item0"));
    EXPECT_EQ(viewer()->form(), ContentKind::Hex);

    pressEnter(line("item4"));
    EXPECT_EQ(viewer()->form(), ContentKind::Hex);
    box->setCurrentIndex(box->findText(QStringLiteral("Image")));
    auto* picture = viewer()->findChild<QLabel*>(QStringLiteral("imageLabel"));
    const QImage shown = picture->pixmap().toImage();
    // The 64 by 64 texture, enlarged four times.
    EXPECT_EQ(shown.size(), QSize(256, 256));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(255, 0), QColor(40, 160, 60));
    const QString note = viewer()->findChild<QLabel*>(QStringLiteral("note"))->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("64 × 64 pixels, PCX"))) << note.toStdString();
}

TEST_F(Preview, AMapShowsItsTerrainWithItsSizeAndVersion)
{
    pressEnter(line("item24"));
    ASSERT_EQ(viewer()->form(), ContentKind::Map);
    auto* map = viewer()->findChild<MapView*>(QStringLiteral("mapView"));
    // The demo's real map: 64 by 64 tiles at 16 pixels a tile, its tiles from the urban page.
    EXPECT_EQ(map->picture().size(), QSize(1024, 1024));
    for (const char* said : {"64 × 64 tiles", "Version 10", "8 gateways", "Tiles from tertilesc2hw."})
        EXPECT_TRUE(map->info().contains(QString::fromUtf8(said)))
            << said << " in " << map->info().toStdString();
    int coloured = 0;
    for (int y = 0; y < 1024; y += 8)
        for (int x = 0; x < 1024; x += 8)
            coloured += qRed(map->picture().pixel(x, y)) != qBlue(map->picture().pixel(x, y)) ? 1 : 0;
    EXPECT_GT(coloured, 128 * 128 / 2) << "the tiles are drawn, not grey heights";
    // Shown whole, fitted to the canvas.
    const MapCanvas* shown = map->canvas();
    EXPECT_TRUE(shown->fitted());
    EXPECT_DOUBLE_EQ(shown->scale(), std::min(shown->width(), shown->height()) / 1024.0);

    // Without a tile page in the archive, the heights alone, in grey.
    ArchiveWriter writer;
    writer.wdg5(1, "map").list(0x1u).entry(
        0x2u, MapWriter(3, 2).heights([](std::uint32_t x, std::uint32_t y) { return 40 * (x + y); }).build());
    form->LoadArchive(write("heights.wdg", writer.build()));
    ASSERT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("Game.map"));
    pressEnter(list()->topLevelItem(0));
    ASSERT_EQ(viewer()->form(), ContentKind::Map);
    EXPECT_EQ(map->picture().size(), QSize(3 * 16, 2 * 16));
    const QRgb corner = map->picture().pixel(47, 31);
    EXPECT_TRUE(qRed(corner) == qGreen(corner) && qGreen(corner) == qBlue(corner));
    EXPECT_TRUE(map->info().contains(QStringLiteral("heights only"))) << map->info().toStdString();
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(Preview, AStatsTableSortsByColumnAndFollowsLinksToEntries)
{
    pressEnter(line("item26")); // body.json
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer()->form() == ContentKind::Table; }, 10000));
    auto* table = viewer()->findChild<QTableWidget*>(QStringLiteral("statsTable"));
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers.join(QLatin1Char(' ')),
              QStringLiteral("Key designable hitpoints model name size weight"));
    auto column = [&](int index) {
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << table->item(row, index)->text();
        return cells.join(QLatin1Char(' '));
    };
    EXPECT_EQ(column(0), QStringLiteral("Body11ABT Body1REC Body5REC"));

    // A click on a header sorts by it, numbers as numbers; a second click turns the order round.
    QHeaderView* header = table->horizontalHeader();
    const QPoint hitpoints(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hitpoints);
    EXPECT_EQ(column(2), QStringLiteral("65 130 200"));
    EXPECT_EQ(column(0), QStringLiteral("Body1REC Body5REC Body11ABT"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hitpoints);
    EXPECT_EQ(column(2), QStringLiteral("200 130 65"));

    // "icevan.pie" is an entry of the archive, "bodyhvy.pie" is not.
    EXPECT_EQ(column(3), QStringLiteral("bodyhvy.pie icevan.pie icevan.pie"));
    EXPECT_EQ(StatsTableView::linkedRow(table->item(0, 3)), -1);
    EXPECT_EQ(StatsTableView::linkedRow(table->item(1, 3)), 0);
    EXPECT_TRUE(table->item(1, 3)->font().underline());
    EXPECT_FALSE(table->item(0, 3)->font().underline());
    const QRect cell = table->visualItemRect(table->item(1, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The list's current line moves to the model, and the viewer follows it.
    EXPECT_EQ(list()->currentItem(), line("item0"));
    EXPECT_EQ(viewer()->row(), 0);
    EXPECT_EQ(viewer()->windowTitle(), title("item0"));

    // The older comma-separated stats; a line of prose with a comma is no table.
    const NamedArchive named = namedArchive({
        {"body.txt", "SBODY", "stats", "Body1REC,Viper,65\nBody5REC,Cobra,130\n"},
        {"brief.txt", "SMSG", "messages", "Commander, the base is ready.\n"},
    });
    write("Files.txt", named.catalogue);
    form->InitForm(true);
    form->LoadArchive(write("named.wdg", named.archive));
    pressEnter(list()->topLevelItem(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer()->form() == ContentKind::Table; }, 10000));
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(column(1), QStringLiteral("Viper Cobra"));
    pressEnter(list()->topLevelItem(1));
    EXPECT_EQ(viewer()->form(), ContentKind::Text);
    EXPECT_EQ(offeredForms().join(QLatin1Char(' ')), QStringLiteral("Text Hex"));
}

TEST_F(Preview, TheViewerFollowsTheCurrentLineAndSteps)
{
    doubleClick(line("item0"));
    list()->setCurrentItem(line("item1"));
    EXPECT_EQ(viewer()->windowTitle(), title("item1"));
    EXPECT_EQ(viewer()->row(), 1);

    auto* next = viewer()->findChild<QToolButton*>(QStringLiteral("nextEntry"));
    auto* previous = viewer()->findChild<QToolButton*>(QStringLiteral("previousEntry"));
    next->click();
    EXPECT_EQ(list()->currentItem(), line("item2"));
    EXPECT_EQ(viewer()->windowTitle(), title("item2"));
    previous->click();
    previous->click();
    EXPECT_EQ(viewer()->row(), 0);
    EXPECT_FALSE(previous->isEnabled()); // the first line
    EXPECT_TRUE(next->isEnabled());

    // A refill leaves no current line; the viewer keeps its entry and steps on from its line.
    action("viewDuplicate")->trigger();
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_EQ(viewer()->row(), 0);
    next->click();
    EXPECT_EQ(viewer()->row(), 1);

    // A hidden viewer follows nothing.
    viewer()->close();
    list()->setCurrentItem(line("item5"));
    EXPECT_EQ(viewer()->row(), -1);
    EXPECT_FALSE(viewer()->isVisible());
}

TEST_F(Preview, ClosingTheArchiveClosesTheViewer)
{
    struct Case
    {
        const char* how;
        std::function<void(MainForm&)> close;
    };
    const Case cases[] = {
        {"close command",
         [](MainForm& window) { window.findChild<QAction*>(QStringLiteral("fileClose"))->trigger(); }},
        {"another archive", [this](MainForm& window) { window.LoadArchive(demoPath()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!form->archive())
            form->LoadArchive(demoPath());
        pressEnter(line("item1"));
        ASSERT_TRUE(viewer()->isVisible());
        c.close(*form);
        EXPECT_FALSE(viewer()->isVisible());
        EXPECT_EQ(viewer()->row(), -1); // the archive's data is let go
    }
}

TEST_F(Preview, EntriesWithoutDataShowAMessage)
{
    action("viewPassthru")->trigger();
    pressEnter(line("item9"));
    EXPECT_TRUE(viewer()->showsMessage());
    EXPECT_EQ(viewer()->message(),
              QStringLiteral("This is a pass-through entry: it has no data in this archive."));
    EXPECT_FALSE(viewer()->findChild<QComboBox*>(QStringLiteral("formBox"))->isEnabled());
    EXPECT_EQ(viewer()->windowTitle(), title("item9"));

    // The last entry's data reaches one byte past the end of a cut archive.
    std::string bytes = demoArchive();
    bytes.resize(bytes.size() - 1);
    form->LoadArchive(write("cut.wdg", bytes));
    ASSERT_NE(form->archive(), nullptr);
    pressEnter(line("item29"));
    EXPECT_TRUE(viewer()->showsMessage());
    EXPECT_EQ(viewer()->message(),
              QStringLiteral(
                  "This entry's data lies beyond the end of the archive file, so there is nothing to show."));
    // The entry before it is whole.
    pressEnter(line("item25"));
    EXPECT_FALSE(viewer()->showsMessage());
}

TEST_F(Preview, WithNoLineThePreviewCommandBeeps)
{
    list()->setCurrentItem(nullptr);
    form->previewCurrentEntry();
    EXPECT_EQ(prompter.beeps(), 1);
    EXPECT_EQ(viewer(), nullptr);
}

TEST(PreviewLarge, AHugeEntryIsReadInPieces)
{
    constexpr std::uint32_t kSize = 0xC0000000u; // 3 GiB of text
    const auto source = hugeTextArchive(kSize);
    Catalogues catalogues;
    LoadOutcome loaded = loadArchive(source, "big.wdg", catalogues, {});
    ASSERT_EQ(loaded.status, LoadStatus::Loaded) << loaded.error;
    const std::uint64_t afterLoad = source->bytesRead();

    QWidget owner;
    PreviewWindow viewer(&owner);
    viewer.showEntry(*loaded.archive, 0);
    viewer.show();
    EXPECT_EQ(viewer.form(), ContentKind::Text);
    EXPECT_EQ(viewer.forms().image, false);
    const auto* note = viewer.findChild<QLabel*>(QStringLiteral("note"));
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Only the first 4 MiB of")))
        << note->text().toStdString();
    const auto* text = viewer.findChild<QPlainTextEdit*>(QStringLiteral("textView"));
    // The first screen is there at once, read alone; the rest follows from the event loop.
    EXPECT_LE(source->bytesRead() - afterLoad, 1024u * 1024);
    EXPECT_LT(text->toPlainText().size(), 1024 * 1024);
    EXPECT_TRUE(text->toPlainText().startsWith(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk\nabc")));
    EXPECT_TRUE(viewer.filling());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.filling(), 30000);
    const QString whole = text->toPlainText();
    EXPECT_EQ(whole.size(), 4 * 1024 * 1024);
    // Pieces join without a seam: every line is the same 63 letters.
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(3).left(63);
    const QStringList lines = whole.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 4 * 1024 * 1024 / 64 + 1);
    EXPECT_EQ(lines.count(letters), lines.size() - 1);

    viewer.showForm(ContentKind::Hex);
    auto* hex = viewer.findChild<HexView*>(QStringLiteral("hexView"));
    EXPECT_EQ(hex->lineCount(), kSize / 16u);
    hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum());
    const QStringList hexLines = hex->visibleLines();
    ASSERT_FALSE(hexLines.isEmpty());
    EXPECT_TRUE(hexLines.last().startsWith(QStringLiteral("BFFFFFF0  "))) << hexLines.last().toStdString();
    QApplication::processEvents();
    // The sample, the first 4 MiB for the text and a few screenfuls of lines: never the whole.
    EXPECT_LT(source->bytesRead() - afterLoad, 5u * 1024 * 1024);
}

// A refill that hides the entry shown (a quick filter, Duplicate entries switched off) moves the
// viewer to the nearest line still listed, which becomes the list's current line; with no line
// left it says so and offers no step.
TEST_F(Preview, AHiddenEntryIsFollowedByTheNearestListedLine)
{
    auto next = [this] { return viewer()->findChild<QToolButton*>(QStringLiteral("nextEntry")); };
    auto previous = [this] { return viewer()->findChild<QToolButton*>(QStringLiteral("previousEntry")); };
    auto* filter = child<QLineEdit>("txtFilter");

    pressEnter(line("item2")); // names.txt, between weapons.json and lrgexpl.ogg
    filter->setText(QStringLiteral("weapons"));
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(viewer()->row(), 1);
    EXPECT_EQ(list()->currentItem(), line("item1"));
    EXPECT_FALSE(previous()->isEnabled());
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_TRUE(list()->selectedItems().isEmpty()) << "following changes no selection";

    filter->setText(QStringLiteral("no such name"));
    EXPECT_TRUE(viewer()->showsMessage());
    EXPECT_EQ(viewer()->message(), QStringLiteral("The entry shown here is no longer listed."));
    EXPECT_EQ(viewer()->row(), -1);
    EXPECT_FALSE(previous()->isEnabled());
    EXPECT_FALSE(next()->isEnabled());
    filter->clear();

    // The second weapons.json, listed only with duplicates, near the end of the list.
    action("viewDuplicate")->trigger();
    QTreeWidgetItem* second = list()->topLevelItem(18);
    ASSERT_EQ(second->text(0), QStringLiteral("weapons.json"));
    const int hiddenLine = list()->indexOfTopLevelItem(second);
    pressEnter(second);
    const int hiddenEntry = viewer()->row();
    action("viewDuplicate")->trigger();
    QTreeWidgetItem* followed = list()->currentItem();
    ASSERT_NE(followed, nullptr);
    EXPECT_NE(viewer()->row(), hiddenEntry);
    EXPECT_EQ(followed->data(0, Qt::UserRole).toString(), QStringLiteral("item%1").arg(viewer()->row()));
    EXPECT_GE(list()->indexOfTopLevelItem(followed), hiddenLine - 2) << "near where it stood";
    // Down goes on from there, not from the top.
    const int at = list()->indexOfTopLevelItem(followed);
    QTest::keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(list()->indexOfTopLevelItem(list()->currentItem()), at - 1);
    EXPECT_TRUE(prompter.prompts().empty());
}

// Each Alt+Down is one step, however quickly they come.
TEST_F(Preview, QuickStepKeysAreEachOneStep)
{
    pressEnter(line("item0"));
    viewer()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer()));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(viewer(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(viewer()->row(), 5);
    EXPECT_EQ(list()->currentItem(), line("item5"));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(viewer(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(viewer()->row(), 1);
}

TEST_F(Preview, AMapIsDrawnWithTheTilesetChosenForItAndTheUserMayPickAnother)
{
    // Two tile pages of one colour each, 8 tiles a row, 10 rows of 4-pixel tiles.
    auto page = [](QRgb colour) {
        QImage image(32, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png.toStdString();
    };
    // A map whose terrain types are arizona's: the guess is arizona.
    form->LoadArchive(
        write("tilesets.wdg", mapArchive({playableMap(2, "")}, {{"tertilesc1hw", page(qRgb(200, 0, 0))},
                                                                {"tertilesc3hw", page(qRgb(0, 0, 200))}})));
    QTreeWidgetItem* map = nullptr;
    for (int i = 0; i < list()->topLevelItemCount(); ++i)
        if (list()->topLevelItem(i)->text(0) == QStringLiteral("Game.map"))
            map = list()->topLevelItem(i);
    ASSERT_NE(map, nullptr);
    pressEnter(map);
    ASSERT_EQ(viewer()->form(), ContentKind::Map);
    auto* view = viewer()->findChild<MapView*>(QStringLiteral("mapView"));
    auto* why = view->findChild<QLabel*>(QStringLiteral("mapTilesetWhy"));
    auto* pick = view->findChild<QComboBox*>(QStringLiteral("mapTileset"));
    EXPECT_EQ(why->text(), QStringLiteral("Tileset: arizona, guessed from the map's terrain types."));
    EXPECT_EQ(pick->currentText(), QStringLiteral("arizona"));
    EXPECT_GT(qRed(view->picture().pixel(5, 5)), qBlue(view->picture().pixel(5, 5)));

    // Picking rockies draws its page and says it was chosen.
    pick->setCurrentIndex(pick->findText(QStringLiteral("rockies")));
    emit pick->activated(pick->currentIndex());
    EXPECT_EQ(why->text(), QStringLiteral("Tileset: rockies, chosen."));
    EXPECT_GT(qBlue(view->picture().pixel(5, 5)), qRed(view->picture().pixel(5, 5)));
    // Urban: the archive has no page of it, so the heights alone, in grey.
    pick->setCurrentIndex(pick->findText(QStringLiteral("urban")));
    emit pick->activated(pick->currentIndex());
    const QRgb grey = view->picture().pixel(5, 5);
    EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    EXPECT_TRUE(prompter.prompts().empty());
}
