// Built-ins that reach windows and services the program has, run from scripts in the
// running demo (offscreen, in process):
// - agent_code opens a new agent's code in the "Create" view with the description and forms
//   given, and an existing agent's in the "CreatorView" without changing it; OpenAgentForm
//   opens the step's values only from a script that serves a step;
// - DocumentSharing refuses a record that is no document and a user who does not own it,
//   and opens the sharing form for the owner;
// - the platform's own forms open on the demo's rows with the commands their tools run.

#include "agents/agent.h"
#include "agents/source_procedure.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "core/users/user_rights.h"
#include "forms/dform.h"
#include "platform/db/connection.h"
#include "platform/ui/com_controls.h"
#include "platform/ui/ext_controls.h"
#include "platform/ui/std_controls.h"
#include "script/host.h"
#include "script/procedure.h"
#include "tests/support/demo_run.h"
#include "tests/support/test_support.h"
#include "workflow/activity/activity_window.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

// Closed windows are freed by the message loop: while the demo still runs, not in the next one.
void closeWindow(TActivityWindow* window)
{
    window->CloseWindow();
    QCoreApplication::processEvents();
}

void execute(const QString& database, const QString& sql)
{
    db::Connection connection;
    connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
    connection.open();
    connection.execute(sql);
}

TEST(DemoScriptReach, AgentCodeAndOpenAgentFormOpenTheAgentsWindow)
{
    RunDemo("Script-Reach-Pw-1", [](TDAppl& appl, DemoRun& run) {
        TZThread& session = *appl.MainContext;
        const auto script = [&](const QString& text) { appl.Services.RunScript(text, session, nullptr); };

        script("call agent_code(\"DEMO_FRESH\", \"Fresh checks\", \"60\", \"CUSTOMER_E.FM\", \"CUSTOMER\")");
        TActivityWindow* created = TActivityWindow::Find("Create");
        ASSERT_NE(created, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(created->Caption(), "Create New Agent");
        EXPECT_EQ(created->Pages()->Pages(0)->Caption(), "Code");
        EXPECT_EQ(created->Agent().GetVar("AgentDescr", 0), "Fresh checks");
        EXPECT_EQ(created->Agent().GetVar("PR_FNAME", 0), "CUSTOMER_E.FM");
        EXPECT_EQ(created->Agent().GetVar("PR_TNAME", 0), "CUSTOMER");
        EXPECT_EQ(created->Agent().GetVar("__timer_interval", 0), "60");
        closeWindow(created);
        // Opening the editor stores nothing: the Create button does.
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT COUNT(*) FROM OV_AGENT WHERE AG_NAME = 'DEMO_FRESH'"), "0");

        const QString description =
            DemoDatabaseValue(run.database, "SELECT VVAL FROM OV_STATUS WHERE ANAME = 'DEMO_REMINDER.' AND AVO LIKE "
                                            "'%AgentDescr%'");
        script("call agent_code(\"DEMO_REMINDER\", \"Another text\", \"1\", \"OTHER.FM\", \"OTHER\")");
        TActivityWindow* creator = TActivityWindow::Find("CreatorView");
        ASSERT_NE(creator, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(creator->Caption(), "Agent: DEMO_REMINDER");
        auto* code = dynamic_cast<TMemo*>(creator->FindComponent(u"CodeFrm"));
        ASSERT_NE(code, nullptr);
        EXPECT_TRUE(code->Text().contains("start_action")) << code->Text().toStdString();
        EXPECT_NE(creator->Agent().GetVar("AgentDescr", 0), "Another text");
        closeWindow(creator);
        EXPECT_EQ(DemoDatabaseValue(run.database, "SELECT VVAL FROM OV_STATUS WHERE ANAME = 'DEMO_REMINDER.' AND AVO "
                                                  "LIKE '%AgentDescr%'"),
                  description);

        // Outside a step the statement does nothing.
        script("call OpenAgentForm()");
        EXPECT_EQ(TActivityWindow::Find("UserView"), nullptr);
        // A job's script serving step 981 opens that step's values.
        execute(run.database, "INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER, AGENT_NAME, AGENT_ID, FINISHED) VALUES "
                              "(981, 'admin', 'FLOW', '7', 0)");
        execute(run.database, "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, STEP_ID, STEP_DESCR, FINISHED, ISTEP, UNAME) "
                              "VALUES (981, 981, 1, 'Check the stock', 0, 0, 'admin')");
        InMemoryAgent step;
        step.SetVar(QStringLiteral("OV_STEP"), QStringLiteral("981"), 0);
        RunSourceProcedure(QStringLiteral("proc Job()\ncall OpenAgentForm()\nend"), session, nullptr,
                           [&](TProcedure& p) { p.SetStepAgent(&step); });
        TActivityWindow* values = TActivityWindow::Find("UserView");
        ASSERT_NE(values, nullptr) << run.person->shown.join('\n').toStdString();
        EXPECT_EQ(values->Agent().GetVar("OV_STEP", 0), "981");
        ASSERT_EQ(values->Pages()->PageCount(), 1);
        EXPECT_EQ(values->Pages()->Pages(0)->Caption(), "Values");
        closeWindow(values);
    });
}

TEST(DemoScriptReach, DocumentSharingIsForTheDocumentsOwner)
{
    RunDemo("Script-Reach-Pw-2", [](TDAppl& appl, DemoRun& run) {
        TZThread& session = *appl.MainContext;
        const auto script = [&](const QString& text) { appl.Services.RunScript(text, session, nullptr); };

        script("call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")");
        ASSERT_NE(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr);
        const auto shared = [&] {
            run.person->shown.clear();
            script("call DocumentSharing()");
            return run.person->shown.join('\n');
        };
        EXPECT_TRUE(shared().endsWith("This Form is not a document!"));

        execute(run.database, "INSERT INTO OV_DOC (OV_DOC, FILE_NAME, TBLNAME, RID) VALUES (771, 'customer 3', "
                              "'CUSTOMER', '3')");
        UserRights& rights = session.State<UserRights>();
        const UserRights kept = rights;
        rights.Administrator = false;
        rights.Developer = false;
        EXPECT_TRUE(shared().endsWith("You are not the owner of this document!"));

        // Owned through a position the user holds: the sharing form is asked for.
        execute(run.database, "INSERT INTO OV_POS (OV_POS, POS_D) VALUES (771, 'Sharers')");
        execute(run.database,
                QStringLiteral("INSERT INTO OV_ORGAN (OV_POS, KUSER) VALUES (771, %1)").arg(session.UserKey.toInt()));
        execute(run.database, "INSERT INTO OV_DOC_PERM (OV_DOC, OV_POS, ISOWNER) VALUES (771, 771, '1')");
        const QString said = shared();
        EXPECT_FALSE(said.contains("not the owner")) << said.toStdString();
        EXPECT_FALSE(said.contains("not a document")) << said.toStdString();
        EXPECT_NE(appl.Services.FindFormByResName("OV_DOC_SHARE.FM"), nullptr) << said.toStdString();
        rights = kept;
    });
}

// The platform's own forms the tools open, installed with the demo as with every
// application: each opens on the demo's rows with the command its tool runs, and shows
// no error.
TEST(DemoScriptReach, ThePlatformsFormsOpenOnTheDemosRows)
{
    RunDemo("Script-Reach-Pw-3", [](TDAppl& appl, DemoRun& run) {
        TZThread& session = *appl.MainContext;
        const QString admin = session.UserKey;
        const QString desk = DemoDatabaseValue(run.database, "SELECT OV_POS FROM OV_POS WHERE POS_D = 'Sales desk'");
        const QString head = DemoDatabaseValue(run.database, "SELECT OV_POS FROM OV_POS WHERE DHEAD = '1'");
        ASSERT_FALSE(desk.isEmpty() || head.isEmpty());
        struct Case {
            QString command, form;
            int fewestRows;
            QString someCell;  // a text one of the list's cells shows; empty: any
        };
        const std::vector<Case> cases = {
            {"call OpenFormTop(\"ptBrowse\";\"OV_DBSCHEMA0.FM\";\"QRY.DATA\")", "OV_DBSCHEMA0.FM", 3, ""},
            {"call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA1.FM\",\"QRY.DATA\",1)", "OV_DBSCHEMA1.FM", 1, ""},
            {"call OpenFormTop(\"ptBrowse\";\"OV_DBSCHEMA2.FM\";\"QRY.DATA\")", "OV_DBSCHEMA2.FM", 1, "CUSTOMER"},
            {"call OpenFormTop(\"ptBrowse\";\"OV_ACTMAP.FM\";\"QRY.DATA\")", "OV_ACTMAP.FM", 1, ""},
            {"call OpenFormTop(\"ptBrowse\",\"OV_DATAUPDATELOG_B.FM\",\"QRY.DATA\",\"USER_MODE\",\"" + admin + "\")",
             "OV_DATAUPDATELOG_B.FM", 0, ""},
            {"call OpenFormTop(\"ptBrowse\";\"OV_DEF_DOCPERM1.FM\";\"QRY.DATA\")", "OV_DEF_DOCPERM1.FM", 0, ""},
            {"call OpenFormTop(\"ptBrowse\",\"OV_ACTIVEAGENTS.FM\",\"QRY.DATA\")", "OV_ACTIVEAGENTS.FM", 1, ""},
            {"call OpenFormTop(\"ptBrowse\",\"OV_ORGAN_JOBS_B.FM\",\"QRY.DATA\"," + desk + ")", "OV_ORGAN_JOBS_B.FM", 0,
             ""},
            {"call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_STUF_B.FM\",\"QRY.DATA\",\"FILTER_DEPART\"," + head + ")",
             "OV_ORGANOGRAMME_STUF_B.FM", 3, "Plant"},
            {"call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_STUF2_B.FM\",\"QRY.DATA\",\"FILTER_DEPART\"," + head
                 + ")",
             "OV_ORGANOGRAMME_STUF2_B.FM", 1, "anna"},
            {"call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_JOBS_B.FM\",\"QRY.DATA\",\"FILTER_DEPART\"," + head + ")",
             "OV_ORGANOGRAMME_JOBS_B.FM", 0, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.form.toStdString());
            run.person->shown.clear();
            appl.Services.RunScript(c.command, session, nullptr);
            TDForm* form = appl.Services.FindFormByResName(c.form);
            ASSERT_NE(form, nullptr) << run.person->shown.join('\n').toStdString();
            auto* list = dynamic_cast<TDList*>(form->FindComponent(u"List1"));
            ASSERT_NE(list, nullptr);
            EXPECT_GE(list->FilledRows(), c.fewestRows);
            if (!c.someCell.isEmpty()) {
                bool found = false;
                for (int row = list->TopDataRow(); row < list->TopDataRow() + list->FilledRows(); ++row)
                    for (int column = 0; column < list->Grid()->ColCount(); ++column)
                        found = found || list->Grid()->Cells(column, row) == c.someCell;
                EXPECT_TRUE(found) << c.someCell.toStdString();
            }
            EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join('\n').toStdString();
            EXPECT_TRUE(form->RenderImage().save(test::outputFolder() + "/platform_form_" + c.form + ".png"));
            appl.Services.RunScript("call CloseForm(\"0\")", session, form);
        }
    });
}

}  // namespace
}  // namespace zentra
