/*
 * Sends one table event through up to three stages in a fixed order: platform record triggers, the
 * posting engine of one schema, the table's script. A stage that raises stops those after it, so a
 * refused posting never reaches the script.
 */
#include "erp/table_event_dispatch.h"

#include "builtins/data/table_event_scripts.h"
#include "core/config/erp_switches.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/ov_record_triggers.h"
#include "erp/posting_engine.h"
#include "storage/schema/schema_model.h"

namespace zentra {

bool DispatchTableEvent(ScriptEngine& engine, int code, TSTable* table, TZThread* session)
{
    if (!table || !session)
        return true;
    // The platform tables' own rules hold on every instance; what they return counts only
    // where nothing else runs.
    bool result = true;
    if (table->name.startsWith(QLatin1String("OV_")))
        result = erp::RunOvRecordTriggers(code, *table, *session);
    // Without a hosted application the triggers' answer is the final one; past this point it is
    // dropped and the script's answer is returned.
    if (!session->Application || !session->Application->HostedHere)
        return result;
    const ErpSwitches& switches = session->Application->State<ErpSwitches>();
    if (switches.UseVudovud)
        erp::PostTableEvent(erp::Schema::A, code, *table, *session, engine);
    else if (switches.UseLocalERP)
        erp::PostTableEvent(erp::Schema::G, code, *table, *session, engine);
    return RunTableEventScriptOrRefuse(engine, code, table, session);
}

void RegisterTableEventDispatch(TZServer& application, ScriptEngine& engine)
{
    // The handler holds the engine by reference and does not keep it alive.
    application.State<TableEvents>().Bind([&engine](int code, TSTable* table, TZThread* session) {
        return DispatchTableEvent(engine, code, table, session);
    });
}

void UnregisterTableEventDispatch(TZServer& application)
{
    // Removes the handler, and with it the reference to the engine.
    application.State<TableEvents>().Bind(nullptr);
}

}  // namespace zentra
