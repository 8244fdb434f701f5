// A form's business document as the storage layer copies it between forms (CopyTrans,
// PasteTrans) and numbers it (EventAutoNum): the main tables of the form's first data
// group and of its editable grids, with the columns a paste must leave alone.

#include "forms/form_trans.h"

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "storage/auto_num.h"
#include "storage/offline_copy.h"

namespace zentra {

namespace {

// A column shown in a disabled field of the group is not the paste's to write.
TTransTable TransTable(TDForm& form, TDataPanel& group)
{
    TTransTable table;
    table.table = group.MainTable();
    TDataPanel* owner = &group;
    table.isProtected = [&form, owner](const QString& column) {
        for (TEdit1* field : form.DataFields())
            if (field->Source().Group == owner && field->TabNumber == -1
                && field->Source().FieldName.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    return table;
}

TDForm& TopFormOrRaise(FormRuntime& runtime)
{
    TDForm* form = runtime.FindTopForm();
    if (!form || form->DataGroups.empty() || !form->DataGroups.front()->MainTable())
        throw EScriptError(QStringLiteral("No form with a table is open"));
    return *form;
}

}  // namespace

TTransDocument FormTransDocument(TDForm& form)
{
    TTransDocument document;
    if (form.DataGroups.empty())
        return document;
    TDataPanel& first = *form.DataGroups.front();
    document.master = TransTable(form, first);
    for (TDataPanel* group : form.DataGroups)
        for (TDataPanel* child : group->Children())
            if (child->Task == TTask::ptBrowseEdit && child->MainTable())
                document.children.push_back(TransTable(form, *child));
    document.mode = int(form.Task);
    document.editedKey = first.LinkValue;
    return document;
}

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
        for (TDataPanel* group : form.DataGroups)
            group->ShowData(true, false);
    });
    engine.functions().add(QStringLiteral("EventAutoNum"), [&runtime](FunctionCall& call) {
        TDForm& form = TopFormOrRaise(runtime);
        call.result = EventAutoNum(*form.DataGroups.front()->MainTable(), form.Task == TTask::ptAppend,
                                   call.session ? call.session : runtime.Session());
    });
}

}  // namespace zentra
