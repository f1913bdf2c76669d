#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace tallowmere {

class MapCanvas;
struct GameMap;
struct MapTilePage;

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
    void clear();

    const QImage& picture() const { return m_picture; }
    QString info() const;
    MapCanvas* canvas() const { return mapCanvas; }

private:
    QImage m_picture;
    MapCanvas* mapCanvas = nullptr;
    QLabel* mapInfo = nullptr;
};

} // namespace tallowmere
