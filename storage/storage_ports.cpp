/*
 * Forwards storage's messages, errors and close requests to the callbacks in the process's
 * StoragePorts. The port is looked up on each call, and a missing port or unset callback makes
 * that step do nothing.
 */
#include "storage/storage_ports.h"

#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "platform/base/exception_message.h"

namespace zentra {

void ShowStorageUserMessage(const QString& key, const QStringList& args)
{
    if (const StoragePorts* ports = ProcessPort<StoragePorts>(); ports && ports->ShowUserMessage)
        ports->ShowUserMessage(key, args);
}

void ReportStorageError(const std::exception& error)
{
    const StoragePorts* ports = ProcessPort<StoragePorts>();
    if (!ports)
        return;
    // The two callbacks are tested separately, so an error is still logged when no message can be
    // shown.
    if (ports->ShowUserMessage)
        ports->ShowUserMessage(QStringLiteral("A_USERS_MESSAGE"), {ExceptionMessage(error)});
    if (ports->LogException)
        ports->LogException(error);
}

void CloseSchemaTablesOf(const TZThread* session)
{
    if (!session || !session->Application)
        return;
    if (const StoragePorts* ports = ProcessPort<StoragePorts>(); ports && ports->CloseSchemaTables)
        ports->CloseSchemaTables(*session->Application);
}

}  // namespace zentra
