/*
 * Shows one client-side agent in a docked window and turns button clicks into server actions.
 * OpenActivityWindow is the way in: it constructs the window, docks it, lets SetupView pick one of
 * the view panels and fill the pages, then shows it and lets the guide start its job. The user's
 * actions go through ActivityActions, then have the job lists reread, and mostly end in
 * CloseWindow. The file-level g_current admits one user view at a time, and g_open lets other code
 * find windows by view.
 */
#include "workflow/activity/activity_window.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "agents/source_procedure.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "script/procedure.h"
#include "workflow/activity/activity_actions.h"
#include "workflow/activity/activity_agent.h"
#include "workflow/activity/activity_guide.h"
#include "workflow/activity/agent_monitor.h"
#include "workflow/activity/agent_trail.h"
#include "workflow/workflow_ports.h"

namespace zentra {

namespace {

// Set by setUserView and cleared as soon as CloseWindow begins, so opening the next user view does
// not depend on when the old window is destroyed.
TActivityWindow* g_current = nullptr;  // the open user view; the screen's thread alone opens one
// A window stays listed until its destructor runs, even while it is closing, which is why Find
// also tests m_closing.
std::vector<TActivityWindow*> g_open;  // every open window, the latest last

// The order here is the order on screen. Each name must match one given in the constructor,
// because layoutButtons and hideActions use the button found without a null check. The show-more
// button is left out on purpose: it has a fixed place and is not hidden with the actions.
const char* const kUserButtons[] = {"LeaveitBtn",  "TakeitBtn", "BackBtn", "ForwardBtn",
                                    "ReassignBtn", "CancelBtn", "EndBtn",  "NewProcessBtn"};

// The user view's heights: folded to the activity's line, or showing the row of buttons.
constexpr int kActivityBottom = 26 + 18;
// 26 + 18 + 5 = 49 pixels, which ends above the button row at 80, so folding the panel hides the
// row without touching any button's visibility.
constexpr int kCollapsedHeight = kActivityBottom + 5;
constexpr int kButtonsBottom = 80 + 26;
// 80 + 26 + 10 = 116 pixels. The 80 and 26 repeat the top and height that addButton gives each
// button, so the two places must change together.
constexpr int kExpandedHeight = kButtonsBottom + 10;

}  // namespace

// The function-local static defines the class once, on the first call. The empty lambda adds no
// properties to it.
const TClassInfo* TActivityWindow::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TActivityWindow, TForm>("TAgShowFrm", [](PropBuilder<TActivityWindow>&) {});
    return info;
}

// Creates the controls of all the views at once; SetupView later decides which panel is seen. The
// agent must not be null, since var() and Agent() dereference it unchecked.
TActivityWindow::TActivityWindow(WorkflowPorts& ports, TZThread& session, std::unique_ptr<TAgent> agent)
    : TForm(nullptr), m_ports(ports), m_session(session), m_agent(std::move(agent))
{
    SetName(QStringLiteral("AgShowFrm"));
    SetBounds(0, 0, 900, 560);
    auto* base = m_base = new TPanel(this);
    base->SetName(QStringLiteral("base"));
    base->SetParent(this);
    base->SetAlign(alTop);
    base->SetHeight(kExpandedHeight);
    base->SetCaption(QString());

    m_userView = new TPanel(this);
    m_userView->SetName(QStringLiteral("UserView"));
    m_userView->SetParent(base);
    m_userView->SetAlign(alClient);
    m_userView->SetCaption(QString());
    m_process = new TLabel(this);
    m_process->SetName(QStringLiteral("activitylab1"));
    m_process->SetParent(m_userView);
    m_process->SetBounds(8, 6, 600, 16);
    m_activity = new TLabel(this);
    m_activity->SetName(QStringLiteral("activitylab"));
    m_activity->SetParent(m_userView);
    m_activity->SetBounds(34, 26, 834, 18);
    m_activity->Font()->SetStyle(FontStyle(fsBold));
    m_activity->Font()->SetSize(10);
    m_byUser = new TLabel(this);
    m_byUser->SetName(QStringLiteral("ByUser"));
    m_byUser->SetParent(m_userView);
    m_byUser->SetBounds(8, 54, 110, 16);
    m_users = new TComboBox(this);
    m_users->SetName(QStringLiteral("uname"));
    m_users->SetParent(m_userView);
    m_users->SetBounds(120, 50, 160, 24);
    // A drop-down list accepts only its own items, so setUserView has to make sure the user's name
    // is among them before selecting it.
    m_users->SetStyle(csDropDownList);

    const auto tr = [this](const char* text) { return TranslateText(&m_session, QString::fromLatin1(text)); };
    const QString closed = tr("This Activity is closed. The Process will continue with next step/steps");
    addButton(m_userView, QStringLiteral("TakeitBtn"), QStringLiteral("Take it"),
              tr("Take the Activity from others with the same position as you"), &TActivityWindow::TakeIt);
    addButton(m_userView, QStringLiteral("LeaveitBtn"), QStringLiteral("Leave it"),
              tr("Leave the Activity to be executed by others with the same position as you"),
              &TActivityWindow::LeaveIt);
    addButton(m_userView, QStringLiteral("BackBtn"), QStringLiteral("Back"), tr("Step back the Process"),
              &TActivityWindow::StepBack);
    addButton(m_userView, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), tr("Terminate the Process"),
              &TActivityWindow::CancelBranch);
    addButton(m_userView, QStringLiteral("EndBtn"), QStringLiteral("Successful End"), tr("Terminate the Process"),
              &TActivityWindow::EndProcess);
    addButton(m_userView, QStringLiteral("ReassignBtn"), QStringLiteral("Reassign it"), closed,
              &TActivityWindow::Reassign);
    // Forward takes an argument and so does not fit addButton's parameterless action; its click is
    // bound by hand, with the question and the check of dependent forms turned on.
    TButton* forward =
        addButton(m_userView, QStringLiteral("ForwardBtn"), QStringLiteral("Forward it"), closed, nullptr);
    forward->OnClick = [this](TObject*) { Forward(true); };
    // Offered for a subprocess over the activity; hidden until processes start them here.
    addButton(m_userView, QStringLiteral("NewProcessBtn"), QStringLiteral("New Subprocess"),
              tr("Start a new Subprocess over the Activity"), nullptr)
        ->SetVisible(false);
    TButton* more = addButton(m_userView, QStringLiteral("expcoll"), QStringLiteral("+"),
                              tr("Show more buttons/Show less buttons"), &TActivityWindow::ToggleButtons);
    // Replaces the default place in the button row. From 24 to 46 it fits inside the folded height
    // of 49, so the panel can still be unfolded.
    more->SetBounds(8, 24, 22, 22);

    m_createView = new TPanel(this);
    m_createView->SetName(QStringLiteral("AgentCreate"));
    m_createView->SetParent(base);
    m_createView->SetAlign(alClient);
    m_createView->SetCaption(QString());
    addButton(m_createView, QStringLiteral("BitBtn6"), QStringLiteral("Create"), tr("Create the Agent prototype"),
              &TActivityWindow::CreateAgent)
        ->SetBounds(8, 8, 100, 28);

    m_ownerView = new TPanel(this);
    m_ownerView->SetName(QStringLiteral("OwnerView"));
    m_ownerView->SetParent(base);
    m_ownerView->SetAlign(alClient);
    m_ownerView->SetCaption(QString());
    TButton* save = addButton(m_ownerView, QStringLiteral("BitBtn3"), QStringLiteral("Save"), tr("Save Agent to disk"),
                              &TActivityWindow::Save);
    save->SetBounds(8, 8, 100, 28);

    m_pages = new TPageControl(this);
    m_pages->SetName(QStringLiteral("Page"));
    m_pages->SetParent(this);
    m_pages->SetAlign(alClient);
    // Registered as the last step: if anything above throws, the destructor does not run, and an
    // earlier entry would be left dangling.
    g_open.push_back(this);
}

TActivityWindow::~TActivityWindow()
{
    // CloseWindow has normally cleared this already; the test covers a window destroyed by another
    // route.
    if (g_current == this)
        g_current = nullptr;
    std::erase(g_open, this);
    // Both the port and the dock it returns may be absent, so each is tested before use.
    if (FormDock* dock = m_ports.MainDock ? m_ports.MainDock() : nullptr)
        dock->UndockForm(this);
}

TActivityWindow* TActivityWindow::Current()
{
    return g_current;
}

TActivityWindow* TActivityWindow::Find(const QString& view)
{
    // Walks backwards because new windows are appended, so the first match is the latest one.
    for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
        if ((*it)->m_view == view && !(*it)->m_closing)
            return *it;
    return nullptr;
}

TActivityWindow* TActivityWindow::OwnerOf(const TDForm* form)
{
    // A null form is turned away before the loop, where it would compare equal to an emptied
    // reference. Only the open user view is searched.
    if (!g_current || !form)
        return nullptr;
    for (const TRef<TDForm>& dependant : g_current->m_dependants)
        if (dependant.get() == form)
            return g_current;
    return nullptr;
}

// Every button starts at the same spot, 8 by 80; layoutButtons spreads out those of the user view,
// and the others get their own bounds. The name is the key Button() looks up, and a null action
// leaves the click for the caller to bind.
TButton* TActivityWindow::addButton(TPanel* panel, const QString& name, const QString& caption, const QString& hint,
                                    void (TActivityWindow::*action)())
{
    auto* button = new TButton(this);
    button->SetName(name);
    button->SetParent(panel);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetShowHint(true);
    button->SetBounds(8, 80, 100, 26);
    if (action)
        button->OnClick = [this, action](TObject*) { (this->*action)(); };
    return button;
}

TButton* TActivityWindow::Button(const QString& name) const
{
    // Null when no component has the name or it is not a button. Most callers use the result
    // directly, so they must pass a name created in the constructor.
    return dynamic_cast<TButton*>(FindComponent(name));
}

QString TActivityWindow::var(const char* name) const
{
    return m_agent->GetVar(QString::fromLatin1(name), 0);
}

QString TActivityWindow::ActivityText() const
{
    return m_activity->Text();
}

void TActivityWindow::ShowUserMessage(const QString& text) const
{
    UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), TranslateText(&m_session, text));
}

bool TActivityWindow::ask(const char* text) const
{
    return UserAtScreen().Ask(QStringLiteral("Warning"),
                              TranslateText(&m_session, QStringLiteral("Are you sure?")) + u'\n'
                                  + TranslateText(&m_session, QString::fromLatin1(text)),
                              {}, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

// Hides every panel first, then shows the one for the view; an unknown view gets its pages with no
// panel above them. The agent's Name and Id are set before makePages, because the pages are loaded
// from that agent. The layout comes after makePages, as the guide may switch buttons while it
// loads.
void TActivityWindow::SetupView(const QString& view, const QStringList& pages)
{
    m_view = view;
    m_pageNames = pages;
    Button(QStringLiteral("TakeitBtn"))->SetVisible(false);
    m_userView->SetVisible(false);
    m_ownerView->SetVisible(false);
    m_createView->SetVisible(false);
    if (view == u"UserView") {
        setUserView();
    } else if (view == u"Create") {
        SetCaption(QStringLiteral("Create New Agent"));
        m_createView->SetVisible(true);
    } else if (view == u"OwnerView" || view == u"CreatorView") {
        SetCaption(QStringLiteral("Agent: ") + var("FullName"));
        m_ownerView->SetVisible(true);
        m_agent->Name = GetAgentNamePart(var("FullName"));
        m_agent->Id = GetAgentIdPart(var("FullName"));
        // Needs the full name the agent already carries, and runs before the pages are made so
        // that they show the fetched variables.
        FetchAllVars(*m_agent, var("FullName"), m_session);
    }
    makePages(pages);
    layoutButtons();
    // A user view starts folded to its activity; the show-more button unfolds the buttons.
    if (view == u"UserView")
        m_base->SetHeight(kCollapsedHeight);
}

void TActivityWindow::setUserView()
{
    // Set here and not in the constructor, so owner and creator views never block a user view.
    g_current = this;
    SetCaption(TranslateText(&m_session, QStringLiteral("Activity")));
    m_process->SetCaption(TranslateText(&m_session, QStringLiteral("Process")) + QStringLiteral(" : ")
                          + var("OV_PROCESS"));
    m_activity->SetCaption(var("DESCR"));
    m_byUser->SetCaption(QStringLiteral("Forward By User"));
    m_userView->SetVisible(true);
    m_agent->Name = GetAgentNamePart(var("FullName"));
    m_agent->Id = GetAgentIdPart(var("FullName"));
    const auto hideActions = [this] {
        for (const char* name : kUserButtons)
            Button(QString::fromLatin1(name))->SetVisible(false);
    };
    // A finished step shows just the name stored in UNAME, in a disabled chooser, and offers no
    // actions. Returning here also spares the query for users.
    if (var("FINISHED") == u"1") {
        m_users->Items()->Add(var("UNAME"));
        m_users->SetItemIndex(0);
        m_users->SetEnabled(false);
        hideActions();
        return;
    }
    // Here the chooser and its label go as well as the buttons, and the user list is not read.
    if (var("ISTEP") == u"1") {
        m_users->SetVisible(false);
        m_byUser->SetVisible(false);
        hideActions();
        return;
    }
    const UserRights& rights = m_session.State<UserRights>();
    // User names are compared without regard to case. Administrators and developers count as
    // owners here, so they too see Back, Cancel and Successful End.
    const bool owner = var("USER_OWNER").compare(m_session.UserName, Qt::CaseInsensitive) == 0 || rights.Administrator
                       || rights.Developer;
    for (const char* name : {"BackBtn", "CancelBtn", "EndBtn"})
        Button(QString::fromLatin1(name))->SetVisible(owner);
    try {
        for (const ServiceRow& row : ClientRows(m_session, QStringLiteral("SELECT UNAME FROM OV_USER ORDER BY UNAME")))
            m_users->Items()->Add(row.value("UNAME"));
    } catch (const std::exception& e) {
        LogError(e);  // the chooser keeps the user's own name
    }
    // Finds the user in the list regardless of case. With USER1 and USER2 listed, user2 selects
    // index 1; a name not listed, or a list left empty by a failed query, is handled by adding the
    // name and selecting the index Add returns.
    int own = -1;
    for (int i = 0; i < m_users->Items()->Count(); ++i)
        if (m_users->Items()->Strings(i).compare(m_session.UserName, Qt::CaseInsensitive) == 0)
            own = i;
    if (own < 0)
        own = m_users->Items()->Add(m_session.UserName);
    m_users->SetItemIndex(own);
}

void TActivityWindow::makePages(const QStringList& pages)
{
    // Two passes: the sheets and frames are all created first, and only then filled from the
    // agent. Sheets are named by position, Page0, Page1 and so on, and a page name not known here
    // gives an empty sheet captioned with it.
    for (int j = 0; j < pages.size(); ++j) {
        auto* sheet = new TTabSheet(this);
        sheet->SetName(QStringLiteral("Page%1").arg(j));
        sheet->SetPageControl(m_pages);
        const QString& name = pages[j];
        TPanel* frame = nullptr;
        if (name == u"UserActivities") {
            sheet->SetCaption(TranslateText(&m_session, QStringLiteral("Job Material")));
            frame = m_guide = new TActivityGuide(this, *this);
        } else if (name == u"AgentControlPanel") {
            sheet->SetCaption(QStringLiteral("Agent Control Panel"));
            frame = m_monitor = new TAgentMonitorFrame(this, *this);
        } else if (name == u"AgentDB") {
            sheet->SetCaption(QStringLiteral("Agent Database Trail"));
            frame = m_trail = new TAgentTrailFrame(this);
        } else if (name == u"Code") {
            sheet->SetCaption(QStringLiteral("Code"));
            // The memo is placed on the sheet directly and leaves frame null, so the shared
            // placement at the end of the loop skips it.
            m_code = new TMemo(this);
            m_code->SetName(QStringLiteral("CodeFrm"));
            m_code->SetParent(sheet);
            m_code->SetAlign(alClient);
            m_code->SetText(m_agent->GetVar(QStringLiteral("__code"), 0));
            if (m_ports.FoldNavigationBar
                && GetAppParam(m_session.Application, QStringLiteral("OV_UI_COLLAPSE_LEFT_NAVBAR")) == u"TRUE")
                m_ports.FoldNavigationBar();
        } else if (name == u"Values") {
            sheet->SetCaption(QStringLiteral("Values"));
            frame = m_values = new TAgentValuesFrame(this);
        } else {
            sheet->SetCaption(name);
        }
        // True for the code page, already placed, and for unknown pages, which have nothing to
        // place.
        if (!frame)
            continue;
        frame->SetParent(sheet);
        frame->SetAlign(alClient);
    }
    if (m_pages->PageCount() > 0)
        m_pages->SetActivePageIndex(0);
    // One try covers all the loads, so an exception from the guide also leaves the monitor, trail
    // and values unfilled. It is caught here so that the window still opens.
    try {
        if (m_guide)
            m_guide->LoadActivity(*m_agent, m_session);
        if (m_monitor)
            m_monitor->ShowAgent(*m_agent, m_session);
        if (m_trail)
            m_trail->ShowProcess(*m_agent, m_session);
        if (m_values)
            m_values->ShowValues(*m_agent);
    } catch (const std::exception& e) {
        // A page the server would not fill stays empty; the window still acts on the step.
        LogError(e);
        ShowUserMessage(ExceptionMessage(e));
    }
}

void TActivityWindow::AfterShow()
{
    // Called after Show, so the job starts with the window already on screen. Other views, and a
    // user view without the guide page, do nothing.
    if (m_view == u"UserView" && m_guide)
        m_guide->RunSingleJob();
}

bool TActivityWindow::ForwardButtonShown() const
{
    return Button(QStringLiteral("ForwardBtn"))->Visible();
}

void TActivityWindow::ShowTakeIt()
{
    // Take it and Leave it stand in for each other. The row is laid out again because one slot
    // empties while another fills.
    Button(QStringLiteral("TakeitBtn"))->SetVisible(true);
    Button(QStringLiteral("LeaveitBtn"))->SetVisible(false);
    layoutButtons();
}

void TActivityWindow::ShowLeaveIt()
{
    Button(QStringLiteral("TakeitBtn"))->SetVisible(false);
    Button(QStringLiteral("LeaveitBtn"))->SetVisible(true);
    layoutButtons();
}

// The shown buttons side by side in their order, without the gaps of the hidden ones.
void TActivityWindow::layoutButtons()
{
    // Buttons are 100 wide with 4 between them, so the visible ones land at 8, 112, 216 and so on.
    // If only Forward and Reassign are shown, they sit at 8 and 112.
    int left = 8;
    for (const char* name : kUserButtons)
        if (TButton* button = Button(QString::fromLatin1(name)); button->Visible()) {
            button->SetLeft(left);
            left += button->Width() + 4;
        }
}

bool TActivityWindow::CheckDependentForms()
{
    // Entries are never removed from the list; the check relies on a reference testing false once
    // its form is gone.
    for (const TRef<TDForm>& dependant : m_dependants)
        if (dependant) {
            ShowUserMessage(QStringLiteral("All Dependent Forms must be Closed!"));
            return false;
        }
    return true;
}

void TActivityWindow::RunForActivity(const std::function<void()>& run)
{
    // Detects a new form by comparing the form opened last before and after the run. Without the
    // port both are null and nothing is recorded.
    const auto openedLast = [this] { return m_ports.FormOpenedLast ? m_ports.FormOpenedLast() : nullptr; };
    TDForm* before = openedLast();
    const auto keep = [&] {
        if (TDForm* opened = openedLast(); opened && opened != before)
            m_dependants.emplace_back(opened);
    };
    try {
        run();
    } catch (...) {
        // A form opened before the exception is recorded too, so it still holds back Forward; the
        // exception then goes on to the caller.
        keep();
        throw;
    }
    keep();
}

bool TActivityWindow::Forward(bool confirm)
{
    if (confirm && !CheckDependentForms())
        return false;
    if (confirm && !ask("The job will go further!"))
        return false;
    // The default means go on. Only a validation that sets its result to exactly 0 stops the step;
    // an empty value or any other text lets it pass.
    QString result = QStringLiteral("1");
    // A missing or non-numeric STEP_ID converts to 0, and then no validation code is looked up.
    // Otherwise the code is the entry of __validation_code at the index of the step.
    const int stepId = var("STEP_ID").trimmed().toInt();
    const QString validation = stepId > 0 ? m_agent->GetVar(QStringLiteral("__validation_code"), stepId) : QString();
    if (!validation.trimmed().isEmpty()) {
        try {
            const auto run = RunSourceProcedure(validation, m_session, m_agent.get(), [this](TProcedure& p) {
                // Copies the entries 1 to 10 of __params to the same indexes in the procedure, so
                // the validation code reads them as its own variable.
                for (int i = 1; i <= 10; ++i)
                    p.SetVar(QStringLiteral("__params"), m_agent->GetVar(QStringLiteral("__params"), i), 0, i);
            });
            bool found = false;
            const QString said = ProcedureValue(*run, QStringLiteral("result"), &found);
            // A procedure that never sets result keeps the default and does not hold the step.
            if (found)
                result = said;
        } catch (const std::exception& e) {
            LogError(e);  // a failing validation does not hold the step back
        }
    }
    if (result == u"0")
        return false;  // the validation told the user why
    // The name in the chooser goes along with the request. On a refusal the message is shown and
    // the window stays as it was, without the tag.
    const ActivityAnswer answer = ActivityActions(*m_agent, m_session).Forward(m_users->Text());
    if (!answer.ok) {
        ShowUserMessage(answer.message);
        return false;
    }
    // Set only after the server accepted, and before the window can close.
    m_tag = kForwardedTag;
    rereadJobLists();
    // Closing comes last because it frees the window; after it only a constant is returned. With
    // the flag off the window stays open.
    if (m_hasActivityForm)
        CloseWindow();
    return true;
}

void TActivityWindow::TakeIt()
{
    const ActivityAnswer answer = ActivityActions(*m_agent, m_session).TakeIt();
    if (!answer.ok) {
        ShowUserMessage(answer.message);
        return;
    }
    // The client-side copy is changed only after the server agreed, so the agent held here matches
    // it without being fetched again.
    m_agent->SetVar(QStringLiteral("UNAME"), 0, nullptr, m_session.UserName);
    rereadJobLists();
    ShowLeaveIt();
}

void TActivityWindow::LeaveIt()
{
    ActivityActions(*m_agent, m_session).LeaveIt();
    // An empty UNAME stands for a step that nobody holds. The window stays open and offers Take
    // it, so the user can pick the step up again.
    m_agent->SetVar(QStringLiteral("UNAME"), 0, nullptr, QString());
    rereadJobLists();
    ShowTakeIt();
}

void TActivityWindow::StepBack()
{
    // Declining the question leaves the step and the window untouched.
    if (!ask("The procedure will be rewinded to previous step or steps!"))
        return;
    ActivityActions(*m_agent, m_session).StepBack();
    // The lists are reread before CloseWindow, since rereadJobLists uses a member of this window
    // and closing frees it. The other closing actions keep the same order.
    rereadJobLists();
    CloseWindow();
}

void TActivityWindow::CancelBranch()
{
    if (!ask("The branch will be canceled entirely!"))
        return;
    // The name in the chooser is read here, while the window still exists, and passed on with the
    // request.
    ActivityActions(*m_agent, m_session).CancelBranch(m_users->Text());
    rereadJobLists();
    CloseWindow();
}

void TActivityWindow::EndProcess()
{
    if (!ask("The procedure will be assumed as successfuly ended!"))
        return;
    ActivityActions(*m_agent, m_session).EndProcess();
    rereadJobLists();
    CloseWindow();
}

void TActivityWindow::Reassign()
{
    const QString user = m_users->Text();
    // Asks no question first. A refusal keeps the window open, so another user can be chosen and
    // the button pressed again.
    const ActivityAnswer answer = ActivityActions(*m_agent, m_session).Reassign(user);
    if (!answer.ok) {
        ShowUserMessage(answer.message);
        return;
    }
    rereadJobLists();
    CloseWindow();
}

void TActivityWindow::rereadJobLists()
{
    // The port is optional; without it the action still counts and no list is refreshed.
    if (m_ports.RereadJobLists)
        m_ports.RereadJobLists();
}

void TActivityWindow::Save()
{
    // The code page's text must reach the agent before the update is sent, or edits made there
    // would be lost when the window closes.
    CollectPages();
    SendUpdateInfo(*m_agent, m_session);
    CloseWindow();
}

// Without a code page m_code is null and the agent's __code keeps its value.
void TActivityWindow::CollectPages()
{
    // The monitor stores its changes as they are made; the code page holds the only text.
    if (m_code)
        m_agent->SetVar(QStringLiteral("__code"), 0, nullptr, m_code->Text());
}

// Works in a fixed order: the page's text goes into the agent, parsing it yields the name, the
// server registers the agent and returns its identity, and only then are the variables sent. Each
// failure shows a message and returns with the window open, so the text can be corrected.
void TActivityWindow::CreateAgent()
{
    CollectPages();
    try {
        m_agent->ParseAgentInfo(&m_session);
    } catch (const std::exception& e) {
        ShowUserMessage(ExceptionMessage(e));
        return;
    }
    // Read after parsing, from the AgentName variable; a name of blanks only is trimmed to nothing
    // and refused.
    m_agent->Name = var("AgentName").trimmed();
    if (m_agent->Name.isEmpty()) {
        ShowUserMessage(QStringLiteral("Agent must have a name!"));
        return;
    }
    // A session without an application sends an empty host instead of dereferencing null.
    const QString host = m_session.Application ? m_session.Application->ServerAddress : QString();
    const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), QStringLiteral("create_agent"),
                                                {m_agent->Name, QString(), host, m_session.UserName,
                                                 QStringLiteral("TERMINAL_AG.") + m_session.LoginName,
                                                 m_agent->GetTypeName(), m_session.UserName, var("__timer_interval")},
                                                QString(), m_session.SessionKey, true, false, m_session);
    // No reply at all counts as a refusal, as does the word error in position 1 or 2. Testing the
    // reply first keeps the dereferences valid.
    if (!reply || GetCommandString(*reply, 1) == u"error" || GetCommandString(*reply, 2) == u"error") {
        ShowUserMessage(QStringLiteral("The server refused to create the agent %1").arg(m_agent->Name));
        return;
    }
    // In an accepted reply position 1 holds the new id and position 3 the full name. Both are
    // stored before SendUpdateInfo, so that it works on an agent that already has its identity.
    m_agent->Id = GetCommandString(*reply, 1);
    m_agent->SetVar(QStringLiteral("Id"), 0, nullptr, m_agent->Id);
    m_agent->SetVar(QStringLiteral("FullName"), 0, nullptr, GetCommandString(*reply, 3));
    SendUpdateInfo(*m_agent, m_session);
    CloseWindow();
}

bool TActivityWindow::ButtonsCollapsed() const
{
    // The panel's height is the only record of the state; any height other than 116 counts as
    // folded.
    return m_base->Height() != kExpandedHeight;
}

void TActivityWindow::ToggleButtons()
{
    // Read before the height changes, because the answer is derived from it. From 49 the panel
    // goes to 116 and the button shows a minus; the next click goes back to 49 and a plus.
    const bool unfold = ButtonsCollapsed();
    m_base->SetHeight(unfold ? kExpandedHeight : kCollapsedHeight);
    Button(QStringLiteral("expcoll"))->SetCaption(unfold ? QStringLiteral("-") : QStringLiteral("+"));
}

void TActivityWindow::CloseWindow()
{
    // Guards against a second call while the first is still releasing the window, which would
    // otherwise be released twice.
    if (m_closing)
        return;
    m_closing = true;
    // Cleared before the release, so Current() no longer hands out a window that is going away.
    if (g_current == this)
        g_current = nullptr;
    ReleaseDockedWindow(m_ports.MainDock ? m_ports.MainDock() : nullptr, *this);
}

bool TActivityWindow::CloseFromPage()
{
    // Refuses while a dependent form is open; a window that never ran a guide line has no
    // dependants and closes at once.
    if (!CheckDependentForms())
        return false;
    CloseWindow();
    return true;
}

TActivityWindow* OpenActivityWindow(WorkflowPorts& ports, TZThread& session, std::unique_ptr<TAgent> agent,
                                    const QString& view, const QStringList& pages)
{
    // Checked before anything is created, because the window uses its agent without testing it.
    if (!agent)
        return nullptr;
    // Tested before the window is built. The agent was passed by value, so it is freed on this
    // return and the caller cannot use it again.
    if (view == u"UserView" && TActivityWindow::Current()) {
        UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"),
                                   TranslateText(&session, QStringLiteral("A Previous Activity Is Already Open!")));
        return nullptr;
    }
    // The window owns the agent from here on. The pointer returned does not own the window, which
    // CloseWindow frees, so callers must not delete it or keep it past closing.
    auto* window = new TActivityWindow(ports, session, std::move(agent));
    if (FormDock* dock = ports.MainDock ? ports.MainDock() : nullptr) {
        // The right side is chosen only when the parameter is exactly TRUE and the view is a user
        // view; every other window goes to the main side.
        const bool right = GetAppParam(session.Application, QStringLiteral("OV_RIGHTALIGNEDACTIVITYFORM")) == u"TRUE";
        dock->ChooseDockSide(right && view == u"UserView" ? DockSide::Right : DockSide::Main);
        // The handler keeps a reference to ports, which must therefore outlive it. It asks for the
        // dock again on each call instead of holding a pointer that could go stale.
        dock->DockForm(window, [&ports](TObject* sender) {
            if (FormDock* d = ports.MainDock ? ports.MainDock() : nullptr)
                if (auto* form = dynamic_cast<TCustomForm*>(sender))
                    d->TabbedFormShow(form);
        });
    }
    // Must come before the test of HasActivityForm: the flag starts true, and the guide can change
    // it while SetupView loads the pages.
    window->SetupView(view, pages);
    // A step without an activity form of its own is forwarded by its form, not here.
    if (view == u"UserView" && !window->HasActivityForm())
        window->Button(QStringLiteral("ForwardBtn"))->SetVisible(false);
    // SetupView has already laid the row out, but hiding Forward just above would leave a gap in
    // it.
    window->layoutButtons();
    window->Show();
    window->AfterShow();
    return window;
}

}  // namespace zentra
