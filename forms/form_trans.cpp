// The script built-ins over a form's business document (FormTransDocument, with the
// form's records): CopyTrans and PasteTrans between forms, and EventAutoNum.

#include "forms/form_trans.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/form_records.h"
#include "forms/form_runtime.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/auto_num.h"
#include "storage/offline_copy.h"

namespace zentra {

namespace {

TDForm& TopFormOrRaise(FormRuntime& runtime)
{
    TDForm* form = runtime.FindTopForm();
    if (!form || form->DataGroups.empty() || !form->DataGroups.front()->MainTable())
        throw EScriptError(QStringLiteral("No form with a table is open"));
    return *form;
}

}  // namespace

void RegisterFormTransBuiltins(FormRuntime& runtime)
{
    ScriptEngine& engine = runtime.Engine();
    engine.commands().add(QStringLiteral("CopyTrans"), [&runtime](CommandCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        CopyTrans(FormTransDocument(form), *(call.session ? call.session : runtime.Session()));
    });
    engine.commands().add(QStringLiteral("PasteTrans"), [&runtime](CommandCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        TTransDocument document = FormTransDocument(form);
        PasteTrans(document, *(call.session ? call.session : runtime.Session()));
        // The fields show the pasted rows.
        for (TDataPanel* group : form.DataGroups)
            group->ResetFields(1);
    });
    engine.functions().add(QStringLiteral("EventAutoNum"), [&runtime](FunctionCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        call.result = EventAutoNum(*form.DataGroups.front()->MainTable(), form.Task == TTask::ptAppend,
                                   call.session ? call.session : runtime.Session());
    });
}

}  // namespace zentra
