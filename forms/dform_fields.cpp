// The data-entry fields of a run-time form, as its data groups and the embedded SQL find them.

#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_source.h"
#include "forms/form_step_agent.h"
#include "platform/base/cast_by_type.h"
#include "platform/ui/std_controls.h"
#include "storage/schema/schema_model.h"

namespace zentra {

namespace {

// Fields and their owners are all windowed controls: the menus, items and labels a form owns
// too are passed over with one look at their class.
void collectFields(TComponent& owner, std::vector<TEdit1*>& fields)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        auto* control = CastByType<TWinControl>(owner.Components(i));
        if (!control)
            continue;
        if (auto* field = CastByType<TEdit1>(control))
            fields.push_back(field);
        else
            collectFields(*control, fields);
    }
}

}  // namespace

std::vector<TEdit1*> TDForm::DataFields()
{
    std::vector<TEdit1*> fields;
    collectFields(*this, fields);
    return fields;
}

void TDForm::SetDesignMode(bool on)
{
    m_designMode = on;
    if (!on && m_currentEdit)
        m_enteredText = m_currentEdit->EditorText();
}

void TDForm::TrackFieldEditing()
{
    for (TEdit1* field : DataFields()) {
        TWinControl* editor = field->Editor();
        if (!editor)
            continue;
        editor->OnEnter = [this, field](TObject*) {
            m_currentEdit = field;
            m_enteredText = field->EditorText();
        };
        editor->OnExit = [this, field](TObject*) {
            // In design the editors show their fields' names, and nothing typed is the record's.
            // A looked-up value changes through its selection list, not by typing.
            if (m_designMode || field->EditorText() == m_enteredText || field->Source().LookupKind != 0)
                return;
            field->Source().AcceptEdit();
            m_modified = true;
        };
    }
    AttachFieldInteraction(*this);  // side buttons, lists, change routines, computed fields
}

TEdit1* TDForm::FindFieldEdit(const QString& name)
{
    for (TEdit1* field : DataFields()) {
        const TDSource& source = field->Source();
        if (source.FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

ScriptAgent* TDForm::Agent() const
{
    return m_stepAgent.get();
}

void TDForm::SetAgent(ScriptAgent* step)
{
    m_stepAgent = step ? std::make_unique<TFormStepAgent>(*step) : nullptr;
}

QString TDForm::AgentValue(const QString& name)
{
    QString value;
    if (m_stepAgent)
        m_stepAgent->GetVar(name, value, 0);
    return value;
}

TFormMeasures TDForm::Measures() const
{
    constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;
    const TFieldUiState& ui = FieldUi();
    const double days = m_openedAt.isValid() ? m_openedAt.msecsTo(QDateTime::currentDateTime()) / kMsecsPerDay : 0;
    return {days, ui.TypedKeys, ui.Backspaces, ui.OtherKeys};
}

bool TDForm::OpenerFieldValue(const QString& name, bool ownFormFirst, QString& value)
{
    if (ownFormFirst)
        if (TEdit1* field = FindFieldEdit(name)) {
            value = field->Source().GetFieldText();
            return true;
        }
    if (TDForm* caller = m_callerForm.get())
        if (TEdit1* field = caller->FindFieldEdit(name)) {
            value = field->Source().GetFieldText();
            return true;
        }
    return false;
}

}  // namespace zentra
