#include "erp/form_event_dispatch.h"

#include "core/config/erp_switches.h"
#include "core/context/gui_mode.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "erp/posting_engine.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "script/engine.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

constexpr int kGroupRequiredFields = 5001;

bool editsRecords(TTask mode)
{
    return mode == TTask::ptEdit || mode == TTask::ptAppend || mode == TTask::ptDelete;
}

// A function of the form's code asked whether the form may close: the exact answer "0"
// says no.
bool formFunctionRefuses(FormRuntime& forms, TDForm& form, const QString& expression)
{
    QString result;
    int typeCode = 0;
    forms.Engine().EvaluateExpression(form.Code(), expression, false, result, form.Session(),
                                      static_cast<TDForm*>(&form), typeCode);
    return result == u"0";
}

// The closing procedure an editing form's "_MREC" record names (its CLOSE1). The record is
// the one the main record's field of that table points to, read by its key.
bool closingProcedureRefuses(FormRuntime& forms, TDForm& form)
{
    TDataPanel* first = form.DataGroups().empty() ? nullptr : form.DataGroups().front();
    if (!first || !editsRecords(form.Mode()) || !form.Session())
        return false;
    const int index = first->TableIndexOf(QStringLiteral("_MREC"));
    const TSTable* head = first->TableAt(0);
    const TSTable* record = index > 0 ? first->TableAt(index) : nullptr;
    const TSField* pointer = index > 0 ? first->EntryField(index) : nullptr;
    if (!record || !head || head->name == u"_MREC" || !record->keyField || !pointer)
        return false;
    const QString procedure = QueryValue(
        form.Session(), QStringLiteral("SELECT [CLOSE1] FROM [_MREC] WHERE [%1] = :K").arg(record->keyField->name),
        {first->GetFieldText(pointer->name)});
    return !procedure.trimmed().isEmpty() && formFunctionRefuses(forms, form, u'=' + procedure + QStringLiteral("()"));
}

// One data group's required-field check (5001): while the group edits and the form edits
// or appends, the first required field of the whole form that shows nothing and can be
// typed into takes the focus, with the warning sound, and the close is refused.
bool groupRequiredFieldsFilled(TDForm& form, const TDataPanel& group)
{
    if (group.Task == TTask::ptBrowse || group.Task == TTask::ptBrowseEdit)
        return true;
    if (form.Mode() != TTask::ptEdit && form.Mode() != TTask::ptAppend)
        return true;
    for (TEdit1* field : form.DataFields()) {
        TDSource& source = field->Source();
        if (!source.Required || !source.GetShownText().isEmpty() || !field->IsEditorVisible())
            continue;
        field->FocusEditor();
        ++form.FieldUi().Beeps;
        // The user is told which field holds the save back, not only by the sound.
        field->SetRefusalReason(QStringLiteral("a value is needed to save"));
        return false;
    }
    return true;
}

// Every data group in form order, then each of its children (one level), asks 5001.
bool requiredFieldsFilled(TDForm& form)
{
    for (const TDataPanel* group : form.DataGroups()) {
        if (!groupRequiredFieldsFilled(form, *group))
            return false;
        for (const TDataPanel* child : group->Children())
            if (!groupRequiredFieldsFilled(form, *child))
                return false;
    }
    return true;
}

// A record whose "FM" is empty learns the form it was saved from; a record that refuses
// it is saved without.
void stampFormName(TDForm& form)
{
    try {
        TDataPanel* first = form.DataGroups().empty() ? nullptr : form.DataGroups().front();
        db::Dataset* record = first && first->TableAt(0) ? first->MainRows() : nullptr;
        db::Field* name = record && record->isActive() ? record->findField(QStringLiteral("FM")) : nullptr;
        if (!name || !name->asString().isEmpty())
            return;
        if (record->state() != db::Dataset::State::Edit && record->state() != db::Dataset::State::Insert)
            record->edit();
        name->setAsString(form.ResourceName());
        record->post();
    } catch (const std::exception&) {
    }
}

// The form's own checks before it saves on closing; false refuses.
bool formMayClose(FormRuntime& forms, TDForm& form)
{
    if (formFunctionRefuses(forms, form, QStringLiteral("=Form_BeforeClose()")))
        return false;
    // The text typed into the current field was taken by the close itself before it asked.
    if (closingProcedureRefuses(forms, form))
        return false;
    if (!requiredFieldsFilled(form))
        return false;
    stampFormName(form);
    return true;
}

// The posting engine's step of a form event, on the instance that hosts the application
// and posts (schema A wins when both are on).
bool postFormEvent(int code, TDForm& form, TZThread* session)
{
    if (code != form_event::CloseQuery || !session || !session->Application || !session->Application->HostedHere)
        return true;
    const ErpSwitches& switches = session->Application->State<ErpSwitches>();
    if (switches.UseVudovud)
        return erp::PostFormCloseQuery(erp::Schema::A, form, *session);
    if (switches.UseLocalERP)
        return erp::PostFormCloseQuery(erp::Schema::G, form, *session);
    return true;
}

}  // namespace

bool DispatchFormEvent(FormRuntime& forms, int code, TDForm& form)
{
    if (code == form_event::CloseQuery || code == form_event::ClosedSaved || code == kGroupRequiredFields) {
        const TDForm* top = forms.FindTopForm();
        if (top && top->Designing())
            return true;
    }
    if (code == form_event::CloseQuery && IsGuiMode() && !formMayClose(forms, form))
        return false;
    return postFormEvent(code, form, form.Session());
}

void RegisterFormEventDispatch(FormRuntime& forms)
{
    forms.TableEvent = [&forms](int code, TDForm& form) {
        try {
            return DispatchFormEvent(forms, code, form);
        } catch (const std::exception& error) {
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), ExceptionMessage(error));
            return false;
        }
    };
}

}  // namespace zentra
