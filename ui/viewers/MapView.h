#pragma once

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;

namespace tallowmere {

class MapCanvas;
struct GameMap;
struct MapTilePage;
struct TilesetChoice;

// The viewer's "Map" form: the map's picture, seen from above, with its size and version beside it
// and the tile page its tiles were drawn from. The picture is drawn once, at up to kViewSide
// pixels across (kMostMapTileSide pixels a tile at most), and the canvas scales it: it grows with
// the window, zooms with the wheel and pans by dragging.
class MapView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kViewSide = 2048;

    explicit MapView(QWidget* parent = nullptr);

    void showMap(const GameMap& map, const MapTilePage& tiles);
    // Which tileset the map is drawn with and why ("urban, guessed from the map's terrain
    // types"); the user may pick another, which tilesetPicked() reports (1 arizona, 2 urban,
    // 3 rockies).
    void showTileset(const TilesetChoice& choice);
    void clear();

    const QImage& picture() const { return m_picture; }
    QString info() const;
    MapCanvas* canvas() const { return mapCanvas; }

signals:
    void tilesetPicked(int tileset);

private:
    QImage m_picture;
    MapCanvas* mapCanvas = nullptr;
    QLabel* mapInfo = nullptr;
    QLabel* mapTilesetWhy = nullptr;
    QComboBox* mapTileset = nullptr;
};

} // namespace tallowmere
