/*
 * Lists the resource, documents and installation folders of the session's application, or of the
 * first installed one, and then the process's temporary folder.
 */
#include "core/config/application_folders.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

namespace zentra {

QStringList ApplicationFolders(const TZThread* session)
{
    QStringList folders;
    const ProcessContext* process = ProcessContext::Instance();
    const TZServer* application = session ? session->Application : nullptr;
    // Without a session: the first installed application, whose main session the program runs.
    if (!application && process && process->ServerCount() > 0)
        application = process->Server(0);
    if (application)
        folders << application->ResourceFolder << application->DocumentsFolder << application->InstalledFolder;
    if (process)
        folders << process->TempFolder;
    // Removes every empty entry, so callers get only folders that are set, or an empty list.
    folders.removeAll(QString());
    return folders;
}

}  // namespace zentra
