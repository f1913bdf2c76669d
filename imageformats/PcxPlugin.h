#pragma once

#include <QImageIOPlugin>

namespace tallowmere {

// Makes the PCX reader one of Qt's image readers (format "pcx"), for QImage and QImageReader
// alike, found by the data's first bytes. Linked in statically; registerImageFormats() announces
// it.
class PcxPlugin final : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "pcx.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

} // namespace tallowmere
