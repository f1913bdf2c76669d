/*
 * Tells Qt when the PCX reader applies and hands it a new handler for the device.
 */
#include "imageformats/PcxPlugin.h"

#include "imageformats/PcxHandler.h"

namespace tallowmere {

QImageIOPlugin::Capabilities PcxPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    // An explicit "pcx" is accepted without reading; another named format is declined, and an
    // unnamed one is decided by peeking at the header.
    if (format == "pcx")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen() || !device->isReadable())
        return {};
    return PcxHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler* PcxPlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new PcxHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("pcx") : format);
    return handler;
}

} // namespace tallowmere
