#include "tools/verbs/demo_appl_file.h"

#include "core/appl_settings.h"
#include "storage/appl_file.h"
#include "tools/verbs/demo_save_permission.h"

namespace zentra::demo {

void WriteDemoApplicationFile(const QString& resourceFolder)
{
    SavePermission permission;
    SaveApplicationFile(resourceFolder + QLatin1Char('/') + QLatin1String(kApplicationFileName), ApplSettings());
}

}  // namespace zentra::demo
