#include "tools/verbs/demo_appl_file.h"

namespace zentra::demo {

bool WriteDemoApplicationFile(const QString& resourceFolder)
{
    // The application-file writer is not part of this build yet.
    Q_UNUSED(resourceFolder);
    return false;
}

}  // namespace zentra::demo
