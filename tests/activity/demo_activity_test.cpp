// The activity window in the running demo (offscreen, logged in without dialogs), on a
// small order process of two jobs that the test gives the demo: "Approve order" for the
// administrators' position, which admin and maria both hold, then "Ship order" for maria.
// Everything is driven through the window's controls with the mouse and keys, and every
// action goes to the demo's hosting instance, whose rows are checked:
// - the monitor of the sleeping instance changes a variable of its run state, and the
//   next activation carries it into the second job;
// - "My jobs" of the main window's new menu lists the open job; a double click opens it in the activity window,
//   whose guide lists the job and runs it at once (the order opens); its row of buttons
//   unfolded by "+", Take it, a field of the order changed and saved, Forward: maria gets
//   "Ship order";
// - Back returns "Approve order"; Reassign it gives it to maria; Cancel ends the branch;
//   the order form of a job forwards its activity (FormForward); Successful End ends a
//   process.
// Pictures of the window are kept in the test output folder.

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"
#include "tests/support/demo_session.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"
#include "workflow/activity/activity_guide.h"
#include "workflow/activity/activity_window.h"
#include "workflow/activity/agent_monitor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kPosition = QStringLiteral("Διεύθυνση / Management");

QString flowCode()
{
    return QStringLiteral("start_bpm_activity \"Approve order\"\n"
                          "start_bpm_subactivity \"Open the order\"\n"
                          "call OpenFormTop(\"ptEdit\",\"ORDER_E.FM;CP=Order\",\"WORK.ORDERS\",\"1\",\"1=ORDERS\")\n"
                          "end_bpm_subactivity\n"
                          "start_bpm_activity \"Ship order\"\n"
                          "start_action\n"
                          "note = \"as planned\"\n"
                          "callwait bpm_assign_job(\"Approve order\", \"\", \"%1\", \"0\", \"first\")\n"
                          "callwait bpm_assign_job(\"Ship order\", \"maria\", \"\", \"0\", note)\n"
                          "end_action")
        .arg(kPosition);
}

// Every question of the window is answered OK; what it shows is kept.
class Answers : public test::MessageKeeper {
public:
    QStringList asked;
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        asked << body;
        return true;
    }
};

// The control's widget, its docked window's page brought in front first as a user does it.
QWidget* shownWidget(TControl* control)
{
    test::clickTabOf(control);
    return test::widgetOf(control);
}

// A left click in the middle of the control, through the window: whatever shows there takes it.
void click(TControl* control)
{
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->Visible()) << control->Name().toStdString() << " is hidden";
    QWidget* widget = shownWidget(control);
    ASSERT_NE(widget, nullptr);
    // What the window shows there takes the click: a control cut off by its panel takes none.
    QWidget* top = widget->window();
    QWidget* under = top->childAt(widget->mapTo(top, widget->rect().center()));
    ASSERT_TRUE(under == widget || widget->isAncestorOf(under))
        << control->Name().toStdString() << " is covered or cut off where it would be clicked";
    ASSERT_NO_FATAL_FAILURE(test::screen::Click(widget));
}

// The window's button, its row of buttons unfolded first by the show-more button when folded.
void clickWindowButton(TActivityWindow* window, const char* name)
{
    if (window->ButtonsCollapsed()) {
        ASSERT_NO_FATAL_FAILURE(click(window->Button("expcoll")));
    }
    ASSERT_FALSE(window->ButtonsCollapsed()) << "the show-more button did not unfold the buttons";
    ASSERT_NO_FATAL_FAILURE(click(window->Button(name)));
}

void clickCell(TStringGrid* grid, int col, int row, bool twice = false)
{
    ASSERT_NE(grid, nullptr);
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "row " << row << " is not on screen";
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    if (twice)
        ASSERT_NO_FATAL_FAILURE(test::screen::DoubleClick(shownWidget(grid), at));
    else
        ASSERT_NO_FATAL_FAILURE(test::screen::Click(shownWidget(grid), at));
}

// A double click on a line of the list box.
void doubleClickLine(TListBox* box, int line)
{
    auto* view = qobject_cast<QAbstractItemView*>(shownWidget(box));
    ASSERT_NE(view, nullptr) << "the list shows no lines";
    const QRect rect = view->visualRect(view->model()->index(line, 0));
    ASSERT_FALSE(rect.isEmpty()) << "line " << line << " is out of sight";
    ASSERT_NO_FATAL_FAILURE(test::screen::DoubleClick(view->viewport(), rect.center()));
}

// Text typed into the control over what it holds: a click gives it the focus, Ctrl+A selects.
void typeOver(TControl* control, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(click(control));
    ASSERT_NO_FATAL_FAILURE(test::sendKey(test::widgetOf(control), Qt::Key_A, Qt::ControlModifier));
    ASSERT_NO_FATAL_FAILURE(test::screen::Type(test::widgetOf(control), text));
}

TMenuItem* menuItem(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
        if (TMenuItem* found = menuItem(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

void keepPicture(TActivityWindow& window, const QString& name)
{
    // The window's page in front, as a click on its tab would put it.
    if (auto* page = dynamic_cast<TTabSheet*>(window.Parent()); page && page->PageControl())
        page->PageControl()->SetActivePage(page);
    QWidget* widget = window.Peer() ? window.Peer()->Widget() : nullptr;
    if (!widget)
        return;
    QWidget* top = widget->window();
    top->resize(1200, 700);
    top->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(top->grab().save(test::outputFolder() + u'/' + name));
}

// A check inside the client's run, which goes on to end the session when it fails.
#define REQUIRE_OR_END(condition, message)              \
    if (!(condition)) {                                 \
        ADD_FAILURE() << #condition << ": " << message; \
        return 0;                                       \
    }

class DemoActivity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Activity-Pw")));
        database = demo.root.filePath("demo/DEMO.sqlite");
        db::Connection connection;
        connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
        connection.open();
        // A second holder of the administrators' position, and the order process.
        connection.execute("INSERT INTO OV_USER (OV_USER, UNAME, NUNAME, USTATUS, ISADMIN, ISDEVELOPER) VALUES (2, "
                           "'maria', 'maria', 'Logged Out', '0', '0')");
        connection.execute("INSERT INTO OV_ORGAN (KUSER, OV_POS) VALUES (2, 1)");
        connection.execute("INSERT INTO OV_AGENT (AGENTNAME, FULLNAME, AG_NAME, AG_ID, AGENTTYPE, PLANNER) VALUES "
                           "('DEMO_FLOW', 'DEMO_FLOW', 'DEMO_FLOW', '', 'Assistant', '0')");
    }

    QString value(const QString& sql) const { return test::DemoDatabaseValue(database, sql); }

    // A new instance of the order process, started as the user at the screen would.
    QString startProcess(TDAppl& appl)
    {
        TZThread& session = *appl.MainContext;
        if (!started) {
            AgentLease prototype = LeaseAgent(QStringLiteral("DEMO_FLOW"), QString(), session);
            if (!prototype)
                return {};
            prototype->SetVar(QStringLiteral("__code"), 0, &session, flowCode());
            started = true;
        }
        SendAgentMessage(
            QStringLiteral("SERVER_AG"), QStringLiteral("start_agent"),
            {QStringLiteral("DEMO_FLOW"), session.UserName, QString(), QString(), QStringLiteral("NOWAIT")}, {},
            session.SessionKey, true, false, session);
        return value(
            "SELECT AGENTNAME FROM OV_AGENT WHERE AG_NAME = 'DEMO_FLOW' AND AG_ID <> '' ORDER BY OV_AGENT DESC");
    }

    QString openStep(const QString& code) const
    {
        return value("SELECT OV_STEP FROM OV_STEP WHERE STEP_CODE = '" + code
                     + "' AND FINISHED = 0 ORDER BY OV_STEP DESC");
    }

    test::DemoFolder demo;
    QString database;
    bool started = false;
};

TEST_F(DemoActivity, AJobOpenedFromTheListIsTakenWorkedForwardedSteppedBackReassignedAndEnded)
{
    auto answers = std::make_shared<Answers>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(answers, nullptr, [&](TDAppl& appl) {
        // The mouse reaches only what is on the screen: the window as a user's screen shows it.
        test::SizeMainWindowAsOnAScreen(appl);
        TZThread& session = *appl.MainContext;
        const QString instance = startProcess(appl);
        if (!instance.startsWith("DEMO_FLOW.") || openStep("Approve order") == "<none>") {
            ADD_FAILURE() << "the order process did not start: " << instance.toStdString() << " "
                          << answers->shown.join('\n').toStdString();
            return 0;
        }

        // The monitor of the sleeping instance: its run state's "note" becomes "rush".
        appl.Services.RunScript("call agent_view(\"" + instance + "\")", session, nullptr);
        TActivityWindow* owner = TActivityWindow::Find(QStringLiteral("OwnerView"));
        TAgentMonitorFrame* monitor = owner ? owner->Monitor() : nullptr;
        if (owner)
            keepPicture(*owner, "activity_monitor_opened.png");
        if (!monitor || monitor->Files()->Items()->Count() == 0) {
            ADD_FAILURE() << "the monitor shows no run state of " << instance.toStdString() << ": "
                          << answers->shown.join('\n').toStdString();
            return 0;
        }
        const int last = monitor->Files()->Items()->Count() - 1;
        doubleClickLine(monitor->Files(), last);
        TStringGrid* state = monitor->RunStateVars();
        int noteRow = -1;
        for (int r = 1; r < state->RowCount(); ++r)
            if (state->Cells(0, r) == u"note")
                noteRow = r;
        if (noteRow < 0) {
            ADD_FAILURE() << "the run state lists no variable \"note\"";
            return 0;
        }
        EXPECT_EQ(state->Cells(2, noteRow), "as planned");
        state->SetTopRow(std::max(1, noteRow - 2));
        clickCell(state, 0, noteRow);
        EXPECT_EQ(monitor->ValueEdit()->Text(), "as planned");
        typeOver(monitor->ValueEdit(), QStringLiteral("rush"));
        click(monitor->ChangeButton());
        EXPECT_EQ(state->Cells(2, noteRow), "rush") << answers->shown.join('\n').toStdString();
        keepPicture(*owner, "activity_monitor.png");
        owner->CloseWindow();
        QCoreApplication::processEvents();

        // The job list: a double click on the open job opens the activity window.
        if (!test::ClickMainWindowItem(appl, QStringLiteral("My jobs"))) {
            ADD_FAILURE() << "the main window has no \"My jobs\"";
            return 0;
        }
        TDForm* list = appl.Services.FindFormByResName("OV_MYJOBS_B.FM");
        TDList* rows = list ? FirstDataList(*list) : nullptr;
        if (!rows || !rows->Grid()) {
            ADD_FAILURE() << "the job list did not open: " << answers->shown.join('\n').toStdString();
            return 0;
        }
        const QString approve = openStep("Approve order");
        int approveRow = -1;
        int r = 0;
        for (rows->Rows()->first(); !rows->Rows()->eof() && approveRow < 0; rows->Rows()->next(), ++r)
            if (rows->Rows()->fieldByName("OV_STEP").asString() == approve)
                approveRow = r;
        rows->Rows()->first();
        QStringList listed;
        for (rows->Rows()->first(); !rows->Rows()->eof(); rows->Rows()->next())
            listed << rows->Rows()->field(0).fieldName() + u'=' + rows->Rows()->field(0).asString();
        REQUIRE_OR_END(approveRow >= 0, "the job list does not list step " << approve.toStdString() << ": "
                                                                           << listed.join(u',').toStdString());
        rows->Rows()->first();
        QCoreApplication::processEvents();
        TListGrid& grid = *rows->Grid();
        // The step's number, in the list's first column, is what a double click opens.
        const TRect cell = grid.CellRect(1, rows->TopDataRow() + approveRow);
        test::screen::DoubleClick(shownWidget(&grid),
                                  QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        TActivityWindow* window = TActivityWindow::Current();
        if (!window || !window->Guide()) {
            ADD_FAILURE() << "no activity window: " << answers->shown.join('\n').toStdString();
            return 0;
        }
        EXPECT_TRUE(window->ActivityText().startsWith("Approve order")) << window->ActivityText().toStdString();
        // The guide: the job's line, whose single job ran as the window opened.
        EXPECT_EQ(window->Guide()->Jobs()->Cells(0, 0), "Open the order");
        TDForm* order = appl.Services.FindFormByResName("ORDER_E.FM");
        REQUIRE_OR_END(order, "the job did not open the order");
        // The position's job: Take it, then Leave it is offered.
        EXPECT_FALSE(window->Button("LeaveitBtn")->Visible());
        clickWindowButton(window, "TakeitBtn");
        EXPECT_EQ(value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = " + approve), "admin");
        EXPECT_TRUE(window->Button("LeaveitBtn")->Visible());
        EXPECT_FALSE(window->Button("TakeitBtn")->Visible());
        keepPicture(*window, "activity_window_taken.png");

        // Forward waits for the order, which is changed and saved first.
        clickWindowButton(window, "ForwardBtn");
        EXPECT_TRUE(answers->shown.join('\n').contains("All Dependent Forms must be Closed!"));
        EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = " + approve), "0");
        TEdit1* notes = nullptr;
        TEdit1* number = nullptr;
        for (TEdit1* field : order->DataFields()) {
            if (field->Source().FieldName == "NOTES")
                notes = field;
            if (field->Source().FieldName == "ORDER_NO")
                number = field;
        }
        REQUIRE_OR_END(notes && number && notes->Editor(), "the order has no notes field");
        // The user types into the notes and leaves the field, which posts it into the record.
        test::screen::Click(shownWidget(notes->EditorControl()));
        test::sendKey(test::widgetOf(notes->EditorControl()), Qt::Key_End);
        test::screen::Type(test::widgetOf(notes->EditorControl()), QStringLiteral(" (approved)"));
        test::screen::Click(shownWidget(number->EditorControl()));
        appl.Services.RunScript("call CloseForm(\"1\")", session, order);
        QCoreApplication::processEvents();
        EXPECT_TRUE(value("SELECT NOTES FROM ORDERS WHERE ORDERS = 1").endsWith("(approved)"));

        answers->asked.clear();
        clickWindowButton(window, "ForwardBtn");
        EXPECT_EQ(answers->asked.size(), 1);
        EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = " + approve), "1");
        const QString ship = openStep("Ship order");
        EXPECT_EQ(value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = " + ship), "maria");
        // The value changed in the monitor reached the next activation.
        EXPECT_TRUE(value("SELECT PARAMS FROM OV_STEP WHERE OV_STEP = " + ship).startsWith("rush"));
        EXPECT_EQ(TActivityWindow::Current(), nullptr) << "the forwarded activity's window stays open";
        QCoreApplication::processEvents();

        // Back, from maria's job: the process returns to "Approve order".
        appl.Services.RunScript("call OpenBPMStep(" + ship + ", \"assignee\")", session, nullptr);
        window = TActivityWindow::Current();
        REQUIRE_OR_END(window, "no activity window: " << answers->shown.join('\n').toStdString());
        clickWindowButton(window, "BackBtn");
        QCoreApplication::processEvents();
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP = " + ship), "0");
        EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = " + approve), "0");

        // Reassign it: the chooser moves from admin to maria, who gets the job.
        appl.Services.RunScript("call OpenBPMStep(" + approve + ", \"assignee\")", session, nullptr);
        window = TActivityWindow::Current();
        REQUIRE_OR_END(window, "no activity window: " << answers->shown.join('\n').toStdString());
        QCoreApplication::processEvents();
        if (TDForm* reopened = appl.Services.FindFormByResName("ORDER_E.FM"))
            appl.Services.RunScript("call CloseForm(\"0\")", session, reopened);
        EXPECT_EQ(window->UserChooser()->Text(), "admin");
        if (window->ButtonsCollapsed())
            click(window->Button("expcoll"));
        click(window->UserChooser());
        // The click drops the list; Escape folds it, and the arrow keys step through the names
        // (the demo's other users, anna of the order process, may stand before her).
        if (QApplication::activePopupWidget())
            test::screen::Key(nullptr, Qt::Key_Escape);
        for (int down = 0; down < 5 && window->UserChooser()->Text() != "maria"; ++down)
            test::sendKey(window->UserChooser(), Qt::Key_Down);
        EXPECT_EQ(window->UserChooser()->Text(), "maria");
        clickWindowButton(window, "ReassignBtn");
        EXPECT_EQ(value("SELECT UNAME FROM OV_STEP WHERE OV_STEP = " + approve), "maria");

        // Cancel: the branch of the job ends.
        appl.Services.RunScript("call OpenBPMStep(" + approve + ", \"assignee\")", session, nullptr);
        window = TActivityWindow::Current();
        REQUIRE_OR_END(window, "no activity window: " << answers->shown.join('\n').toStdString());
        if (TDForm* reopened = appl.Services.FindFormByResName("ORDER_E.FM"))
            appl.Services.RunScript("call CloseForm(\"0\")", session, reopened);
        clickWindowButton(window, "CancelBtn");
        QCoreApplication::processEvents();
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP WHERE OV_STEP = " + approve + " AND FINISHED = 0"), "0");

        // A form opened from the activity forwards it: saved, closed, and the job goes on.
        startProcess(appl);
        const QString third = openStep("Approve order");
        appl.Services.RunScript("call OpenBPMStep(" + third + ", \"assignee\")", session, nullptr);
        window = TActivityWindow::Current();
        TDForm* jobForm = appl.Services.FindFormByResName("ORDER_E.FM");
        REQUIRE_OR_END(window && jobForm, "the job did not open its order");
        appl.Services.RunScript("call FormForward()", session, jobForm);
        QCoreApplication::processEvents();
        EXPECT_EQ(value("SELECT FINISHED FROM OV_STEP WHERE OV_STEP = " + third), "1");
        EXPECT_EQ(appl.Services.FindFormByResName("ORDER_E.FM"), nullptr);
        EXPECT_EQ(TActivityWindow::Current(), nullptr);

        // Successful End of another process.
        const QString second = startProcess(appl);
        const QString secondStep = openStep("Approve order");
        REQUIRE_OR_END(secondStep != "<none>", "the second process made no job");
        appl.Services.RunScript("call OpenBPMStep(" + secondStep + ", \"assignee\")", session, nullptr);
        window = TActivityWindow::Current();
        REQUIRE_OR_END(window, "no activity window: " << answers->shown.join('\n').toStdString());
        if (TDForm* reopened = appl.Services.FindFormByResName("ORDER_E.FM"))
            appl.Services.RunScript("call CloseForm(\"0\")", session, reopened);
        clickWindowButton(window, "EndBtn");
        QCoreApplication::processEvents();
        EXPECT_EQ(value("SELECT FINISHED FROM OV_PROCESS WHERE AGENT_ID = '" + second.section('.', 1) + "'"), "1");
        EXPECT_EQ(TActivityWindow::Current(), nullptr);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
