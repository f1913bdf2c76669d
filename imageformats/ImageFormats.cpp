#include "imageformats/ImageFormats.h"

#include <QtPlugin>

// Made by moc for the statically linked PcxPlugin.
extern const QStaticPlugin qt_static_plugin_PcxPlugin();

namespace tallowmere {

void registerImageFormats()
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_PcxPlugin());
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace tallowmere
