#pragma once

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;

namespace tallowmere {

struct GameMap;
struct MapTilePage;
struct TilesetChoice;

// The viewer's "Map" form: the map's picture, seen from above, with its size and version beside it
// and the tile page its tiles were drawn from.
class MapView final : public QWidget
{
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);

    void showMap(const GameMap& map, const MapTilePage& tiles);
    // Which tileset the map is drawn with and why ("urban, guessed from the map's terrain
    // types"); the user may pick another, which tilesetPicked() reports (1 arizona, 2 urban,
    // 3 rockies).
    void showTileset(const TilesetChoice& choice);
    void clear();

    const QImage& picture() const { return m_picture; }
    QString info() const;

signals:
    void tilesetPicked(int tileset);

private:
    QImage m_picture;
    QScrollArea* mapArea = nullptr;
    QLabel* mapLabel = nullptr;
    QLabel* mapInfo = nullptr;
    QLabel* mapTilesetWhy = nullptr;
    QComboBox* mapTileset = nullptr;
};

} // namespace tallowmere
