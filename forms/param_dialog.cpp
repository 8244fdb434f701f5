// A form as the input dialog of a script procedure's parameters: it shows the fields that
// stand for the procedure's variables, pre-filled, and hands what the user typed back to
// the variables when it closes, remembering it for the next time.

#include "core/zserver.h"
#include "core/zthread.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_runtime.h"
#include "platform/base/exception_message.h"
#include "platform/base/ini_file.h"
#include "platform/base/log_sink.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/std_controls.h"
#include "script/engine.h"
#include "script/procedure.h"

#include <algorithm>

namespace zentra {

namespace {

const QString kValuesSection = QStringLiteral("VALUES");
constexpr int kFirstParamTop = 50;

// The fields of the first group's panel, in control order.
std::vector<TEdit1*> DialogFields(const TDForm& form)
{
    if (TDPanel* panel = form.GroupPanel(0))
        return panel->Fields();
    return {};
}

void HideField(TEdit1& field)
{
    field.SetVisible(false);
    if (TWinControl* editor = field.Editor())
        editor->SetVisible(false);
    if (TLabel* prompt = field.PromptLabel())
        prompt->SetVisible(false);
}

// The frame of a script that is still running on this thread: a dialog that outlived the
// script that opened it has no variables to fill.
bool StillRunning(const TProcedure* procedure)
{
    const ScriptRunState& state = RunState();
    return procedure
           && (state.CurrentProcedure == procedure
               || std::find(state.CallStack.begin(), state.CallStack.end(), procedure) != state.CallStack.end());
}

}  // namespace

QString TDForm::ProcedureParamsFile() const
{
    if (!m_paramProcedure || !m_runtime)
        return {};
    const QString name = m_paramProcedure->name().trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return {};
    const TZThread* session = m_runtime->Session();
    if (!session || !session->Application || session->Application->ResourceFolder.isEmpty())
        return {};
    return ResolvePath(JoinPath(session->Application->ResourceFolder, name + QStringLiteral(".ini")));
}

void TDForm::ShowProcedureParams(TProcedure* procedure)
{
    if (!procedure)
        return;
    m_paramProcedure = procedure->VarCount() == 0 && procedure->owner() ? procedure->owner() : procedure;
    const std::vector<TEdit1*> fields = DialogFields(*this);
    for (TEdit1* field : fields)
        HideField(*field);
    const QString iniFile = ProcedureParamsFile();
    int y = kFirstParamTop;
    for (int index = 0; index < m_paramProcedure->VarCount(); ++index) {
        const QString variable = m_paramProcedure->vars()[std::size_t(index)]->Name;
        for (TEdit1* field : fields) {
            if (field->Source().VariableName.isEmpty()
                || field->Source().VariableName.compare(variable, Qt::CaseInsensitive) != 0)
                continue;
            field->SetTop(y);
            field->SetPrompt(field->LCaption);  // the prompt follows the field
            QString text;
            int type = 0;
            m_paramProcedure->GetVarByIndex(index, text, type, 0);
            if (text.isEmpty() && !iniFile.isEmpty())
                text = ReadIniValue(iniFile, kValuesSection, field->Source().VariableName);
            field->Source().SetShownText(text);
            field->Source().SetFieldText(text);
            field->TabNumber = index;
            if (TWinControl* editor = field->Editor()) {
                editor->SetVisible(true);
                editor->BringToFront();
            }
            if (TLabel* prompt = field->PromptLabel())
                prompt->SetVisible(true);
            field->SetEditorText(text);
            // Neighbouring fields share their border line.
            y += field->Height() - 1;
        }
    }
}

void TDForm::ShowReportParams()
{
    LogNotice(QStringLiteral("%1 was opened as the parameter dialog of a report; report pages, which it fills, are "
                             "not part of this system yet, so it opens as a plain form")
                  .arg(m_resName));
}

void TDForm::StopParamProcedure()
{
    if (StillRunning(m_paramProcedure))
        m_paramProcedure->StopProcedure();
}

void TDForm::SaveProcedureParams()
{
    if (!m_paramProcedure)
        return;
    if (!StillRunning(m_paramProcedure) && !(m_paramProcedure->owner() && StillRunning(m_paramProcedure->owner()))) {
        LogTrace(QStringLiteral("The script that asked for the parameters of %1 has ended").arg(m_resName));
        m_paramProcedure = nullptr;
        return;
    }
    const QString iniFile = ProcedureParamsFile();
    m_procedureParamsSaved = true;
    for (TEdit1* field : DialogFields(*this)) {
        const QString name = field->Source().VariableName;
        if (name.isEmpty())
            continue;
        const QString text = field->EditorText();
        for (int index = 0; index < m_paramProcedure->VarCount(); ++index) {
            if (m_paramProcedure->vars()[std::size_t(index)]->Name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            m_paramProcedure->SetVar(m_paramProcedure->vars()[std::size_t(index)]->Name, text, 1, 0);
            if (iniFile.isEmpty())
                continue;
            try {
                WriteIniValue(iniFile, kValuesSection, name, text);
            } catch (const std::exception& e) {
                // The script still gets its values; only the next dialog's defaults are lost.
                LogTrace(QStringLiteral("The parameters of %1 were not remembered: %2")
                             .arg(m_paramProcedure->name(), ExceptionMessage(e)));
            }
        }
    }
}

}  // namespace zentra
