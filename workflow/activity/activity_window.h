#pragma once
// The activity window: where a person meets an agent, docked as a page of the main
// window. In the view "UserView" it shows one activity (a process step) with its process,
// the guide of its jobs, and the buttons that act on it — Forward it, Take it, Leave it,
// Back, Cancel, Successful End, Reassign it — each sent to the server, which checks the
// user's rights (activity_actions.h). "OwnerView" and "CreatorView" show an agent instance
// to its owner or developer with the pages asked for (monitor, database trail, values)
// and a Save button that sends the changed variables. The window keeps no process state:
// it holds a client-side agent filled from the step (activity_agent.h).
//
// One user view is open at a time; forms opened from its guide are its dependants, and
// Forward waits until they are closed.

#include "core/form_dock.h"
#include "platform/ui/component.h"
#include "platform/ui/forms.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace zentra {

class TActivityGuide;
class TAgent;
class TAgentMonitorFrame;
class TAgentTrailFrame;
class TAgentValuesFrame;
class TButton;
class TComboBox;
class TDForm;
class TLabel;
class TMemo;
class TPageControl;
class TPanel;
class TZThread;
struct WorkflowPorts;

class TActivityWindow : public TForm, public TDockedForm {
    ZENTRA_CLASS
public:
    // Tag after a successful forward, read by code that forwards on the user's behalf.
    static constexpr int kForwardedTag = 7;

    TActivityWindow(WorkflowPorts& ports, TZThread& session, std::unique_ptr<TAgent> agent);
    ~TActivityWindow() override;

    // The open user view, or none.
    static TActivityWindow* Current();
    // The window opened last in `view` that is still open, or none.
    static TActivityWindow* Find(const QString& view);
    // The activity window a form opened from its guide belongs to, or none.
    static TActivityWindow* OwnerOf(const TDForm* form);

    void SetupView(const QString& view, const QStringList& pages);
    // After the window is shown: a step with a single job runs it at once.
    void AfterShow();

    // The buttons' actions. Forward returns true when the server finished the step;
    // `confirm` false forwards on the code's behalf (no question, no dependants' check).
    bool Forward(bool confirm);
    void TakeIt();
    void LeaveIt();
    void StepBack();
    void CancelBranch();
    void EndProcess();
    void Reassign();
    void Save();
    // The "Create" view's button: the prototype written in the code page registered with
    // the server and given its code; refused, with a message, while the code names no agent.
    void CreateAgent();
    // What the pages hold back into the agent (the code page's text).
    void CollectPages();
    // The user view's show-more button: the row of action buttons shown or folded away.
    void ToggleButtons();
    bool ButtonsCollapsed() const;
    // False, after telling the user, while forms opened from this activity are open.
    bool CheckDependentForms();
    // Runs `run` (a line of the guide); the forms it opens become the window's dependants.
    void RunForActivity(const std::function<void()>& run);
    // Closes the window and frees it with its agent.
    void CloseWindow();

    TZThread& Session() const { return m_session; }
    TAgent& Agent() const { return *m_agent; }
    QString View() const { return m_view; }
    int Tag() const { return m_tag; }
    TButton* Button(const QString& name) const;
    TComboBox* UserChooser() const { return m_users; }
    TPageControl* Pages() const { return m_pages; }
    TActivityGuide* Guide() const { return m_guide; }
    TAgentMonitorFrame* Monitor() const { return m_monitor; }
    TAgentTrailFrame* Trail() const { return m_trail; }
    TAgentValuesFrame* ValuesFrame() const { return m_values; }
    QString ActivityText() const;

    // What the guide sets and asks.
    bool ForwardButtonShown() const;
    void ShowTakeIt();
    void ShowLeaveIt();
    // The shown buttons of the user view side by side, after one is shown or hidden.
    void layoutButtons();
    void SetHasActivityForm(bool on) { m_hasActivityForm = on; }
    bool HasActivityForm() const { return m_hasActivityForm; }
    void ShowUserMessage(const QString& text) const;

    // TDockedForm
    bool IsBuiltinForm() const override { return true; }
    bool CloseFromPage() override;

private:
    TButton* addButton(TPanel* panel, const QString& name, const QString& caption, const QString& hint,
                       void (TActivityWindow::*action)());
    bool ask(const char* text) const;
    QString var(const char* name) const;
    void setUserView();
    void makePages(const QStringList& pages);
    // The user acted on the job: the open job lists show it.
    void rereadJobLists();

    WorkflowPorts& m_ports;
    TZThread& m_session;
    std::unique_ptr<TAgent> m_agent;
    QString m_view;
    QStringList m_pageNames;
    bool m_hasActivityForm = true;
    bool m_closing = false;
    int m_tag = 0;
    TPanel* m_base = nullptr;
    TPanel* m_userView = nullptr;
    TPanel* m_ownerView = nullptr;
    TPanel* m_createView = nullptr;
    TMemo* m_code = nullptr;
    TLabel* m_activity = nullptr;
    TLabel* m_process = nullptr;
    TLabel* m_byUser = nullptr;
    TComboBox* m_users = nullptr;
    TPageControl* m_pages = nullptr;
    TActivityGuide* m_guide = nullptr;
    TAgentMonitorFrame* m_monitor = nullptr;
    TAgentTrailFrame* m_trail = nullptr;
    TAgentValuesFrame* m_values = nullptr;
    std::vector<TRef<TDForm>> m_dependants;
};

// Opens the agent's window in `view` with the pages asked for, docked in the main window
// (the right-hand pager when the application places activity forms there). A second user
// view is refused with a message while one is open. None when nothing opened. Without a
// main window in `ports` the window is not docked.
TActivityWindow* OpenActivityWindow(WorkflowPorts& ports, TZThread& session, std::unique_ptr<TAgent> agent,
                                    const QString& view, const QStringList& pages);

}  // namespace zentra
