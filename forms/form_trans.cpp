// The script built-ins over a form's business document (FormTransDocument, with the
// form's records): CopyTrans and PasteTrans between forms, the event number of the top
// form (GetEventAutoNum; EventAutoNum is its older name) and AutoNum, which gives the
// calling field's own text when it has one.

#include "forms/form_trans.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/form_records.h"
#include "forms/form_runtime.h"
#include "platform/format/number_text.h"
#include "platform/ui/application.h"
#include "script/call_session.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/query/auto_num.h"
#include "storage/resources/offline_copy.h"

#include <limits>

namespace zentra {

namespace {

TDForm& TopFormOrRaise(FormRuntime& runtime)
{
    TDForm* form = runtime.FindTopForm();
    if (!form || form->DataGroups().empty() || !form->DataGroups().front()->MainTable())
        throw EScriptError(QStringLiteral("No form with a table is open"));
    return *form;
}

// The data-entry field an expression is evaluated for: the call's control when it is a
// live field of an open form (a pointer that names none is never followed).
TEdit1* CallingField(const void* control)
{
    if (!control)
        return nullptr;
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* form = dynamic_cast<TDForm*>(Screen()->Forms(i)))
            for (TEdit1* field : form->DataFields())
                if (static_cast<const void*>(field) == control)
                    return field;
    return nullptr;
}

QString EventNumberOfTopForm(FormRuntime& runtime, TZThread& session)
{
    TDForm* form = runtime.FindTopForm();
    TDataPanel* group = form ? form->FindDataGroup(QStringLiteral("OV_EVENT")) : nullptr;
    TZTable* events = group ? group->MainTable() : nullptr;
    if (!events)
        return {};
    return EventAutoNum(*events, form->Mode() == TTask::ptAppend, &session);
}

}  // namespace

void RegisterFormTransBuiltins(FormRuntime& runtime)
{
    using namespace builtin_kinds;
    ScriptEngine& engine = runtime.Engine();
    engine.commands().add(QStringLiteral("CopyTrans"), Takes().Optional({Handle}), [&runtime](CommandCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        CopyTrans(FormTransDocument(form), CallSession(call));
    });
    engine.commands().add(QStringLiteral("PasteTrans"), Takes().Optional({Handle}), [&runtime](CommandCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        TTransDocument document = FormTransDocument(form);
        PasteTrans(document, CallSession(call));
        // The fields show the pasted rows.
        for (TDataPanel* group : form.DataGroups())
            group->ResetFields(1);
    });
    const auto eventNumber = [&runtime](FunctionCall& call) {
        call.result = EventNumberOfTopForm(runtime, CallSession(call));
    };
    engine.functions().add(QStringLiteral("GetEventAutoNum"), Takes().Returns(Text), eventNumber);
    engine.functions().add(QStringLiteral("EventAutoNum"), Takes().Returns(Text), eventNumber);
    // AutoNum(table, field, increment): a field that already shows a number keeps it;
    // otherwise the next number of the column. This replaces the library's AutoNum, which
    // knows no fields; the increment must fit in 32 bits as there.
    engine.functions().add(
        QStringLiteral("AutoNum"), Takes(Text, Text).Optional({Whole}).Returns(Whole), [](FunctionCall& call) {
            if (const TEdit1* field = CallingField(call.control); field && !field->ShownValue().isEmpty()) {
                call.result = field->ShownValue();
                return;
            }
            const qint64 increment = StrToInt64Safe(call.args.at(2), 0);
            if (increment < std::numeric_limits<qint32>::min() || increment > std::numeric_limits<qint32>::max())
                throw ERangeError();
            call.result = AutoNum(call.args.at(0), call.args.at(1), increment, &CallSession(call));
        });
}

}  // namespace zentra
