#pragma once
// TDForm: the window of every application form at run time. It is built from a form file
// and its overlays (form_file.h), holds the form's data groups (TDataPanel) with their
// panels (TDPanel) and the form's compiled code, fires the code's procedures as form
// events (form_code.cpp), and is opened and closed by the form services (form_runtime.h)
// in their fixed order of steps. It is the host its data groups work through.

#include "core/form_dock.h"
#include "forms/data_group_host.h"
#include "forms/field_ui_state.h"
#include "forms/form_description.h"
#include "forms/form_task.h"
#include "forms/hook_ports.h"
#include "forms/zcontrols.h"
#include "script/lexer.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace zentra {

class FormHost;
class FormRuntime;
class ScriptAgent;
class TDPanel;
class TPageControl;
class TProcedure;
class TToolPanel;
class TToolPanelTab;

class TDForm : public TZForm, public TDockedForm, public TDataGroupHost {
    ZENTRA_CLASS
public:
    // Creates the form hidden and docks it as the runtime's pagers say (a form made with
    // no runtime stays a window of its own and runs no services). It works in the session
    // of its caller, the form opened last, until it is given its own (SetSession).
    TDForm(TComponent* owner, FormHost* runtime);
    explicit TDForm(TComponent* owner) : TDForm(owner, nullptr) {}
    // A form built for a web page on one of the daemon's threads: it has no screen
    // (NoUserInterface), is never docked nor made the form opened last, and answers the
    // page's session. Its events do not fire while it loads: the page runs the start
    // events itself (RunPageStartEvents).
    TDForm(FormHost* runtime, TZThread& pageSession);
    ~TDForm() override;
    bool IsPageForm() const { return m_pageSession != nullptr; }

    FormRuntime* Runtime() const;
    // What the form asks of the runtime that opened it; none for a form without one.
    FormHost* Host() const { return m_host; }
    // The session the form's data, code and events work in: the one its opener gave.
    void SetSession(TZThread* session) { m_session = session; }

    // --- Data groups ---
    void AddDataGroup(TDataPanel* group);
    // A top-level group leaves the form's groups (the designer deletes it): the groups
    // behind it move up one place, their index with them. The caller destroys it.
    void RemoveDataGroup(TDataPanel* group);
    // The group named so (its "Table", exact); in modes other than ptBrowse the child
    // groups are searched too, each after its parent.
    TDataPanel* FindDataGroup(const QString& name) const;
    TDPanel* GroupPanel(int index) const;
    // The first field bound to a field of that name (letter case ignored).
    TEdit1* FindFieldEdit(const QString& name);

    // --- Code and events (form_code.cpp) ---
    // Compiles the code lines (converting the layout of files of version 2 and older)
    // and hands the open arguments to the code as "_PARAM" and "__params".
    void CompileFormCode(int fileVersion);
    // Runs the form's procedure of that name with `count` arguments; the procedure that
    // ran, or null (no such procedure, no user interface, a failure inside).
    TProcedure* FireFormEvent(const QString& name, int count, const Arguments& arguments);
    bool HasFormEvent(const QString& name) const;
    // A page form's start: "Panels_Start", then "Form_Start" with the form's reference,
    // on the page's session. A failing event (a script that reaches for a screen the page
    // does not have, say) is logged and the page goes on with what the form holds.
    void RunPageStartEvents();

    // --- State steps ---
    void MarkStarted() { m_started = true; }
    // Whether the form holds its record's lock (a form in ptEdit asks for it as it starts).
    bool HoldsRecordLock() const { return m_holdsRecordLock; }
    // Another user holds the record: the form gives up its lock and refuses to save.
    void LoseRecordLock()
    {
        m_holdsRecordLock = false;
        m_started = false;
    }
    void BeforeCloseHook() {}
    // Whether a form closed without saving may close: asks when edited data would be lost.
    bool ConfirmClose();
    // The close handler: fires "Form_Close" and frees the code of a form that is not modal.
    void FormClose(TCloseAction& action);
    // Makes every group's panel and its elements visible.
    void ShowAllGroups();
    // Follows the user from field to field: the field entered is the current field, and a
    // field left with a changed text posts it into its record and marks the form modified.
    void TrackFieldEditing();

    // --- Keys, focus and the tab pager (tab_pager.cpp, panel_keys.cpp) ---
    // A form of several data groups shows each group's panel on a page of its own; the
    // open service passes false, the designer true after adding a group (the pager then
    // takes the first panel's size). Pages are added, never removed.
    void BuildTabs(bool fitToFirstPanel);
    // The pager's page changed: the page's group becomes the current panel and, in the
    // record modes, its events fire.
    void TabChanged();
    // Selects the page (and runs TabChanged); false for a form without that page.
    bool SelectPage(int index);
    // The form's own share of a key: PageUp and PageDown switch pages.
    void HandleKeyMessage(TAppMessage& message, bool& handled);
    // Makes `field` the current field and focuses its editor; false when it cannot take
    // the focus (its editor hidden or disabled).
    bool FocusField(TEdit1& field);
    // Focuses the field with the lowest tab number on `panel` that can take it.
    void FocusFirstField(TDPanel& panel, bool& handled);
    TPageControl* TabPager() const { return m_tabPager; }

    // --- Open options (open_options.cpp) ---
    // Makes the controls visible as the mode wants, applies and empties the runtime's
    // queue of open options, and adds the tool panels. "ShowAll" runs it again.
    void ApplyOpenOptions();
    // Fields named in the form's data collection become editable and lime green.
    void ApplyDataCollect();

    // --- Tool panels (tool_panel.cpp) ---
    // Adds a slide-out panel to the tab at `position` (0 left, 1 right, 2 top, any
    // other value bottom), making the tab when it is the first.
    TToolPanel* AddToolPanel(int position, const QString& caption, int imageIndex);
    // The panels of a record form, in their fixed order, as its mode and record allow.
    void AddRecordToolPanels();
    // A "Documents" panel holding the frame of the record's documents (also the built-in
    // "CheckForAttachments", which adds one more each time).
    TToolPanel* AddDocumentsPanel();
    // A panel slid out: "Form_OnToolPanel", then the browse of the record's data it
    // stands for.
    void ToolPanelSlideOut(TToolPanel& panel);
    // The command text a slide-out of that panel runs; empty when it runs none.
    QString ToolPanelCommand(const TToolPanel& panel);

    // --- Parameter dialogs (param_dialog.cpp) ---
    // A form opened with "CF=1" asks for the variables of the procedure that opened it:
    // only the fields bound to its variables show, stacked from the top, holding the
    // variables' values or else the values last entered (kept in "<procedure>.ini",
    // section "VALUES", in the resource folder). A procedure without variables is asked
    // for its library's.
    void ShowProcedureParams(TProcedure* procedure);
    // The close goes ahead: the fields' texts go into the variables and the INI file.
    void SaveProcedureParams();
    // The dialog closed without handing back its values: the waiting script stops.
    void StopParamProcedure();
    // The INI file of the parameter procedure; empty without one.
    QString ProcedureParamsFile() const;
    // A form opened with "RF=1" asks for the parameters of the report form that opened it:
    // only the fields standing for them show, stacked from the top, with the captions the
    // report gives them and the values last entered (kept in "<report form>.ini", section
    // "VALUES", in the resource folder). Opened from a form without a report, it opens as a
    // plain form and the log says why.
    void ShowReportParams();
    // The close goes ahead: the fields' texts go into the report form's variables and the
    // INI file.
    void SaveReportParams();

    // The form as the application's message hook sees it.
    HookFormPort* HookView() const { return m_hookView.get(); }
    TDPanel* FirstGroupPanel() const { return GroupPanel(0); }

    // --- TDockedForm ---
    void Docking() override;
    TCustomForm* DockCaller() const override;
    QString DockResourceName() const override { return m_resName; }
    bool CloseFromPage() override;
    bool HasUnsavedChanges() const override;

    // --- TDataGroupHost ---
    TZThread* Session() override;
    TComponent* FormComponent() override { return this; }
    bool NoUserInterface() const override;
    bool Interactive() const override;
    bool DataOpeningOff() const override;
    QString ResourceName() const override { return m_resName; }
    TTask Mode() const override { return m_task; }
    void SetMode(TTask mode) override { m_task = mode; }
    bool Designing() const override { return m_designMode; }
    // Set by the designer while the form is designed.
    // Leaving design, the field the focus stands in counts its text from now: what it showed
    // in design (the field's name) was never the user's typing.
    void SetDesignMode(bool on);
    bool NoUiBrowse() const override { return m_noUiBrowse; }
    void SetNoUiBrowse(bool on) override { m_noUiBrowse = on; }
    QString Title() const override { return Desc.FormTitle; }
    void SetCaptionAndTitle(const QString& caption, const QString& title) override;
    QStringList OpenArguments() const override { return m_openArgs; }
    int GroupCount() const override { return int(m_dataGroups.size()); }
    TDataPanel* Group(int index) override;
    TDataPanel* FindLinkedGroup(const TDataPanel& asking, const QString& table) override;
    db::Dataset* FormDataset(const QString& name) override;
    std::vector<TEdit1*> DataFields() override;
    TEdit1* CurrentField() override { return m_currentEdit; }
    TEdit1* CurrentEdit() const { return m_currentEdit; }
    bool OpenerFieldValue(const QString& name, bool ownFormFirst, QString& value) override;
    QString AgentValue(const QString& name) override;
    // The agent of the step the form serves, as the form copied it when it opened from the
    // step's procedure (form_step_agent.h); none for most forms.
    ScriptAgent* Agent() const override;
    void SetAgent(ScriptAgent* step);
    TFormMeasures Measures() const override;
    void FireFormEvent(const QString& name) override { FireFormEvent(name, 0, Arguments{}); }
    QString Translate(const QString& key) override;
    void ShowUserMessage(const QString& key, const QStringList& arguments) override;

    // --- What the form file says of the form ---
    TFormDescription Desc;

    // --- Run state (the open and close services step it, form_runtime.h) ---
    bool IsModified() const { return m_modified; }
    // A field, a list or a lookup changed the form's data (false once it is saved).
    void SetModified(bool modified) { m_modified = modified; }
    bool IsOpened() const { return m_opened; }
    // A form opened outside the open service (a browse window) counts as opened.
    void MarkOpened() { m_opened = true; }
    // The form was opened as a modal dialog (the open request said so).
    bool OpenedModal() const { return m_modal; }
    bool IsSaved() const { return m_saved; }
    bool IsPostDisabled() const { return m_postDisabled; }
    QDateTime OpenedAt() const { return m_openedAt; }
    // The value a step's "append" click hands to the new record.
    const QString& PendingAppendValue() const { return m_pendingAppendValue; }
    // The form that opened this one (a caller keeps its place while this one is open).
    TDForm* Caller() const { return m_callerForm.get(); }
    void SetCaller(TDForm* caller) { m_callerForm = caller; }
    // The form's compiled code, or none.
    TProcedure* Code() const { return m_formCode.get(); }
    const std::vector<TDataPanel*>& DataGroups() const { return m_dataGroups; }
    // The field the user is in (TDataGroupHost::CurrentField reads it).
    void SetCurrentField(TEdit1* field) { m_currentEdit = field; }
    // The side buttons, the open drop-down list and the typing state of the current field.
    TFieldUiState& FieldUi() { return m_fieldUi; }
    const TFieldUiState& FieldUi() const { return m_fieldUi; }
    // The panel of a field's drop-down selection list while one is open.
    TDPanel* SelectionListPanel() const { return m_selectionListPanel.get(); }
    void SetSelectionListPanel(TDPanel* panel);
    // The variable store of the form's configuration window, made by its first
    // WriteFormConfig (form_config_window.h).
    ScriptAgent* ConfigAgent() const { return m_configAgent.get(); }
    void SetConfigAgent(std::unique_ptr<ScriptAgent> agent);
    // The tool panel tab at a position (0 left, 1 right, 2 top, 3 bottom), or none.
    TToolPanelTab* ToolPanelTab(int position) const { return m_toolPanelTabs.at(std::size_t(position)); }
    void SetResourceName(const QString& name) { m_resName = name; }

private:
    // The open and close services run the form through its state steps in their fixed
    // order (form_runtime.cpp); nothing else writes those steps.
    friend class FormRuntime;

    FormHost* m_host;
    TZThread* m_session = nullptr;
    TPageControl* m_tabPager = nullptr;  // owned by the form as its component
    std::unique_ptr<HookFormPort> m_hookView;
    QString m_enteredText;  // the current field's text when the user entered it
    bool m_noUiBrowse = false;
    TZThread* m_pageSession = nullptr;
    TProcedure* runEvent(const QString& name, int count, const Arguments& arguments);

    void* m_callerProcedure = nullptr;  // the TProcedure whose script opened the form
    bool m_modified = false;
    TTask m_task = TTask::ptBrowse;
    bool m_opened = false;
    bool m_opening = false;  // while the open service runs its steps
    bool m_closeRequest = false;
    QStringList m_openArgs;  // at most 31: 0 mode word, 1 options, 2 source, 3, 4 link
    qint32 m_emp = 0;
    bool m_designMode = false;  // the designer's own flag, apart from the component's
    QString m_resName;
    TRef<TDForm> m_callerForm;
    bool m_modal = false;
    bool m_saved = false;
    std::vector<TDataPanel*> m_dataGroups;  // owned by the form as components
    qint32 m_reportParamsFlag = 0, m_procedureParamsFlag = 0;
    std::unique_ptr<TProcedure> m_formCode;
    QString m_dsValue;
    bool m_postDisabled = false;
    QDateTime m_openedAt;
    bool m_started = false;  // false: the form may not save (its record is locked)
    bool m_holdsRecordLock = false;
    QString m_pendingAppendValue;
    TEdit1* m_currentEdit = nullptr;
    TFieldUiState m_fieldUi;
    std::unique_ptr<ScriptAgent> m_configAgent;
    std::unique_ptr<ScriptAgent> m_stepAgent;
    TRef<TDPanel> m_selectionListPanel;
    std::array<TToolPanelTab*, 4> m_toolPanelTabs{};  // owned by the form as components
    // The record's side panels are made once: the open options are applied again later
    // (a tabbed frame added in the designer, a script's ShowAll).
    bool m_recordToolPanelsAdded = false;
    bool m_dataCollect = false;
    QString m_dataCollectId;
    TProcedure* m_paramProcedure = nullptr;  // the script's frame, which outlives the dialog
    bool m_procedureParamsSaved = false;
    bool m_reportParamsSaved = false;
};

}  // namespace zentra
