// The planner control on a form, offscreen: record 10024 read and written, then a planner
// schedules the list's step by selecting cells with the mouse and its menu, resizes and
// moves the item by dragging, and deletes with the Delete key, each checked in what the
// control sent the server agent and what the planner then shows; the form's hooks veto and
// hear. A calendar item is closed as scheduled from its menu.

#include "app/form_ports_wiring.h"
#include "builtins/forms/form_access.h"
#include "builtins/forms/form_command_families.h"
#include "controls/register_controls.h"
#include "core/users/user_rights.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/day_number.h"
#include "platform/format/marked_number.h"
#include "platform/ui/forms.h"
#include "platform/ui/peer.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_widget.h"
#include "script/engine.h"
#include "script/host.h"
#include "storage/resources/res_stream.h"
#include "tests/controls/record_bytes.h"
#include "tests/forms/sqlite_app_fixture.h"
#include "tests/support/screen_input.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// Drives the planner control through real mouse and key events against a fake server agent, and
// checks three things: the arguments sent, the items then shown and the notes left by script
// hooks. Each fixture test opens a form from a saved resource, loads a schedule with showWeek and
// only then points at cells, because item rows exist only after a load. Replies must be set before
// the click or drag that sends the command, since the answer is used at once. Times are fractions
// of a day, so 09:00 is 9.0 / 24, and this Monday is day 0 of each week shown.
const double kMonday = daynum::fromDate(QDate(2026, 12, 14));

// Expected arguments are built with the formatter used for marked numbers, so comparisons are on
// exact text, not on rounded doubles.
QString n(double value)
{
    return MarkedNumberText(value);
}

// The server agent as far as the planner needs it: every command kept, each answered by
// the reply the test set for its action (the schedule for a load).
struct FakeServer {
    // Kept in sending order and never cleared, so count() covers the whole test, including loads
    // made by earlier steps.
    std::vector<QStringList> sent;
    QStringList schedule;
    // A name without an entry here gets the "Not planned" failure, so a test that expects a change
    // to succeed has to set its reply first.
    std::map<QString, QStringList> replies;  // by sub-event or step-event name
    QStringList operator()(const QStringList& arguments)
    {
        sent.push_back(arguments);
        if (arguments.value(1) == u"LoadActivityScheduler")
            return schedule;
        // Step events carry their own name one place further on: with "StepEvent" at 4, the key is
        // argument 5, such as "start_step". Other commands are keyed by argument 4, such as
        // "OnScheduleJob".
        const QString key = arguments.value(4) == u"StepEvent" ? arguments.value(5) : arguments.value(4);
        return replies.count(key)
                   ? replies[key]
                   : QStringList{QStringLiteral("1"), QStringLiteral("failed"), QStringLiteral("Not planned")};
    }
    QStringList last(const QString& action) const
    {
        // Searches from the newest command back, so a repeated action yields its latest arguments.
        // The name may stand at place 4, 5 or 1, which lets one helper find sub-events, step
        // events and plain commands alike.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->value(4) == action || it->value(5) == action || it->value(1) == action)
                return *it;
        // An empty list means the action was not sent; value() on it gives empty strings, so tests
        // assert that it is not empty before they compare single arguments.
        return {};
    }
    int count(const QString& action) const
    {
        int c = 0;
        // The three comparisons are joined by || before being added, so a command counts once even
        // if the name stands in more than one place.
        for (const QStringList& a : sent)
            c += a.value(4) == action || a.value(5) == action || a.value(1) == action;
        return c;
    }
};

QStringList itemRow(const QString& key, const QString& date, const QString& from, const QString& to,
                    const QString& state)
{
    // The fields are read by position, so the empty ones must stay. The date appears twice, and
    // the times are text while the one-hour value near the end is a day fraction.
    return {QString(),
            date,
            QStringLiteral("Press panels"),
            key,
            QStringLiteral("1"),
            date,
            from,
            to,
            QString(),
            QString(),
            QString(),
            QString(),
            n(40),
            n(0),
            QStringLiteral("0"),
            QStringLiteral("0"),
            QStringLiteral("0"),
            state,
            n(1.0 / 24),
            n(0)};
}

// The screen's script host as the program has it: a form's expressions reach the
// functions of the form's own code.
class FormsHost : public ScriptHost {
public:
    bool IsGuiMode() const override { return true; }
    TProcedure* FormProcedures(ControlRef form) const override
    {
        // The cast is unchecked: the engine must pass only references to forms here. A null form
        // yields no procedures.
        return form ? static_cast<TDForm*>(form)->Code() : nullptr;
    }
};

class SchedulerFrameTest : public test::SqliteAppFixture {
protected:
    void SetUp() override
    {
        // A process-wide switch, turned on before any form exists and turned off again in TearDown
        // so that later tests start without it.
        ui::SetInteractive(true);
        ASSERT_NO_FATAL_FAILURE(openApplication({
            {"OV_STEP",
             "OV_STEP",
             {{"OV_STEP", 14},
              {"COMM", 1, 40},
              {"ANALYSIS_FLAG", 1, 2},
              {"QUANT0", 6},
              {"QUANT_SCHED", 6},
              {"SETUP_MIN", 6},
              {"CLEANUP_MIN", 6},
              {"RATE_HR", 6},
              {"BATCH", 6},
              {"OV_PROCESS", 3}},
             {{"OV_STEP_KEY", "OV_STEP"}}},
            {"OV_STEP_SCHED",
             "OV_STEP_SCHED",
             {{"OV_STEP_SCHED", 14}, {"OV_STEP", 3}, {"QUANT0", 6}, {"QUANT1", 6}},
             {{"OV_STEP_SCHED_KEY", "OV_STEP_SCHED"}}},
            {"OV_POS", "OV_POS", {{"OV_POS", 14}, {"POS_D", 1, 40}}, {{"OV_POS_KEY", "OV_POS"}}},
        }));
        // 100 in all with 40 already scheduled leaves 60, the figure the menu caption and the
        // OnScheduleJob arguments are checked against. As the table's first row it has key 1,
        // which the tests expect as the step's key.
        exec("INSERT INTO OV_STEP (COMM, ANALYSIS_FLAG, QUANT0, QUANT_SCHED, SETUP_MIN, CLEANUP_MIN, RATE_HR, BATCH,"
             " OV_PROCESS) VALUES ('Press panels', '1', 100, 40, 15, 0, 50, 0, 3)");
        // The first row again, so the form's POSID=1 finds it and the planner takes its title
        // "Workshop" from it.
        exec("INSERT INTO OV_POS (POS_D) VALUES ('Workshop')");
        engine = std::make_unique<ScriptEngine>(&host);
        // Gives the test scripts a way to report: a hook calls Note and the test reads the text
        // from notes, in call order.
        engine->commands().add(QStringLiteral("Note"), [this](CommandCall& call) { notes << call.args.at(0); });
        // The runtime keeps working with this engine, and the registrations below must be done
        // before openPlanForm builds or loads a form that holds a planner.
        runtime = std::make_unique<FormRuntime>(app, *engine);
        RegisterFormPorts(app, *runtime);
        RegisterFormControls(*runtime);
        RegisterFormFunctions(*engine);
        RegisterSchedulerView(*runtime);

        // One flat list, read by position: two shifts that meet at 14:00, the first with a
        // 30-minute break from 10:00, the second with none. Inserting or dropping a value would
        // shift all that follows.
        server.schedule = QStringList{"4711",  "2",     "1", "06:00", "14:00", "1", "10:00", n(30), "2",
                                      "14:00", "22:00", "0", "",      n(0),    "1", "4",     "2"};
        // Press has key 11 and ends with the count of its items, 1, so exactly one item row must
        // follow. Lathe, key 12, has none.
        server.schedule += {"0", "Press", "11", "4", "0", "1"};
        server.schedule += itemRow("91", "15/12/2026", "06:00", "07:00", "NONSTARTED");
        server.schedule += {"0", "Lathe", "12", "4", "0", "0", "0"};
    }
    void TearDown() override
    {
        // The form goes first, while the runtime and the application it uses still exist; frame
        // and widget dangle from here on. Deleting is harmless when a test never opened a form, as
        // the pointer is then null.
        delete form;
        // Carries out releases that the form's end left pending, before the runtime is destroyed.
        ui::ProcessReleases();
        runtime.reset();
        ui::SetInteractive(false);
        SqliteAppFixture::TearDown();
    }

    // A browse of the steps with the planner below the list; the form's script configures
    // the planner at its start and holds the hooks.
    void openPlanForm(const QStringList& hooks)
    {
        // The form is built, saved to PLAN.FM and destroyed, then opened from that resource, so
        // the planner under test has gone through its own record. The asserts only leave this
        // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        FormSpec spec;
        spec.Title = QStringLiteral("Production plan");
        spec.Width = 1100;
        spec.Height = 700;
        // Form_Start finds the planner by the name "_SCHEDULER", which the control gives itself;
        // the hooks are appended after its "end" as further procedures of the same code.
        spec.Code =
            QStringList{"lib", "proc Form_Start(ref)", "  planner = FindComponent(ref, \"_SCHEDULER\")",
                        "  call SetScheduler(planner, \"DATA=OV_STEP;\", \"MODE=ACTIV_SCHED;POSID=1;DAYS=7\")", "end"}
            + hooks;
        FormGroupSpec group;
        group.Table = QStringLiteral("OV_STEP");
        group.Key = QStringLiteral("OV_STEP");
        group.Mode = TTask::ptBrowse;
        group.DisplayType = 1;
        group.Width = 1060;
        group.Height = 120;
        spec.Groups.push_back(group);
        {
            // The inner block ends the built form, and with it the frame it owns, before the file
            // is opened.
            const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
            auto* frame = new TSchedulerFrame(built.get());
            frame->SetParent(built.get());
            frame->SetBounds(10, 140, 1060, 520);
            SaveFormResource(*built, dir.filePath(QStringLiteral("PLAN.FM")), false);
        }
        FormOpenRequest request;
        request.Session = app.MainContext;
        request.Arguments = {QStringLiteral("ptBrowse"), QStringLiteral("PLAN.FM"), QStringLiteral("WORK.OV_STEP")};
        form = runtime->OpenForm(request);
        ASSERT_TRUE(form);
        form->Show();
        frame = dynamic_cast<TSchedulerFrame*>(form->FindComponent(QStringLiteral("_SCHEDULER")));
        ASSERT_TRUE(frame);
        // The planner must have been set up by Form_Start at this point; if not, the notes and the
        // frame's address help to tell why.
        ASSERT_TRUE(frame->Built()) << notes.join(" | ").toStdString() << " frame " << AddressOf(frame).toStdString();
        // Connected after Form_Start has run, so the fake server sees only what is sent from here
        // on. The captured fixture outlives the form, which TearDown deletes.
        frame->Send = [this](const QStringList& a) { return server(a); };
        frame->ShowMessage = [this](const QString& text) { messages << text; };
        ASSERT_TRUE(frame->Peer());
        widget = static_cast<SchedulerWidget*>(frame->Peer()->Widget());
        // A known size, with the events processed, so that PointOf gives points inside the
        // viewport that match what is painted.
        widget->resize(1060, 520);
        QApplication::processEvents();
    }

    // The week of 14 December 2026 on the date picker, then the refresh button.
    void showWeek()
    {
        widget->DateEdit()->setDate(QDate(2026, 12, 14));
        QTest::mouseClick(widget->Button(0), Qt::LeftButton);
    }
    QWidget* viewport() const { return widget->Planner()->viewport(); }
    // The position is a row: resource index times 7 plus the day from Monday. Row 1 is Press on
    // Tuesday, row 9 (7 + 2) Lathe on Wednesday. Hours become a day fraction, so 8.5 is 08:30.
    QPoint at(int position, double hours) const { return widget->Planner()->PointOf(position, hours / 24); }
    void drag(QPoint from, QPoint to) { zentra::test::screen::Drag(viewport(), from, to, {}, 1); }
    void clickEntry(int entry)
    {
        // The menu's buttons are named by entry number, so the sched_menu constants find them
        // whatever the caption says.
        auto* button = widget->ItemMenu()->findChild<QPushButton*>(QStringLiteral("entry%1").arg(entry));
        ASSERT_TRUE(button) << "menu entry " << entry;
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets work queued by the click finish before the caller looks at the server or the items.
        QApplication::processEvents();
    }

    // The order matters: members are destroyed in reverse, so the engine outlives the runtime that
    // refers to it, and the host outlives the engine.
    FormsHost host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<FormRuntime> runtime;
    // Owned by the test and deleted in TearDown; frame and widget belong to it and must not be
    // deleted on their own.
    TDForm* form = nullptr;
    TSchedulerFrame* frame = nullptr;
    SchedulerWidget* widget = nullptr;
    FakeServer server;
    QStringList notes, messages;
};

TEST(SchedulerRecord, ReadsItsPlaceAndSkipsTagsItDoesNotKnow)
{
    TForm owner(nullptr);
    auto* frame = new TSchedulerFrame(&owner);
    // The unknown tag 9 stands before tag 5, so a correct alignment shows that the reader skipped
    // exactly the three bytes of "xyz" and stayed in step.
    TRes res(
        test::RecordBytes(10024).int32(1, 40).int32(2, 8).int32(3, 900).int32(4, 300).raw(9, "xyz").byte(5, 5).end());
    res.Version = 2;
    // Takes the record's kind off the stream first; LoadFromRes starts at the tags that follow.
    EXPECT_EQ(res.ReadKindWord(), 10024);
    frame->LoadFromRes(res);
    EXPECT_EQ(frame->Name(), "_SCHEDULER");
    EXPECT_EQ(frame->Top(), 40);
    EXPECT_EQ(frame->Width(), 900);
    EXPECT_EQ(frame->Align(), alClient);
    TRes written;
    // Tag 9 is not carried over: only the five known tags are written, in the order they were
    // read.
    frame->SaveToRes(written);
    EXPECT_EQ(written.Memory(),
              test::RecordBytes(10024).int32(1, 40).int32(2, 8).int32(3, 900).int32(4, 300).byte(5, 5).end());
    EXPECT_EQ(frame->InspectorValues(), QStringList({"40", "8", "900", "300", "Client"}));
}

// An administrator's cost sheet asks the server to cost the item first, with the item, its
// step and its day, then opens the item's cost rows.
TEST_F(SchedulerFrameTest, TheCostSheetHasTheItemCostedBeforeItOpens)
{
    ASSERT_NO_FATAL_FAILURE(openPlanForm({}));
    // Set before the right click, as the test expects the cost sheet entry for an administrator.
    app.MainContext->State<UserRights>().Administrator = true;
    QStringList opened;
    // The check runs inside the callback, because afterwards the count would be 1 in either order.
    frame->RunCommand = [&](const QString& command) {
        opened << command;
        EXPECT_EQ(server.count("abc_schedcalculation"), 1) << "costed before the sheet opens";
    };
    frame->SetScheduler("MODE=ACTIV_USER;USERID=2");
    // A calendar load is shorter: no shifts or resources, just the item count and the row. It must
    // be in place before showWeek loads it.
    server.schedule = QStringList{"4711", "1"} + itemRow("70", "16/12/2026", "09:00", "10:30", "NONSTARTED");
    showWeek();
    ASSERT_EQ(frame->Items().size(), 1u);
    // Row 2 is Wednesday the 16th, and 09:30 lies inside the item's 09:00 to 10:30.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, at(2, 9.5));
    ASSERT_TRUE(frame->MenuShown());
    ASSERT_TRUE(frame->Menu()[sched_menu::CostSheet].visible);
    clickEntry(sched_menu::CostSheet);
    // This command carries its name at place 1. The fake has no reply for it and answers with its
    // failure, yet the sheet is still expected to open.
    EXPECT_EQ(server.last("abc_schedcalculation").mid(1),
              (QStringList{"abc_schedcalculation", "synch", "70", frame->Items()[0].record.stepKey, "16/12/2026"}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains("\"OV_COST_B1.FM\"")) << opened[0].toStdString();
}

TEST_F(SchedulerFrameTest, APlannerSchedulesResizesMovesAndDeletesWithTheMouse)
{
    ASSERT_NO_FATAL_FAILURE(openPlanForm(
        {"fun Sched_BeforeDeleteActivity(key, s, e)", "  result = \"1\"", "  if key = \"91\" then",
         "    result = \"0\"", "  endif", "end",
         "proc Sched_AfterCreateActivity(sdate, stepkey, itemkey, qty, poskey, groupkey)", "  call Note(\"created\")",
         "  call Note(itemkey)", "  call Note(groupkey)", "end", "proc Sched_AfterMoveActivity(itemkey)",
         "  call Note(\"moved\")", "  call Note(itemkey)", "end"}));
    EXPECT_EQ(frame->Settings().title, "Workshop");
    showWeek();
    const QStringList load = server.last("LoadActivityScheduler");
    ASSERT_FALSE(load.isEmpty());
    // The mode, the first day, the number of days and the planner's title, in that order.
    EXPECT_EQ(load.mid(4, 4), QStringList({"ACTIV_SCHED", n(kMonday), "7", "Workshop"}));
    // Two resources times seven days.
    EXPECT_EQ(frame->Layout().positionCount, 14);
    ASSERT_EQ(frame->Items().size(), 1u);
    EXPECT_EQ(frame->Items()[0].record.position, 1);  // Press, Tuesday

    // Cells from 08:00 to 09:00 on Press's Tuesday, then "Schedule" from the background's menu.
    drag(at(1, 8), at(1, 8.9));
    ASSERT_TRUE(frame->HasCellSelection());
    QTest::mouseClick(viewport(), Qt::RightButton, {}, at(1, 8.5));
    ASSERT_TRUE(frame->MenuShown());
    EXPECT_TRUE(frame->Menu()[sched_menu::ScheduleRest].visible);
    EXPECT_EQ(frame->Menu()[sched_menu::ScheduleRest].caption, "Schedule Rest Quantity 60");
    // The reply gives a span of one hour without a break and the new item's key, 95; from 08:00
    // this puts the end at 09:00.
    server.replies["OnScheduleJob"] = {"1", "ok", n(1.0 / 24), n(0), n(100), n(100), "95", n(60), "Press panels"};
    clickEntry(sched_menu::Schedule);
    const QStringList created = server.last("OnScheduleJob");
    ASSERT_FALSE(created.isEmpty());
    EXPECT_EQ(created.value(5), "1");                         // the list's step
    EXPECT_EQ(created.value(6), n(60));                       // the rest to plan
    EXPECT_EQ(created.value(11), n(kMonday + 1 + 8.0 / 24));  // Tuesday 08:00
    EXPECT_EQ(created.value(12), "11");                       // Press
    // Two pairs of break start and end as day fractions: 10:00 to 10:30 from the first shift's 30
    // minutes, then zeros for the shift without a break.
    EXPECT_EQ(created.value(20), "2;" + n(10.0 / 24) + ";" + n(10.5 / 24) + ";0;0");
    EXPECT_FALSE(frame->MenuShown());
    const int made = frame->ItemIndexOfKey("95");
    ASSERT_GE(made, 0);
    EXPECT_NEAR(frame->Items()[size_t(made)].endTime, 9.0 / 24, 1e-9);
    // The hook's group key is Press's 11, the same as was sent to the server.
    EXPECT_EQ(notes.mid(notes.indexOf("created"), 3), QStringList({"created", "95", "11"}));

    // Its right edge dragged an hour on: 08:00 to 10:00.
    server.replies["OnChangeScheduledTime"] = {"1", "ok", n(2.0 / 24), n(0), n(100), n(100), n(100), "Press panels"};
    // Grabbed three minutes inside the 09:00 end, close enough to count as the edge; a grab
    // further in would move the item instead. The release at 09:57 gives an end of 10:00.
    drag(at(1, 8.95), at(1, 9.95));
    const QStringList sized = server.last("OnChangeScheduledTime");
    ASSERT_FALSE(sized.isEmpty());
    EXPECT_EQ(sized.value(5), "95");
    EXPECT_EQ(sized.value(13), n(8.0 / 24));
    EXPECT_EQ(sized.value(14), n(10.0 / 24));

    // Dragged onto Lathe's Wednesday (row 9) at 09:00: across the 10:00 break, which the
    // server adds to its span.
    server.replies["OnChangeScheduledPosition"] = {"1", "ok", n(2.5 / 24), n(0.5 / 24)};
    // Picked up 30 minutes after its start and dropped at 09:30, so the start becomes 09:00: the
    // grab offset is kept.
    drag(at(1, 8.5), at(9, 9.5));
    const QStringList moved = server.last("OnChangeScheduledPosition");
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.value(5), "95");
    EXPECT_EQ(moved.value(6), n(kMonday + 2 + 9.0 / 24));
    EXPECT_EQ(moved.value(8), "12");
    const PlannerItem& after = frame->Items()[size_t(frame->ItemIndexOfKey("95"))];
    EXPECT_EQ(after.record.position, 9);
    // The two working hours plus the half-hour break make 2.5 hours from 09:00, so the item ends
    // at 11:30.
    EXPECT_NEAR(after.endTime, 11.5 / 24, 1e-9);
    EXPECT_EQ(notes.mid(notes.indexOf("moved"), 2), QStringList({"moved", "95"}));

    // The Delete key: the hook keeps item 91; item 95 goes.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(1, 6.5));
    QTest::keyClick(viewport(), Qt::Key_Delete);
    EXPECT_EQ(server.count("OnScheduledDelete"), 0);
    EXPECT_GE(frame->ItemIndexOfKey("91"), 0);
    server.replies["OnScheduledDelete"] = {"1", "ok", n(40), n(40)};
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(9, 9.5));
    QTest::keyClick(viewport(), Qt::Key_Delete);
    EXPECT_EQ(server.last("OnScheduledDelete").mid(5, 2), QStringList({"95", "1"}));
    EXPECT_EQ(frame->ItemIndexOfKey("95"), -1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(SchedulerFrameTest, ARefusedChangeStaysOnTheScreenAndTellsWhy)
{
    ASSERT_NO_FATAL_FAILURE(openPlanForm({}));
    showWeek();
    // Row 8 is Lathe's Tuesday (7 + 1), at the same hour.
    drag(at(1, 6.5), at(8, 6.5));  // no reply set: the server refuses
    EXPECT_EQ(server.count("OnChangeScheduledPosition"), 1);
    EXPECT_EQ(messages, QStringList({"Not planned"}));
    // The item is not put back: it stays where it was dropped although the server said no.
    EXPECT_EQ(frame->Items()[0].record.position, 8);
}

TEST_F(SchedulerFrameTest, ViewOnlyRefusesItemChangesButOffersScheduling)
{
    ASSERT_NO_FATAL_FAILURE(openPlanForm({}));
    // Only VIEW is given; the mode and the seven days set by Form_Start must still hold, since the
    // rows below depend on them.
    frame->SetScheduler("VIEW=1");
    showWeek();
    drag(at(1, 6.5), at(8, 6.5));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, at(1, 6.5));
    EXPECT_FALSE(frame->MenuShown());  // no item menu
    EXPECT_EQ(server.count("OnChangeScheduledPosition"), 0);
    EXPECT_EQ(frame->Items()[0].record.position, 1);
    // Thursday noon on Press holds no item, so this is the background's menu.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, at(3, 12));
    EXPECT_TRUE(frame->MenuShown());
    EXPECT_TRUE(frame->Menu()[sched_menu::Schedule].visible);
}

TEST_F(SchedulerFrameTest, ZoomButtonsStepTheUnitAndLoadAgain)
{
    ASSERT_NO_FATAL_FAILURE(openPlanForm({}));
    showWeek();
    const int loads = server.count("LoadActivityScheduler");
    QTest::mouseClick(widget->Button(1), Qt::LeftButton);
    EXPECT_EQ(frame->DisplayUnit(), 5);
    EXPECT_EQ(frame->SlotsPerHour(), 12);
    // Units of 5 minutes make 12 slots an hour, so slot 72 is 06:00, the start of the first shift.
    EXPECT_EQ(frame->Layout().axis.displayStart, 72);
    // The unit is already the smallest, so this click changes nothing and must not load again.
    QTest::mouseClick(widget->Button(1), Qt::LeftButton);
    EXPECT_EQ(frame->DisplayUnit(), 5);
    EXPECT_EQ(server.count("LoadActivityScheduler"), loads + 1);
}

TEST_F(SchedulerFrameTest, CloseAsScheduledStartsAndFinishesAtThePlannedTimes)
{
    ASSERT_NO_FATAL_FAILURE(
        openPlanForm({"proc Sched_AfterFinishActivity(stepkey, itemkey, qty, eventdate)", "  call Note(\"finished\")",
                      "  call Note(itemkey)", "  call Note(eventdate)", "end"}));
    // Replaces the planner's database lookups. The statement's text picks the answer and the first
    // match wins; the fallback "5" also serves statements not named here.
    frame->Lookup = [](const QString& statement, const QStringList&) {
        if (statement.contains("UNAME"))
            return QStringLiteral("Anna");
        if (statement.contains("COUNT("))
            return QStringLiteral("1");
        if (statement.contains("OV_POS_SHIFT_DAY FROM"))
            return QStringLiteral("44");
        return QStringLiteral("5");
    };
    frame->SetScheduler("MODE=ACTIV_USER;USERID=2");
    server.schedule = QStringList{"4711", "1"} + itemRow("70", "16/12/2026", "09:00", "10:30", "NONSTARTED");
    showWeek();
    ASSERT_EQ(frame->Items().size(), 1u);
    EXPECT_EQ(frame->HeaderTitle(7), "Anna");

    QTest::mouseClick(viewport(), Qt::RightButton, {}, at(2, 9.5));
    ASSERT_TRUE(frame->MenuShown());
    EXPECT_TRUE(frame->Menu()[sched_menu::Start].visible);
    EXPECT_TRUE(frame->Menu()[sched_menu::CloseAsScheduled].visible);
    EXPECT_FALSE(frame->Menu()[sched_menu::PerformanceSheet].visible);
    // One click sends two step events, start and then finish, so both replies must be ready.
    server.replies["start_step"] = {"1", "ok", "WORKING"};
    server.replies["finish_step"] = {"1", "ok", "FINISHED"};
    clickEntry(sched_menu::CloseAsScheduled);
    const QStringList start = server.last("start_step");
    const QStringList finish = server.last("finish_step");
    ASSERT_FALSE(start.isEmpty());
    ASSERT_FALSE(finish.isEmpty());
    // Start and finish carry the planned 09:00 and 10:30, not the time of the click.
    EXPECT_EQ(start.value(7), n(9.0 / 24));
    EXPECT_EQ(finish.value(7), n(10.5 / 24));
    EXPECT_EQ(start.value(8), "44");
    EXPECT_EQ(start.value(10), "70;;;5;;;;");
    EXPECT_EQ(finish.value(13), "1");
    // Comes from the finish reply, which has to be applied after the start reply's "WORKING".
    EXPECT_EQ(frame->Items()[0].record.state, "FINISHED");
    EXPECT_EQ(frame->Items()[0].colour, *sched::StateColour("FINISHED"));
    EXPECT_EQ(notes.mid(notes.indexOf("finished"), 3), QStringList({"finished", "70", "16/12/2026"}));
}

}  // namespace
}  // namespace zentra
