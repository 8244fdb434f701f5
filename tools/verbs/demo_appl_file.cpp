#include "tools/verbs/demo_appl_file.h"

#include "core/config/appl_settings.h"
#include "storage/resources/appl_file.h"
#include "tools/verbs/demo_save_permission.h"

namespace zentra::demo {

void WriteDemoApplicationFile(const QString& resourceFolder)
{
    SavePermission permission;
    ApplSettings settings;
    // A report's group footer closes its group where the group ends, not at the foot of
    // every page the group runs over: the demo's country totals print once per country.
    settings.PageBreak = 1;
    SaveApplicationFile(resourceFolder + QLatin1Char('/') + QLatin1String(kApplicationFileName), settings);
}

}  // namespace zentra::demo
