/*
 * Lists the resource, documents and installation folders of the session's application, falling
 * back to the main context's application, and then the temporary folder.
 */
#include "core/application_folders.h"

#include "core/appl.h"
#include "core/zserver.h"
#include "core/zthread.h"

namespace zentra {

QStringList ApplicationFolders(const TZThread* session)
{
    QStringList folders;
    const TZServer* application = session ? session->Application : nullptr;
    if (!application) {
        TDAppl* appl = TDAppl::Instance();
        application = appl && appl->MainContext ? appl->MainContext->Application : nullptr;
    }
    if (application)
        folders << application->ResourceFolder << application->DocumentsFolder << application->InstalledFolder;
    if (TDAppl* appl = TDAppl::Instance())
        folders << appl->TempFolder;
    // Folders that aren't set drop out, so the list can be empty.
    folders.removeAll(QString());
    return folders;
}

}  // namespace zentra
