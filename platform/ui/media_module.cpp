/*
 * Hands out the media module, giving LoadModule the interface version this code is compiled
 * against.
 */
#include "platform/ui/media_module.h"

#include "platform/base/plugin_module.h"

namespace zentra {

MediaModule& Media()
{
    return *static_cast<MediaModule*>(
        LoadModule(QStringLiteral("media"), QStringLiteral("sound, video and cameras"), MediaModule::kVersion));
}

}  // namespace zentra
