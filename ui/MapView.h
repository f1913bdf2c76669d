#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace tallowmere {

struct GameMap;
struct MapTilePage;

// The viewer's "Map" form: the map's picture, seen from above, with its size and version beside it
// and the tile page its tiles were drawn from.
class MapView final : public QWidget
{
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr);

    void showMap(const GameMap& map, const MapTilePage& tiles);
    void clear();

    const QImage& picture() const { return m_picture; }
    QString info() const;

private:
    QImage m_picture;
    QScrollArea* mapArea = nullptr;
    QLabel* mapLabel = nullptr;
    QLabel* mapInfo = nullptr;
};

} // namespace tallowmere
