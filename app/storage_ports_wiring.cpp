/*
 * Connects storage and the ERP helpers to the application object, so those layers call upward only
 * through slots filled here. Most slots are lambdas that read the application object when they are
 * called, so it must outlive them. Table events are bound and unbound per installed application
 * under the pool lock.
 */
#include "app/storage_ports_wiring.h"

#include "app/user_message_delivery.h"

#include "application/appl.h"
#include "builtins/system/user_messages.h"
#include "core/context/session_pool.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/erp_ports.h"
#include "erp/table_event_dispatch.h"
#include "storage/query/zquery_services.h"
#include "storage/storage_ports.h"

namespace zentra {

void RegisterSessionServices(TDAppl& appl, TSessionPool* pool)
{
    appl.Services.SelectRows = [](TZThread& context, const QStringList& sql) { return SelectRows(context, sql); };
    appl.Services.GetAppParam = [](TZThread& context, const QString& name) {
        return GetAppParam(context.Application, name);
    };
    // Without a pool the slot keeps whatever it held before; with one, the captured pointer must
    // stay valid as long as the slot can be called.
    if (pool)
        appl.Services.ReleaseSessionContext = [pool](TZThread& context) { pool->ReleaseSessionContext(&context); };
}

void RegisterStoragePorts(TDAppl& appl)
{
    StoragePorts& storage = appl.State<StoragePorts>();
    // Translated for the main session and shown to its user, as every user message is.
    storage.ShowUserMessage = [&appl](const QString& key, const QStringList& args) {
        ShowUserMessage(key, args, MainUserMessageDelivery(appl));
    };
    storage.LogException = [&appl](const std::exception& error) { appl.LogException(error); };
    storage.CloseSchemaTables = [&appl](TZServer& application) {
        // Tested at each call, so the service may be registered after this wiring; until then the
        // request does nothing.
        if (appl.Services.CloseSchemaTables)
            appl.Services.CloseSchemaTables(application);
    };
    appl.State<ErpPorts>().ActiveCompanyKey = [&appl] { return appl.Login.CompanyKey; };
}

void BindTableEvents(TDAppl& appl, ScriptEngine& engine)
{
    // AddServer appends under this same lock, so the list cannot grow while the loop walks it by
    // index.
    std::lock_guard lock(appl.PoolLock);
    for (int i = 0; i < appl.ServerCount(); ++i)
        RegisterTableEventDispatch(*appl.Server(i), engine);
}

void UnbindTableEvents(TDAppl& appl)
{
    std::lock_guard lock(appl.PoolLock);
    for (int i = 0; i < appl.ServerCount(); ++i)
        UnregisterTableEventDispatch(*appl.Server(i));
}

}  // namespace zentra
