// A form as the input dialog of a script procedure's or a report's parameters: it shows the
// fields that stand for them, pre-filled, and hands what the user typed back to the
// variables when it closes, remembering it for the next time.

#include "core/context/zserver.h"
#include "core/context/zthread.h"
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
#include <optional>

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

// Whether the field stands for the parameter of that name (its variable name).
bool StandsFor(const TEdit1& field, const QString& name)
{
    const QString& variable = field.Source().VariableName;
    return !variable.isEmpty() && variable.compare(name, Qt::CaseInsensitive) == 0;
}

// Shows a field of the dialog at `y` with its prompt and the text it starts with.
void ShowParamField(TEdit1& field, int y, const QString& prompt, const QString& text, int index)
{
    field.SetTop(y);
    field.SetPrompt(prompt);  // the prompt follows the field
    field.Source().SetShownText(text);
    field.Source().SetFieldText(text);
    field.TabNumber = index;
    if (TWinControl* editor = field.Editor()) {
        editor->SetVisible(true);
        editor->BringToFront();
    }
    if (TLabel* label = field.PromptLabel())
        label->SetVisible(true);
    field.SetEditorText(text);
}

// The parameters of the report form that opened a dialog, and where the dialog keeps the
// values last entered; none when that form holds no report.
struct ReportDialogTarget {
    TDForm* report = nullptr;
    std::vector<ReportParameter> parameters;
    QString iniFile;
};

std::optional<ReportDialogTarget> ReportTargetOf(TDForm* report, FormRuntime* runtime)
{
    if (!report || !runtime || !runtime->ReportParameters)
        return std::nullopt;
    std::optional<std::vector<ReportParameter>> parameters = runtime->ReportParameters(*report);
    if (!parameters)
        return std::nullopt;
    ReportDialogTarget target{report, std::move(*parameters), {}};
    const TZThread* session = report->Session();
    const QString name = report->ResourceName();
    if (session && session->Application && !session->Application->ResourceFolder.isEmpty() && !name.isEmpty()
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral("..")))
        target.iniFile = ResolvePath(JoinPath(session->Application->ResourceFolder, name + QStringLiteral(".ini")));
    return target;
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
    if (!m_paramProcedure || !m_host)
        return {};
    const QString name = m_paramProcedure->name().trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return {};
    const TZThread* session = m_pageSession ? m_pageSession : m_session;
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
            if (!StandsFor(*field, variable))
                continue;
            QString text;
            int type = 0;
            m_paramProcedure->GetVarByIndex(index, text, type, 0);
            if (text.isEmpty() && !iniFile.isEmpty())
                text = ReadIniValue(iniFile, kValuesSection, field->Source().VariableName);
            ShowParamField(*field, y, field->LCaption, text, index);
            // Neighbouring fields share their border line.
            y += field->Height() - 1;
        }
    }
}

void TDForm::ShowReportParams()
{
    const std::optional<ReportDialogTarget> target = ReportTargetOf(m_callerForm.get(), Runtime());
    if (!target) {
        LogNotice(QStringLiteral("%1 was opened as the parameter dialog of a report, but the form that opened it "
                                 "holds no report, so it opens as a plain form")
                      .arg(m_resName));
        return;
    }
    const std::vector<TEdit1*> fields = DialogFields(*this);
    for (TEdit1* field : fields)
        HideField(*field);
    int y = kFirstParamTop;
    for (std::size_t index = 0; index < target->parameters.size(); ++index) {
        const ReportParameter& parameter = target->parameters[index];
        for (TEdit1* field : fields) {
            if (!StandsFor(*field, parameter.Field))
                continue;
            const QString text = target->iniFile.isEmpty()
                                     ? QString()
                                     : ReadIniValue(target->iniFile, kValuesSection, field->Source().VariableName);
            ShowParamField(*field, y, parameter.Caption.isEmpty() ? field->LCaption : parameter.Caption, text,
                           int(index));
            y += field->Height();
        }
    }
}

void TDForm::SaveReportParams()
{
    const std::optional<ReportDialogTarget> target = ReportTargetOf(m_callerForm.get(), Runtime());
    if (!target)
        return;
    m_reportParamsSaved = true;
    TProcedure* code = target->report->Code();
    for (TEdit1* field : DialogFields(*this)) {
        const QString name = field->Source().VariableName;
        if (name.isEmpty())
            continue;
        const QString text = field->EditorText();
        for (const ReportParameter& parameter : target->parameters) {
            if (parameter.Field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (code && !parameter.Variable.isEmpty())
                code->SetVar(parameter.Variable, text, 1, 0);
            if (target->iniFile.isEmpty())
                continue;
            try {
                WriteIniValue(target->iniFile, kValuesSection, name, text);
            } catch (const std::exception& e) {
                // The report still gets its values; only the next dialog's defaults are lost.
                LogTrace(QStringLiteral("The parameters of %1 were not remembered: %2")
                             .arg(target->report->ResourceName(), ExceptionMessage(e)));
            }
        }
    }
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
