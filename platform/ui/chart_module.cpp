/*
 * Loads the charts plugin through LoadModule and hands it out as a ChartModule.
 */
#include "platform/ui/chart_module.h"

#include "platform/base/plugin_module.h"

namespace zentra {

ChartModule& Charts()
{
    return *static_cast<ChartModule*>(
        LoadModule(QStringLiteral("charts"), QStringLiteral("charts"), ChartModule::kVersion));
}

}  // namespace zentra
