/*
 * Runs a scheduling screen for one work position: a planner fills the upper area, and a grid of
 * the position's steps sits below a splitter. The constructor builds the controls and loads the
 * layout resource, then Start looks up the position's key, sets up the planner and loads the grid
 * rows, so Start has to follow construction. After that the grid drives the planner: the popup
 * menu takes the step key of the current row and uses it to narrow the planner or to open the
 * step's parameters. Edited cells go to the step grid functions together with the session, and
 * errors come back to the user as messages.
 */
#include "scheduling/view/job_scheduler_form.h"

#include "core/command_text.h"
#include "core/context/gui_mode.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "core/users/user_rights.h"
#include "forms/form_runtime.h"
#include "platform/base/log_sink.h"
#include "platform/ui/application.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/menus.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_layout.h"
#include "scheduling/view/scheduler_layout_commands.h"
#include "scheduling/view/step_grid_control.h"
#include "script/engine.h"

namespace zentra {

// The class is registered on the first call, and later calls return the same pointer. The property
// callback is empty, so this class adds no properties of its own to those of TDForm.
const TClassInfo* TJobSchedulerForm::StaticClassInfo()
{
    static const TClassInfo* info =
        DefineClass<TJobSchedulerForm, TDForm>("TJobSchedulerForm", [](PropBuilder<TJobSchedulerForm>&) {});
    return info;
}

namespace {

// The owner and the parent are separate: the item is a component of `owner` but appears under
// `parent`, after the items already added there. The action takes no sender, so the wrapper drops
// the TObject that OnClick passes.
TMenuItem* addItem(TComponent* owner, TMenuItem* parent, const QString& name, const QString& caption,
                   std::function<void()> action)
{
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    item->OnClick = [action = std::move(action)](TObject*) { action(); };
    parent->Add(item);
    return item;
}

}  // namespace

TJobSchedulerForm::TJobSchedulerForm(TComponent* owner, FormRuntime* runtime, ScriptEngine& engine, TZThread& session,
                                     const Options& options)
    : TDForm(owner, runtime), m_engine(engine), m_session(session), m_position(options.positionName)
{
    SetSession(&session);
    SetName(QStringLiteral("JobSchedulerForm"));
    SetFormStyle(fsStayOnTop);
    SetBounds(0, 0, 1100, 720);
    SetPosition(poMainFormCenter);  // in front of the main window, as the other tool windows

    m_panel = new TPanel(this);
    m_panel->SetName(QStringLiteral("Panel1"));
    m_panel->SetParent(this);
    m_panel->SetAlign(alClient);
    m_panel->SetBevelOuter(bvNone);
    m_panel->SetShowCaption(false);

    m_gridPanel = new TPanel(this);
    m_gridPanel->SetName(QStringLiteral("ptomorrow"));
    m_gridPanel->SetParent(m_panel);
    m_gridPanel->SetAlign(alBottom);
    m_gridPanel->SetHeight(230);
    m_gridPanel->SetBevelOuter(bvNone);
    m_gridPanel->SetShowCaption(false);

    m_splitter = new TSplitter(this);
    m_splitter->SetName(QStringLiteral("Splitter1"));
    m_splitter->SetParent(m_panel);
    m_splitter->SetAlign(alBottom);
    m_splitter->SetHeight(4);

    m_grid = new TStepGrid(this);
    m_grid->SetName(QStringLiteral("right_list"));
    m_grid->SetParent(m_gridPanel);
    m_grid->SetAlign(alClient);
    // Only the displayed headers are translated. cellValidate finds a column's meaning by its
    // index in the untranslated StepGridHeaders, so this list must keep the same order and length;
    // that is why an empty header is still added.
    QStringList shown;
    for (const QString& header : sched::StepGridHeaders())
        shown << (header.isEmpty() ? header : TranslateText(&session, header));
    m_grid->SetHeaders(shown);
    m_grid->SetReadOnly(options.readOnlyGrid);
    m_grid->OnCellValidate = [this](int column, int row, const QString& text) { cellValidate(column, row, text); };

    m_gridPopup = new TPopupMenu(this);
    m_gridPopup->SetName(QStringLiteral("GridPopup"));
    addItem(this, m_gridPopup->Items(), QStringLiteral("gpu_showselection"),
            TranslateText(&session, QStringLiteral("Show Related Activities")), [this] { ShowRelatedActivities(); });
    addItem(this, m_gridPopup->Items(), QStringLiteral("gpu_showall"),
            TranslateText(&session, QStringLiteral("Show All Activities")), [this] { ShowAllActivities(); });
    addItem(this, m_gridPopup->Items(), QStringLiteral("gpu_showstep"),
            TranslateText(&session, QStringLiteral("Show Activity Parameters")), [this] { ShowStepParameters(); });
    m_grid->OnContextMenu = [this](int x, int y) { m_gridPopup->Popup(x, y); };

    // The planner is made hidden; shown before it is aligned, it takes the room left.
    m_scheduler = new TSchedulerFrame(this);
    m_scheduler->SetName(QStringLiteral("_SCHEDULER"));
    m_scheduler->SetVisible(true);
    m_scheduler->SetParent(m_panel);
    m_scheduler->SetAlign(alClient);
    m_panel->Realign();

    // The menu is built before m_layout exists. This works because its actions reach m_layout only
    // when clicked, by which time the constructor has finished.
    if (options.developer)
        buildDeveloperMenu();
    SetCaption(TranslateText(&session, QStringLiteral("Task Scheduling")));

    // The layout's script runs before the planner is set up, so that its start may adapt
    // the screen; the screen reads none of its variables.
    m_layout = std::make_unique<sched::SchedulerLayout>(engine, session);
    m_layout->SetPath(options.layoutName, options.fullPath);
    // The form's address, written as a decimal number, is the identity passed with the load.
    // buildDeveloperMenu forms the same string for opening another resource, so both loads name
    // the same window.
    m_layout->Load(QString::number(reinterpret_cast<quintptr>(this)));
}

void TJobSchedulerForm::Start()
{
    // Declared outside the try so that a failed lookup leaves it empty and the form still opens.
    // With key 42 the planner gets "MODE=ACTIV_SCHED;POSID=42;DAYS=7"; after an error it gets
    // "POSID=" with nothing behind it, and the steps are loaded all the same.
    QString positionKey;
    try {
        positionKey = sched::ScheduleSql(m_session).value(
            QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :P)"), {m_position});
    } catch (const std::exception& e) {
        LogError(e);
    }
    m_scheduler->SetScheduler(QStringLiteral("MODE=ACTIV_SCHED;POSID=%1;DAYS=7").arg(positionKey));
    LoadSteps();
}

TJobSchedulerForm::~TJobSchedulerForm() = default;

void TJobSchedulerForm::buildDeveloperMenu()
{
    auto* menu = new TMainMenu(this);
    menu->SetName(QStringLiteral("MainMenu1"));
    auto* start = new TMenuItem(this);
    start->SetName(QStringLiteral("Start1"));
    start->SetCaption(QStringLiteral("Menu"));
    menu->Items()->Add(start);
    const QString identity = QString::number(reinterpret_cast<quintptr>(this));
    // Evaluated at the click, not here, because the form may have no peer yet while it is being
    // constructed. Without a peer the result is null.
    auto window = [this]() -> QWidget* { return Peer() ? Peer()->Widget() : nullptr; };
    addItem(this, start, QStringLiteral("Code1"), QStringLiteral("Code"),
            [this, window] { sched::EditLayoutCode(window(), *m_layout); });
    addItem(this, start, QStringLiteral("OpenMI1"), QStringLiteral("Open Resource"),
            [this, identity] { sched::OpenLayoutFile(*m_layout, identity); });
    addItem(this, start, QStringLiteral("SaveMI1"), QStringLiteral("Save Resource"),
            [this] { sched::SaveLayout(*m_layout); });
    addItem(this, start, QStringLiteral("SaveAsMI1"), QStringLiteral("Save As Resource"),
            [this] { sched::SaveLayoutAs(*m_layout); });
    addItem(this, start, QStringLiteral("SaveResourceToServer1"), QStringLiteral("Publish Resource"),
            [this] { m_layout->Publish(); });
    SetMenu(menu);
}

// Replaces all rows of the grid. On an error the grid is emptied, so that rows from an earlier
// load don't pass for current ones.
void TJobSchedulerForm::LoadSteps()
{
    try {
        m_grid->SetRows(sched::LoadStepGrid(m_session, m_position));
    } catch (const std::exception& e) {
        LogError(e);
        m_grid->SetRows({});
    }
}

// `row` must be a valid index into the grid's rows. The row is passed by reference to the grid's
// own data, not as a copy. An exception ends here: its text goes to Tell when that is set,
// otherwise to a message box.
void TJobSchedulerForm::cellValidate(int column, int row, const QString& text)
{
    auto& rows = m_grid->Rows();
    const QString header = sched::StepGridHeaders().value(column);
    try {
        sched::ApplyStepGridCell(m_session, rows[size_t(row)], header, text);
    } catch (const std::exception& e) {
        // This `text` hides the parameter of the same name: from here on it is the error message,
        // not the cell's input.
        const QString text = QString::fromUtf8(e.what());
        if (Tell)
            Tell(text);
        else
            UserAtScreen().ShowMessage(QStringLiteral("A_USERS_MESSAGE"), text);
    }
}

// An empty result means that no step is current, and callers test for that. With three rows,
// indexes 0 to 2 give a key, while -1 or 3 gives an empty string.
QString TJobSchedulerForm::currentStepKey() const
{
    const int row = m_grid->CurrentRow();
    const auto& rows = m_grid->Rows();
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].stepKey : QString();
}

void TJobSchedulerForm::RefreshPlanner()
{
    m_scheduler->RefreshView();
}

// The grid panel's state decides for both controls, so the splitter never stays behind without the
// panel it resizes.
void TJobSchedulerForm::ToggleGrid()
{
    const bool show = !m_gridPanel->Visible();
    m_gridPanel->SetVisible(show);
    m_splitter->SetVisible(show);
}

// Without a current step the planner keeps what it shows; it doesn't fall back to all activities.
void TJobSchedulerForm::ShowRelatedActivities()
{
    const QString key = currentStepKey();
    if (!key.isEmpty())
        m_scheduler->ShowRelatedItems(key);
}

void TJobSchedulerForm::ShowAllActivities()
{
    m_scheduler->ShowAllItems();
}

void TJobSchedulerForm::ShowStepParameters()
{
    const QString key = currentStepKey();
    if (key.isEmpty())
        return;
    // The last argument joins the key and the table name, so key 17 becomes "17=OV_STEP".
    // CallCommandText turns the name and arguments into one command text, which the engine then
    // runs under this form's session.
    const QString command =
        CallCommandText(QStringLiteral("OpenFormTop"),
                        {QStringLiteral("ptEdit"), QStringLiteral("OV_STEP_RATE_E.FM"), QStringLiteral("WORK.OV_STEP"),
                         QStringLiteral("1"), key + QStringLiteral("=OV_STEP")});
    m_engine.RunCommandText(command, nullptr, &m_session);
}

// Start comes before Show, so the planner and grid are set up when the form appears. The form is
// owned by the application object, which is where FindJobSchedulerForm searches; the returned
// pointer is for use, not for the caller to own.
TJobSchedulerForm* OpenJobScheduler(FormRuntime& runtime, TZThread& session, const QString& layoutName,
                                    const QString& positionName, bool readOnly)
{
    TJobSchedulerForm::Options options;
    options.layoutName = layoutName;
    options.positionName = positionName;
    options.readOnlyGrid = readOnly;
    options.developer = MayDevelop(&session);
    auto* form = new TJobSchedulerForm(Application(), &runtime, runtime.Engine(), session, options);
    form->Start();
    form->Show();
    return form;
}

// Returns the first match in the application's component order, or null if there is none or no
// application exists. Both type and name must match, so a form that has been renamed is not found.
TJobSchedulerForm* FindJobSchedulerForm()
{
    TApplication* application = Application();
    for (int i = 0; application && i < application->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TJobSchedulerForm*>(application->Components(i)))
            if (form->Name() == u"JobSchedulerForm")
                return form;
    return nullptr;
}

}  // namespace zentra
