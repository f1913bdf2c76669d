#pragma once

#include "archive/ContentKind.h"
#include "formats/GameMap.h"
#include "formats/StatsTable.h"
#include "formats/Tileset.h"
#include "render/MapTilePage.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QThread;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tallowmere {

class ByteSource;
class EntryIndex;
class HexView;
class MapView;
class StatsTableView;
class ModelView;
class Prompter;
struct LoadedArchive;

// The viewer of one entry's data, as text, as a picture or as bytes, whichever the data allows.
// A modeless window of its owner, reused for every entry the user looks at: Previous and Next
// (Alt+Up, Alt+Down) ask the owner for the line above or below.
//
// Entries up to kWholeLimit bytes are read whole; larger ones are read in pieces: the first
// kContentSampleSize bytes decide the kind, the text form shows the first kWholeLimit bytes, and
// the hex form reads the lines in view. The text form shows its first kFirstScreen bytes at once
// and adds the rest piece by piece from the event loop, so the window answers while it fills.
class PreviewWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::uint64_t kWholeLimit = 4 * 1024 * 1024;
    static constexpr std::uint64_t kFirstScreen = 64 * 1024;
    static constexpr std::uint64_t kFillPiece = 256 * 1024;

    explicit PreviewWindow(QWidget* owner);
    ~PreviewWindow() override;

    // The dialogs and messages of the views' menus (the model's saves).
    void setPrompter(Prompter& prompter);

    // Shows row `row` of `archive`. The window keeps the archive's data source until it is
    // closed or shows another entry.
    void showEntry(const LoadedArchive& archive, int row);
    void setStepsEnabled(bool previous, bool next);
    // Lets go of the entry and shows `text` in its place, with no step to take.
    void showNoEntry(const QString& text);
    // Whether the text form is still being filled.
    bool filling() const;

    int row() const { return m_row; }
    const ContentForms& forms() const { return m_forms; }
    ContentKind form() const { return m_form; }
    // Whether the window shows a message in place of data.
    bool showsMessage() const;
    QString message() const;

    // Shows the data in this form, when the entry allows it.
    void showForm(ContentKind kind);

signals:
    void stepRequested(int delta);
    // The user followed a link of the table to the entry in row `row`.
    void entryRequested(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void release();
    void showMessage(const QString& text);
    void fillFormBox();
    void formBox_Changed(int index);
    void showText();
    void fillText();
    void stopFilling();
    void showImage();
    void showHex();
    // The game's own formats: what the entry's data reads as, and its views.
    void readGameFormats(const LoadedArchive& archive);
    void showMap();
    void mapTileset_Picked(int tileset);
    // Stats are read on a worker thread; the Table form joins the others when they have been.
    void startTableRead(const LoadedArchive& archive);
    void tableRead();
    void cancelTableRead();
    void showTable();
    void showModel();
    QByteArray readData(std::uint64_t offset, std::uint64_t length) const;

    int m_row = -1;
    std::shared_ptr<const ByteSource> m_source;
    std::uint64_t m_offset = 0;
    std::uint64_t m_size = 0;
    QByteArray m_data; // the whole entry when it is at most kWholeLimit bytes
    QImage m_image;
    QByteArray m_imageFormat;
    ContentForms m_forms;
    ContentKind m_form = ContentKind::Hex;
    // The form the user chose last; kept for the next entries that allow it.
    bool m_formChosen = false;
    ContentKind m_chosenForm = ContentKind::Hex;
    bool m_filling = false;
    // The text form's filling: the next byte to add, where it stops, and the bytes held back from
    // the last piece (a CR that may start a CR LF, NULs that may be trailing padding).
    std::uint64_t m_textNext = 0;
    std::uint64_t m_textEnd = 0;
    QByteArray m_textCarry;
    QTimer* m_fillTimer = nullptr;
    GameMap m_map;
    MapTilePage m_tilePage;
    TilesetChoice m_tileset;
    // The archive the map came from, for the page of another tileset the user picks; the viewer
    // closes with its archive.
    const LoadedArchive* m_mapArchive = nullptr;
    StatsTable m_table;
    std::shared_ptr<const EntryIndex> m_index; // the archive's entries by name, for the table's links
    struct TableJob;
    std::shared_ptr<TableJob> m_tableJob;
    QThread* m_tableThread = nullptr;

    QComboBox* formBox = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QToolButton* previousEntry = nullptr;
    QToolButton* nextEntry = nullptr;
    QStackedWidget* pages = nullptr;
    QPlainTextEdit* textView = nullptr;
    QScrollArea* imageView = nullptr;
    QLabel* imageLabel = nullptr;
    HexView* hexView = nullptr;
    MapView* mapView = nullptr;
    StatsTableView* tableView = nullptr;
    ModelView* modelView = nullptr;
    QLabel* messageLabel = nullptr;
    QLabel* note = nullptr;
};

} // namespace tallowmere
