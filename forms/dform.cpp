#include "forms/dform.h"

#include "core/config/appl_settings.h"
#include "core/config/translations.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/data_panel.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/form_host.h"
#include "forms/form_runtime.h"
#include "platform/base/cast_by_type.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "script/host.h"
#include "script/procedure.h"

#include <algorithm>
#include <typeinfo>

namespace zentra {

namespace {

// The form as the application's message hook reads it.
class FormHookView final : public HookFormPort {
public:
    explicit FormHookView(TDForm& form) : m_form(form) {}
    TCustomForm* FormWindow() override { return &m_form; }
    TDForm* RunForm() override { return &m_form; }
    QString ResourceName() const override { return m_form.ResourceName(); }
    int Mode() const override { return int(m_form.Mode()); }
    bool DesignMode() const override { return m_form.Designing(); }
    HookPanelPort* FirstGroupPanel() override { return m_form.FirstGroupPanel(); }
    HookFieldPort* CurrentField() override
    {
        const auto& current = m_form.FieldUi().CurrentFieldHook;
        return current ? current(m_form) : nullptr;
    }
    HookPanelPort* OpenSelectionList() override { return m_form.SelectionListPanel(); }
    bool HasDataList() const override { return false; }
    QString FirstGroupSourceName() const override
    {
        return m_form.DataGroups().empty() ? QString() : m_form.DataGroups().front()->Table;
    }
    void SetKeywordHelp(const QString& helpFile) override { m_form.Desc.HelpFile = helpFile; }
    void HandleKeyMessage(TAppMessage& message, bool& handled) override { m_form.HandleKeyMessage(message, handled); }

private:
    TDForm& m_form;
};

}  // namespace

const TClassInfo* TDForm::StaticClassInfo()
{
    static const TClassInfo* info = DefineClass<TDForm, TZForm>("TDForm", [](PropBuilder<TDForm>&) {});
    return info;
}

TDForm::TDForm(TComponent* owner, FormHost* runtime)
    : TZForm(owner), m_host(runtime), m_hookView(std::make_unique<FormHookView>(*this))
{
    SetVisible(false);
    if (m_host) {
        Desc.CommandLine = m_host->Ports.RunCommandText ? m_host->Ports.RunCommandText() : QString();
        LogTrace(QStringLiteral("COMPLINE=") + Desc.CommandLine);
        if (FormDock* dock = m_host->Dock())
            dock->DockForm(this, [](TObject* sender) {
                if (auto* form = dynamic_cast<TDForm*>(sender); form && form->Host())
                    if (FormDock* pagers = form->Host()->Dock())
                        pagers->TabbedFormShow(form);
            });
        if (!m_callerForm)
            m_callerForm = m_host->OpenedLast();
        if (m_callerForm)
            m_session = m_callerForm->Session();
    }
    SetPosition(poDefault);
    m_openedAt = QDateTime::currentDateTimeUtc();  // an instant: no look at the time zone per open
    OnClose = [this](TObject*, TCloseAction& action) { FormClose(action); };
    // FormDeactivate: the window was left (another window took the keyboard), so the
    // current form of scripts is the top form again, not the form left behind. Windows
    // built on the form (the agents' windows) keep their own current form.
    OnDeactivate = [this](TObject*) {
        if (typeid(*this) != typeid(TDForm) || !m_host)
            return;
        if (FormRuntime* runtime = m_host->Runtime())
            m_host->OpenedLast() = runtime->FindTopForm();
    };
}

TDForm::TDForm(FormHost* runtime, TZThread& pageSession)
    : TZForm(nullptr), m_host(runtime), m_hookView(std::make_unique<FormHookView>(*this)), m_pageSession(&pageSession)
{
    SetVisible(false);
    m_openedAt = QDateTime::currentDateTimeUtc();  // an instant: no look at the time zone per open
}

void TDForm::SetSelectionListPanel(TDPanel* panel)
{
    m_selectionListPanel = panel;
}

void TDForm::SetConfigAgent(std::unique_ptr<ScriptAgent> agent)
{
    m_configAgent = std::move(agent);
}

TDForm::~TDForm()
{
    // The pagers tidy up before the form's parts go; a page form never met them.
    if (m_host && !m_pageSession) {
        if (m_host->OpenedLast() == this)
            m_host->OpenedLast() = nullptr;
        // Undocking realigns the pages, and with them this form's lists, which read their
        // rows again: the form's own queries must still be there, so they are freed after.
        if (FormDock* dock = m_host->Dock())
            dock->UndockForm(this);
        if (m_host->FormFreed)
            m_host->FormFreed(*this);
    }
}

FormRuntime* TDForm::Runtime() const
{
    return m_host ? m_host->Runtime() : nullptr;
}

void TDForm::AddDataGroup(TDataPanel* group)
{
    m_dataGroups.push_back(group);
}

void TDForm::RemoveDataGroup(TDataPanel* group)
{
    const auto it = std::find(m_dataGroups.begin(), m_dataGroups.end(), group);
    if (it == m_dataGroups.end())
        return;
    for (auto behind = m_dataGroups.erase(it); behind != m_dataGroups.end(); ++behind)
        (*behind)->SetGroupIndex((*behind)->GroupIndex() - 1);
}

TDataPanel* TDForm::FindDataGroup(const QString& name) const
{
    for (TDataPanel* group : m_dataGroups) {
        if (group->Table == name)
            return group;
        if (m_task == TTask::ptBrowse)
            continue;
        for (TDataPanel* child : group->Children())
            if (child->Table == name)
                return child;
    }
    return nullptr;
}

TDPanel* TDForm::GroupPanel(int index) const
{
    if (index < 0 || index >= int(m_dataGroups.size()))
        return nullptr;
    return dynamic_cast<TDPanel*>(m_dataGroups[std::size_t(index)]->View());
}

TDataPanel* TDForm::Group(int index)
{
    return index >= 0 && index < int(m_dataGroups.size()) ? m_dataGroups[std::size_t(index)] : nullptr;
}

bool TDForm::HasUnsavedChanges() const
{
    const bool recordMode = m_task == TTask::ptEdit || m_task == TTask::ptAppend || m_task == TTask::ptBrowseEdit;
    if (!recordMode || !m_modified || m_dataGroups.empty() || m_dataGroups.front()->TableCount() == 0)
        return false;
    const QString table = m_dataGroups.front()->Table.toUpper();
    return !table.isEmpty() && table != u"PARAMV" && table != u"OV_PARAM";
}

bool TDForm::ConfirmClose()
{
    try {
        if (!HasUnsavedChanges())
            return true;
        const bool yes = UserAtScreen().Ask(QStringLiteral("DLG_ATTENTION"), QStringLiteral("QUESTION_TO_CLOSE_FORM"),
                                            {}, QStringLiteral("DLG_YES"), QStringLiteral("DLG_NO"));
        if (!yes)
            LogNotice(QStringLiteral("Form %1 stays open: its data is not saved").arg(m_resName));
        return yes;
    } catch (...) {
        LogCurrentError();
        return true;
    }
}

void TDForm::FormClose(TCloseAction& action)
{
    action = caFree;
    // A window closed while it is designed ends its design first, as a close of the
    // runtime does.
    if (m_designMode && m_host && m_host->Runtime() && m_host->Runtime()->EndDesign)
        m_host->Runtime()->EndDesign(*this);
    m_designMode = false;
    FireFormEvent(QStringLiteral("Form_Close"));
    // A parameter dialog closed without handing back its values stops the script that
    // waits for them.
    if (m_procedureParamsFlag == 1 && !m_procedureParamsSaved)
        StopParamProcedure();
    // A report's dialog closed so, while the report is still starting, ends the report too.
    if (m_reportParamsFlag == 1 && !m_reportParamsSaved)
        if (TDForm* report = m_callerForm.get(); report && report->m_opening)
            report->m_closeRequest = true;
    if (m_modal)
        return;
    try {
        m_formCode.reset();
        Desc.CodeLines.clear();
        Desc.OldStartLines.clear();
        Desc.OldEndLines.clear();
        Desc.HelpToUser.clear();
        Desc.HelpToDeveloper.clear();
    } catch (...) {
        LogCurrentError();
    }
}

namespace {
// Shows a panel's elements, and those of the plain panels nested in it (a chart's own panel).
void showElements(TDPanel& panel)
{
    for (int i = 0; i < panel.ControlCount(); ++i) {
        TControl* child = panel.Controls(i);
        // Scroll bars show only where the content needs them.
        if (CastByType<TBrowseBar>(child))
            continue;
        child->SetVisible(true);
        if (auto* nested = CastByType<TDPanel>(child); nested && !nested->Group)
            showElements(*nested);
    }
    panel.SetVisible(true);
}
}  // namespace

void TDForm::ShowAllGroups()
{
    for (TDataPanel* group : m_dataGroups) {
        std::vector<TDPanel*> panels;
        for (TDataPanel* child : group->Children())
            if (auto* p = dynamic_cast<TDPanel*>(child->View()))
                panels.push_back(p);
        if (auto* p = dynamic_cast<TDPanel*>(group->View()))
            panels.push_back(p);
        for (TDPanel* panel : panels)
            showElements(*panel);
    }
}

void TDForm::Docking()
{
    if (m_host && !m_callerForm)
        m_callerForm = m_host->OpenedLast();
}

TCustomForm* TDForm::DockCaller() const
{
    return m_callerForm.get();
}

bool TDForm::CloseFromPage()
{
    if (!m_host) {
        Close();
        return true;
    }
    return m_host->CloseForm(this, FormCloseRequest{});
}

// --- The form as its data groups' host ---

TZThread* TDForm::Session()
{
    return m_pageSession ? m_pageSession : m_session;
}

bool TDForm::NoUserInterface() const
{
    return m_pageSession || (m_host && m_host->NoUserInterface());
}

bool TDForm::Interactive() const
{
    return !m_pageSession && m_host && m_host->HasMainWindow();
}

bool TDForm::DataOpeningOff() const
{
    return m_host && m_host->Settings().SaveForm == 1;
}

void TDForm::SetCaptionAndTitle(const QString& caption, const QString& title)
{
    SetCaption(caption);
    Desc.FormTitle = title;
}

TDataPanel* TDForm::FindLinkedGroup(const TDataPanel& asking, const QString& table)
{
    if (!Interactive())
        return nullptr;
    for (TDataPanel* group : m_dataGroups)
        if (group != &asking && group->Table == table)
            return group;
    for (int i = 0; i < Screen()->FormCount(); ++i) {
        auto* other = dynamic_cast<TDForm*>(Screen()->Forms(i));
        if (!other || other == this)
            continue;
        for (TDataPanel* group : other->m_dataGroups)
            if (group->Table == table)
                return group;
    }
    return nullptr;
}

db::Dataset* TDForm::FormDataset(const QString& name)
{
    // Dataset components on forms come with the form's designable controls; until then a
    // form's datasets are the queries its code declared.
    return m_host && m_host->FormQueries ? m_host->FormQueries(*this, name) : nullptr;
}

QString TDForm::Translate(const QString& key)
{
    TZThread* session = Session();
    if (!session || !session->Translations)
        return key;
    return TranslateWith(session->Translations->Get().get(), key);
}

void TDForm::ShowUserMessage(const QString& key, const QStringList& arguments)
{
    LogNotice(QStringLiteral("%1: %2 %3").arg(m_resName, key, arguments.join(u' ')));
    UserAtScreen().ShowMessage(key, arguments.join(u' '));
}

}  // namespace zentra
