// The platform's own forms in the demo's client, as a user meets them: every form the
// program's tools and windows open is there and opens on the application's schema (none is
// "missing", none names a table or field the schema lacks), and the record forms among them
// take what the user types and save it; a task saved from the project's diagram shows on it.

#include "admin/system_forms/system_forms.h"
#include "application/appl.h"
#include "builtins/forms/form_access.h"
#include "controls/diagram_canvas.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "core/users/appl_users.h"
#include "core/users/password_hash.h"
#include "core/users/user_passwords.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "planning/diagrams/tree_diagram_window.h"
#include "platform/db/connection.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/std_controls.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_run.h"
#include "tests/support/demo_session.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zentra {
namespace {

using test::doubleClickRow;
using test::fieldOf;
using test::keyInField;
using test::typeInto;
namespace screen = test::screen;

// Keeps what the program shows; a form closed with changes lets them go.
class Keeper : public test::MessageKeeper {
public:
    // Discard lets a form with typed values close without a dialog, so closing stores nothing
    // here: a test that wants a value in the database has to press the form's SaveButton first.
    UnsavedChanges AskSaveChanges(const QString&) override { return UnsavedChanges::Discard; }
    // Every question is answered yes. Its body goes into the same `shown` list as the program's
    // other messages, so a check that searches `shown` reads the questions too, and a failure
    // report prints them.
    bool Ask(const QString&, const QString& body, const QStringList&, const QString&, const QString&) override
    {
        shown << body;
        return true;
    }
};

// How each of the platform's forms is opened: a list on its query, a record form on a new
// record of its table, a form without data on the parameters.
const char* const kOpenings[] = {
    "call OpenFormTop(\"ptBrowse\",\"OV_DEMOREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_SCHED_PERF_E.FM\",\"WORK.OV_STEP_SCHED_PERF\",1,\"?=OV_STEP_SCHED_PERF\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_HISTORY.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROCESS_UPDATES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROOD.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_CHAT1.FM\",\"WORK.OV_CHAT\",1,\"?=OV_CHAT\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA0.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DBSCHEMA2.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DEF_DOCPERM0.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DEF_DOCPERM1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DEF_DOCPERM2.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ACTMAP.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DATAUPDATELOG_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_JOBS_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_STUF_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ORGANOGRAMME_STUF2_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ORGAN_JOBS_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ACTIVEAGENTS.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ACTIVEAGENTS1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_DOC_SHARE.FM\",\"WORK.OV_DOC\",1,\"?=OV_DOC\")",
    "call OpenFormTop(\"ptAppend\",\"OV_FORM_BR_SQL_E.FM\",\"WORK.OV_FORM_BR_SQL\",1,\"?=OV_FORM_BR_SQL\")",
    "call OpenFormTop(\"ptAppend\";\"OV_CHANGEPASS.FM\";\"WORK.PARAMV\";1)",
    "call OpenFormTop(\"ptAppend\",\"OV_METRIC_VAL_E.FM\",\"WORK.OV_METRIC_VAL\",1,\"?=OV_METRIC_VAL\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ACCOUNT_ACCREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_EVENT_ACCREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BUSINESS_ACCREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_GOOD_ACCREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_SECUR_ACCREC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_CONTACT_MAIL_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BUSINESS_MAIL_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_CATEGORY_ENT_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RELATED_RECORD_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ENTITY_PROCESSES_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BPM_JOBS11.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BPM_JOBS11_OLD.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BPM_MYINFO.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_FILES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ALLFILES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_SEARCHDOC_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ATTACHINTERNAL.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MYCOLLEAGUES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MYPROCEDURES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_CONTACTS.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BUSINESSES.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_CONTACT_MADDRES_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MAILPROT_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_MAILPROT_E.FM\",\"WORK.OV_MAILPROT\",1,\"?=OV_MAILPROT\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_BUSINESS_SEARCH.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_GOODS_SEARCH.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_BUSINESS_E.FM\",\"WORK.OV_BUSINESS\",1,\"?=OV_BUSINESS\")",
    "call OpenFormTop(\"ptAppend\",\"OV_CONTACT_E.FM\",\"WORK.OV_CONTACT\",1,\"?=OV_CONTACT\")",
    "call OpenFormTop(\"ptAppend\",\"OV_MYSTATUS.FM\",\"WORK.OV_USER\",1,\"?=OV_USER\")",
    "call OpenFormTop(\"ptAppend\",\"OV_POPUPINFO_E.FM\",\"WORK.OV_POPUPINFO\",1,\"?=OV_POPUPINFO\")",
    "call OpenFormTop(\"ptAppend\",\"OV_POS_E.FM\",\"WORK.OV_POS\",1,\"?=OV_POS\")",
    "call OpenFormTop(\"ptAppend\",\"OV_CATEGORY_ITEM_E.FM\",\"WORK.OV_CATEGORY_ITEM\",1,\"?=OV_CATEGORY_ITEM\")",
    "call OpenFormTop(\"ptAppend\",\"OV_TOPO_E.FM\",\"WORK.OV_TOPO\",1,\"?=OV_TOPO\")",
    "call OpenFormTop(\"ptAppend\",\"OV_METRIC_TARGET_E.FM\",\"WORK.OV_METRIC_TARGET\",1,\"?=OV_METRIC_TARGET\")",
    "call OpenFormTop(\"ptAppend\",\"OV_ACTAGENT_E0.FM\",\"WORK.OV_STATUS\",1,\"?=ID\")",
    "call OpenFormTop(\"ptAppend\",\"OV_PINPYR_E01.FM\",\"WORK.OV_ZEN21\",1,\"?=OV_ZEN21\")",
    "call OpenFormTop(\"ptAppend\",\"OV_DOC_E.FM\",\"WORK.OV_DOC\",1,\"?=OV_DOC\")",
    "call OpenFormTop(\"ptAppend\",\"OV_PROD_ORDER_E.FM\",\"WORK.OV_EVENT\",1,\"?=OV_EVENT\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_UCOMM.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_COST_E.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_E4.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_E5.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_RATE_E.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_PROJECT_TASK_E.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_PROJECT_TASK_E1.FM\",\"WORK.OV_STEP\",1,\"?=OV_STEP\")",
    "call OpenFormTop(\"ptAppend\",\"OV_STEP_SCHED_E.FM\",\"WORK.OV_STEP_SCHED\",1,\"?=OV_STEP_SCHED\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROJECT_ACT_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_STEP_ALL_UCOMM.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROC_CLIST1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_STEP_LOG_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_STEP_LOG_B1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_LOG_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_LOG_B1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_LOG_B2.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_STEP_SCHED_PERF_B.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_COST_B1.FM\",\"QRY.DATA\",\"0\",\"0\",\"0\")",
    "call OpenFormTop(\"ptAppend\",\"OV_DATACOLLECT_E.FM\",\"WORK.OV_DATACOLLECT\",1,\"?=OV_DATACOLLECT\")",
    "call OpenFormTop(\"ptAppend\",\"OV_DATACOLLECTTYPE_E.FM\",\"WORK.OV_DATACOLLECTTYPE\",1,\"?=OV_DATACOLLECTTYPE\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_USERS_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_POSITIONS_B.FM\",\"QRY.DATA\",\"1\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_CHATS_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DATACOLLECTTYPE_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_DATACOLLECT_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MAIL_POP3_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MAIL_ALL_B.FM\",\"QRY.DATA\",\"1\",\"*\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_MAIL_DUPL_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PARAM_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_UMESSAGE_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_GROUP_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_STEP_STAND_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROJECTS_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_PROCEDURES_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_ACTIVITIES_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_METRICS_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_POPUPINFO_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_RESOURCE_COST_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_COST_ACTIVITIES_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptBrowse\",\"OV_COST_PROCESSES_B.FM\",\"QRY.DATA\")",
    "call OpenFormTop(\"ptAppend\",\"OV_USER_E.FM\",\"WORK.OV_USER\",1,\"?=OV_USER\")",
};

// A click of the mouse on the form's button.
void click(TDForm& form, const char* name)
{
    // The cast gives null both when the form owns no component of that name and when the component
    // is not a button, so one check covers both. A fatal failure here returns from click alone:
    // the calling test goes on with its next line.
    auto* button = dynamic_cast<TButton*>(FindOwnedComponent(form, QLatin1String(name)));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_NO_FATAL_FAILURE(test::clickButton(button));
}

// The texts of a column of the form's list, "|" between rows.
QString shownColumn(TDForm& form, int column)
{
    QStringList shown;
    TDList* rows = FirstDataList(form);
    // A form without a list gives a marker text and not an empty string, so that "no list" differs
    // from "a list with no rows" and shows its reason in a failed comparison.
    if (!rows || !rows->Grid())
        return QStringLiteral("<no list>");
    // LastRow is included in the walk. Empty cells are left out, so a position in the result is
    // not a row number: cells "A", "" and "B" give "A|B".
    for (int row = rows->TopDataRow(); row <= rows->LastRow(); ++row)
        if (const QString cell = rows->Grid()->Cells(column, row).trimmed(); !cell.isEmpty())
            shown << cell;
    return shown.join(u'|');
}

// What a scenario works with: the running client, the messages it has shown and the path of its
// database file. The struct is filled by position in runInstalledDemo, so the order of the fields
// matters. The two references are good only while the client runs; a body must not keep them for
// later.
struct Client {
    TDAppl& appl;
    Keeper& messages;
    QString database;

    // Runs the script line and returns the form registered under `file`, or null after recording a
    // failure. A caller therefore tests the pointer and simply returns, without reporting again.
    // `file` is passed separately because the script hands no form back; it has to name the same
    // form as the line does.
    TDForm* open(const QString& line, const QString& file)
    {
        // Cleared first, so that after the call `shown` holds what this opening said and nothing
        // from earlier steps. The opening test relies on this when it searches the messages form
        // by form.
        messages.shown.clear();
        QString error;
        try {
            // An exception from the script is turned into text here, so it ends up in the failure
            // message beside the file name and does not end the whole run.
            appl.Services.RunScript(line, *appl.MainContext, nullptr);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // The lookup goes by resource name and cannot tell a form opened just now from one of the
        // same name that was already open. A test that wants a list read afresh closes the old one
        // before it calls open again.
        TDForm* form = appl.Services.FindFormByResName(file);
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
        // returning a pointer does not allow.
        EXPECT_NE(form, nullptr) << file.toStdString() << " did not open: " << error.toStdString() << " "
                                 << messages.shown.join('\n').toStdString();
        return form;
    }
    // Reads from the database file itself, not through a form, so a test compares what was stored
    // and not what is on the screen. The std::string result is compared with plain literals and
    // printed readably by gtest.
    std::string value(const QString& sql) { return test::DemoDatabaseValue(database, sql).toStdString(); }
};

// The demo's client with the real widgets, offscreen, its main window at a screen's size:
// the forms a scenario opens show, and the mouse and keys reach them through the window.
void runInstalledDemo(test::DemoFolder& demo, const std::function<void(Client&)>& body)
{
    // Held here for the whole run, because Client refers to this object without owning it.
    auto messages = std::make_shared<Keeper>();
    ui::SetInteractive(true);
    // A shared_ptr calls its deleter even when the pointer it holds is null, so this one serves as
    // a scope guard: interactive mode is switched off again however the function is left, by an
    // exception too. Without it the mode would leak into the tests that run next in the same
    // process.
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        // Done before the body starts, since the scenarios click at positions inside the window.
        test::SizeMainWindowAsOnAScreen(appl);
        // The path is relative to the folder of this installation, so the queries read the
        // database of this very client.
        Client client{appl, *messages, demo.root.filePath("demo/DEMO.sqlite")};
        body(client);
        return 0;
    });
}

// Installs a demo of its own for each call, so the records one test writes do not turn up in
// another, and checks that expect a list with a single row can hold. If the installation fails,
// the assertion returns before a client is started. The folder object outlives the client run.
void runDemo(const std::function<void(Client&)>& body)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-System-Forms-Pw")));
    runInstalledDemo(demo, body);
}

// Takes the form's file out of an opening line by splitting it at the double quotes. For call
// OpenFormTop("ptBrowse","OV_HISTORY.FM",...) piece 0 is the text before the first quote, piece 1
// ptBrowse, piece 2 the comma and piece 3 OV_HISTORY.FM. Because it counts quotes and not commas,
// lines separated by semicolons work as well; a line with fewer quotes gives an empty name.
QString fileOf(const QString& line)
{
    return line.section(u'"', 3, 3);
}

// Two checks in one: the table is compared with the program's list of forms before a client is
// started, then each line of the table is run in a single client. A form added to the program
// needs a line in kOpenings, and a removed one must leave it, or the first check fails.
TEST(DemoSystemForms, EveryPlatformFormOpensOnTheApplicationsSchema)
{
    // The table names each form the program carries, and only those.
    QStringList opened;
    for (const char* line : kOpenings)
        opened << fileOf(QString::fromLatin1(line));
    // Both lists are sorted, so the order of kOpenings is free, but duplicates count: a form
    // entered twice in the table makes the joined texts differ.
    QStringList carried = SystemFormNames();
    carried.sort();
    opened.sort();
    // Not fatal, so the forms are still opened when the names disagree, and one run reports both
    // kinds of trouble.
    EXPECT_EQ(opened.join(u' ').toStdString(), carried.join(u' ').toStdString());

    runDemo([&](Client& client) {
        for (const char* text : kOpenings) {
            const QString line = QString::fromLatin1(text);
            // Puts the script line on each failure inside this pass, including those recorded
            // within Client::open, which otherwise would not tell which opening was meant.
            SCOPED_TRACE(line.toStdString());
            TDForm* form = client.open(line, fileOf(line));
            for (const QString& shown : client.messages.shown) {
                // Searched without regard to case and in any position, so a message that merely
                // contains the word fails the form too. The phrase checked next must match in
                // case.
                EXPECT_FALSE(shown.contains(QStringLiteral("missing"), Qt::CaseInsensitive)) << shown.toStdString();
                EXPECT_FALSE(shown.contains(QStringLiteral("not in the schema"))) << shown.toStdString();
            }
            // A null form has already been reported by open, and the loop goes on to the next
            // line, so one run names all the forms that fail. Closing each form before the next
            // keeps them from piling up; changes in a new record are dropped through Keeper's
            // answer.
            if (form)
                client.appl.Services.CloseForm(form);
        }
    });
}

// A partner found in the list of partners, opened by a double click, its telephone changed
// and saved; a contact entered new and then listed among the contacts.
TEST(DemoSystemForms, PartnersAndContactsAreEnteredThroughTheirForms)
{
    runDemo([&](Client& client) {
        TDForm* partners =
            client.open(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_BUSINESSES.FM\",\"QRY.DATA\")"),
                        QStringLiteral("OV_BUSINESSES.FM"));
        // The failure is already recorded by open; returning ends the body, and the client then
        // shuts down in the normal way.
        if (!partners)
            return;
        // The title that sorts first in the database must also stand first in the list. This ties
        // row 0, double clicked below, to a known partner, and the telephone is later looked up
        // against the same title.
        const std::string first = client.value(QStringLiteral("SELECT TITLE FROM OV_BUSINESS ORDER BY TITLE"));
        // Column 2 carries the title in this list. The text up to the first "|" is the first cell
        // that is not empty: "Alpha|Beta" gives "Alpha".
        EXPECT_EQ(shownColumn(*partners, 2).section(u'|', 0, 0).toStdString(), first);
        doubleClickRow(*partners, 0);
        // The double click opens the form from the list, so it is looked up directly and not
        // through Client::open. The messages are not cleared on this way and still hold those from
        // the list's opening on.
        TDForm* partner = client.appl.Services.FindFormByResName(QStringLiteral("OV_BUSINESS_E.FM"));
        // A fatal check inside the body returns from the lambda only. That is why each body is
        // written to return nothing, and the client still closes after it.
        ASSERT_NE(partner, nullptr) << client.messages.shown.join('\n').toStdString();
        TEdit1* phone = fieldOf(*partner, QStringLiteral("OV_BUSINESS"), QStringLiteral("TELEPHONE"));
        ASSERT_NE(phone, nullptr);
        typeInto(*partner, *phone, QStringLiteral("2101234567"));
        click(*partner, "SaveButton");
        // A successful save closes the form, while a form still open means the save did not go
        // through, and the messages say why. After this line `partner` and `phone` must not be
        // used any more.
        EXPECT_EQ(client.appl.Services.FindFormByResName(QStringLiteral("OV_BUSINESS_E.FM")), nullptr)
            << client.messages.shown.join('\n').toStdString();
        // Searching by the new number and comparing the title proves two things at once: the
        // number was stored, and it was stored with the partner that was double clicked.
        EXPECT_EQ(client.value(QStringLiteral("SELECT TITLE FROM OV_BUSINESS WHERE TELEPHONE = '2101234567'")), first);

        TDForm* contact = client.open(
            QStringLiteral("call OpenFormTop(\"ptAppend\",\"OV_CONTACT_E.FM\",\"WORK.OV_CONTACT\",1,\"?=OV_CONTACT\")"),
            QStringLiteral("OV_CONTACT_E.FM"));
        if (!contact)
            return;
        TEdit1* name = fieldOf(*contact, QStringLiteral("OV_CONTACT"), QStringLiteral("DISP_NAME"));
        TEdit1* mail = fieldOf(*contact, QStringLiteral("OV_CONTACT"), QStringLiteral("MAIL"));
        // Both fields are tested before the first keystroke, since typeInto receives them as
        // references.
        ASSERT_TRUE(name && mail);
        typeInto(*contact, *name, QStringLiteral("Maria Papadopoulou"));
        typeInto(*contact, *mail, QStringLiteral("maria@example.org"));
        click(*contact, "SaveButton");
        // The stored row is checked before the list is opened, so a failed save can be told from a
        // list that does not show a saved contact.
        EXPECT_EQ(client.value(QStringLiteral("SELECT MAIL FROM OV_CONTACT WHERE DISP_NAME = 'Maria Papadopoulou'")),
                  "maria@example.org")
            << client.messages.shown.join('\n').toStdString();
        TDForm* contacts = client.open(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_CONTACTS.FM\",\"QRY.DATA\")"),
                                       QStringLiteral("OV_CONTACTS.FM"));
        if (contacts) {
            // A search within the column and not an equality, because the test makes no claim
            // about which other contacts are listed. The name stands in column 1 here, whereas the
            // partners' title was in column 2.
            EXPECT_TRUE(shownColumn(*contacts, 1).contains(QStringLiteral("Maria Papadopoulou")))
                << shownColumn(*contacts, 1).toStdString();
        }
    });
}

// The System menu's "Mail → Mail Prototypes" lists the prototypes; its "New" opens a
// prototype's form, which saves the title and subject typed, and the list opened again
// shows it.
TEST(DemoSystemForms, AMailPrototypeIsEnteredFromTheSystemMenu)
{
    runDemo([&](Client& client) {
        const QString list = QStringLiteral("OV_MAILPROT_B.FM");
        // The menu is walked by its captions, so renaming an entry breaks this line. The wrapper
        // ends the body if a step of the path fails, as nothing after it would make sense without
        // the list.
        ASSERT_NO_FATAL_FAILURE(test::pickMenu(client.appl, {"System", "Mail", "Mail Prototypes"}));
        TDForm* prototypes = client.appl.Services.FindFormByResName(list);
        ASSERT_NE(prototypes, nullptr) << client.messages.shown.join('\n').toStdString();
        click(*prototypes, "NewButton");
        TDForm* form = client.appl.Services.FindFormByResName(QStringLiteral("OV_MAILPROT_E.FM"));
        ASSERT_NE(form, nullptr) << client.messages.shown.join('\n').toStdString();
        TEdit1* title = fieldOf(*form, QStringLiteral("OV_MAILPROT"), QStringLiteral("TITLE"));
        TEdit1* subject = fieldOf(*form, QStringLiteral("OV_MAILPROT"), QStringLiteral("SUBJECT"));
        ASSERT_TRUE(title && subject);
        typeInto(*form, *title, QStringLiteral("Spring offer"));
        typeInto(*form, *subject, QStringLiteral("Our spring prices"));
        click(*form, "SaveButton");
        // Found by the title and compared by the subject, so both typed fields must have reached
        // the same row.
        EXPECT_EQ(client.value(QStringLiteral("SELECT SUBJECT FROM OV_MAILPROT WHERE TITLE = 'Spring offer'")),
                  "Our spring prices")
            << client.messages.shown.join('\n').toStdString();
        // The list opened from the menu is closed first: open looks a form up by name and would
        // otherwise be satisfied by the old one, whose rows were read before the save.
        client.appl.Services.CloseForm(prototypes);
        prototypes =
            client.open(QStringLiteral("call OpenFormTop(\"ptBrowse\",\"OV_MAILPROT_B.FM\",\"QRY.DATA\")"), list);
        ASSERT_NE(prototypes, nullptr);
        // Equality holds only if the new prototype is the sole title in the list. A second one
        // would give two texts joined by "|".
        EXPECT_EQ(shownColumn(*prototypes, 1), QStringLiteral("Spring offer"));
    });
}

// System › Associates: an administrator enters a new user and gives him his password. The
// list's "New" opens the user's form; the name typed as "User" is the one he logs in with;
// the saved user has his resource and group; "Password" on
// his form asks for the new password twice and the server stores it hashed, so that the
// user can log in with it. A repetition that differs stores nothing.
TEST(DemoSystemForms, AnAdministratorCreatesAUserAndGivesHimAPassword)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Associates-Pw")));
    runInstalledDemo(demo, [&](Client& client) {
        TDAppl& appl = client.appl;
        Keeper* messages = &client.messages;
        ASSERT_NO_FATAL_FAILURE(test::pickMenu(appl, {"System", "Associates"}));
        TDForm* users = appl.Services.FindFormByResName(QStringLiteral("OV_USERS_B.FM"));
        if (!users) {
            ADD_FAILURE() << "the users' list did not open: " << messages->shown.join('\n').toStdString();
            return;
        }
        // Split into cells before the search, so "anna" has to be a whole cell; a plain text
        // search would also accept a longer name such as "joanna".
        EXPECT_TRUE(shownColumn(*users, 1).split(u'|').contains(QStringLiteral("anna")))
            << shownColumn(*users, 1).toStdString();
        click(*users, "NewButton");
        TDForm* form = appl.Services.FindFormByResName(QStringLiteral("OV_USER_E.FM"));
        if (!form) {
            ADD_FAILURE() << "the user's form did not open: " << messages->shown.join('\n').toStdString();
            return;
        }
        TEdit1* name = fieldOf(*form, QStringLiteral("OV_USER"), QStringLiteral("UNAME"));
        if (!name) {
            ADD_FAILURE() << "no user name field";
            return;
        }
        typeInto(*form, *name, QStringLiteral("maria"));
        click(*form, "SaveButton");
        // Only UNAME was typed. The same name must also be found in NUNAME, which shows that the
        // save fills the second column from the first.
        EXPECT_EQ(client.value(QStringLiteral("SELECT NUNAME FROM OV_USER WHERE UNAME = 'maria'")), "maria")
            << messages->shown.join('\n').toStdString();
        // The number the save gave the new user. It links the user to his resource row and is
        // needed to open his form again.
        const std::string key = client.value(QStringLiteral("SELECT OV_USER FROM OV_USER WHERE UNAME = 'maria'"));
        // A resource names its origin by two columns: RTYPE holds the table and RECID the record's
        // key. Both are in the condition, since the same number can be a key in another table.
        EXPECT_EQ(client.value(QStringLiteral("SELECT RNAME FROM OV_RESOURCE WHERE RTYPE = 'OV_USER' AND RECID = %1")
                                   .arg(QString::fromStdString(key))),
                  "Associate");

        // Opened again with "ptEdit" on the stored record, by its key: a key of 5 gives the
        // argument "5=OV_USER". The password is thus set for a user who already exists in the
        // database.
        form = client.open(
            QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_USER_E.FM\",\"WORK.OV_USER\",1,\"%1=OV_USER\")")
                .arg(QString::fromStdString(key)),
            QStringLiteral("OV_USER_E.FM"));
        if (!form)
            return;
        // A function and not a value, because the column is read again after each press of the
        // button.
        const auto stored = [&] {
            return QString::fromStdString(
                client.value(QStringLiteral("SELECT UPASSWORD FROM OV_USER WHERE UNAME = 'maria'")));
        };
        // Kept as the state before the first attempt. The check after it compares with this text,
        // so it does not depend on what a new user's password column holds.
        const QString before = stored();
        // The administrator at the password dialog: what he types, and whom the dialog is for.
        QStringList shownFor;
        TPasswordChange typed{QString(), QString(), QStringLiteral("Maria-Pw-1"), QStringLiteral("Maria-Pw-2")};
        // Replaces the question to the administrator with a function that notes the user's name
        // and returns what was typed. It refers to `shownFor` and `typed`, which are locals of
        // this body, so it may be called only while the body runs.
        appl.State<UserPasswordPorts>().AskPasswordFor = [&](const TZThread&, const QString& user) {
            shownFor << user;
            return std::optional<TPasswordChange>(typed);
        };
        click(*form, "PasswordButton");
        // Compared as a whole list: the dialog was asked for exactly once, and for maria, not for
        // the administrator who is logged in. The check has to stand before the second click,
        // which adds another entry.
        EXPECT_EQ(shownFor, QStringList{QStringLiteral("maria")});
        EXPECT_EQ(stored(), before);  // a repetition that differs stores nothing
        // Now both entries agree. The same form is used for the second attempt, so the refused one
        // must have left it open.
        typed.newPasswordAgain = QStringLiteral("Maria-Pw-1");
        click(*form, "PasswordButton");
        // The column holds a hash, so the password is verified against it and not compared as
        // text. The check after it makes sure that the readable password is no part of what was
        // stored.
        EXPECT_TRUE(VerifyPassword(stored(), QStringLiteral("Maria-Pw-1"))) << messages->shown.join('\n').toStdString();
        EXPECT_FALSE(stored().contains(QStringLiteral("Maria-Pw-1")));
        EXPECT_TRUE(messages->shown.join('\n').contains(QStringLiteral("The password of maria was set.")))
            << messages->shown.join('\n').toStdString();
        appl.Services.CloseForm(form);
    });
}

// A new meeting with an outside contact who has not confirmed yet: its save's CalendarEntry
// has the server run the demo's ov_send_conf_mail for that contact only, which writes the
// request into the contact's history. System › Processes › Meetings lists the meeting.
TEST(DemoSystemForms, ANewMeetingAsksItsOutsideParticipantToConfirm)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Meeting-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");
    runInstalledDemo(demo, [&](Client& client) {
        TDAppl& appl = client.appl;
        Keeper* messages = &client.messages;
        // The server made its tables at the start; the meeting is written as its form would.
        {
            // The connection lives in a block of its own and is gone before the script runs, so
            // the rows are written by the time the client and the server look for them.
            db::Connection connection;
            connection.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
            connection.open();
            // The contacts and the meeting go in before the participants that refer to them.
            // Meeting 71 has three participants: user 1, contact 802 with CONFIRMED set to '1',
            // and contact 801 with no confirmation. Only the last is both from outside and still
            // to be asked, so the others show that the selection works.
            for (const char* sql :
                 {"INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME) VALUES (801, 'Eva Schmidt')",
                  "INSERT INTO OV_CONTACT (OV_CONTACT, DISP_NAME) VALUES (802, 'Jan Novak')",
                  "INSERT INTO OV_CAL (OV_CAL, CSUBJECT, CKIND) VALUES (71, 'Spring prices', 'MEETING')",
                  "INSERT INTO OV_CAL_USER (OV_CAL, OV_USER) VALUES (71, 1)",
                  "INSERT INTO OV_CAL_USER (OV_CAL, OV_CONTACT, CONFIRMED) VALUES (71, 802, '1')",
                  "INSERT INTO OV_CAL_USER (OV_CAL, OV_CONTACT) VALUES (71, 801)"})
                connection.execute(QString::fromLatin1(sql));
        }
        // The rows were inserted directly, so no form has made this call yet. "ptAppend" presents
        // the meeting as new; the call with "ptEdit" further down differs in that argument alone.
        appl.Services.RunScript(QStringLiteral("call CalendarEntry(\"71\",\"ptAppend\",\"MEETING\")"),
                                *appl.MainContext, nullptr);
        // One request for three participants. A count of 2 would mean that the confirmed contact,
        // or the user, was asked as well.
        EXPECT_EQ(client.value(QStringLiteral("SELECT COUNT(*) FROM OV_CONT_EVENT")), "1")
            << messages->shown.join('\n').toStdString();
        // With the count known to be 1, this reads the only row there is; the contact must be 801,
        // who has not confirmed.
        EXPECT_EQ(client.value(QStringLiteral("SELECT OV_CONTACT FROM OV_CONT_EVENT")), "801");
        // The meeting's subject was stored in OV_CAL alone, so finding it in the history text
        // shows that the request was written from meeting 71.
        EXPECT_TRUE(QString::fromStdString(client.value(QStringLiteral("SELECT ECOMM FROM OV_CONT_EVENT")))
                        .contains(QStringLiteral("Spring prices")));
        // An edit asks nobody again.
        appl.Services.RunScript(QStringLiteral("call CalendarEntry(\"71\",\"ptEdit\",\"MEETING\")"), *appl.MainContext,
                                nullptr);
        // Still 1 after the edit; a second request would have made it 2.
        EXPECT_EQ(client.value(QStringLiteral("SELECT COUNT(*) FROM OV_CONT_EVENT")), "1");

        ASSERT_NO_FATAL_FAILURE(test::pickMenu(appl, {"System", "Processes", "Meetings"}));
        TDForm* meetings = appl.Services.FindFormByResName(QStringLiteral("OV_CAL_B.FM"));
        if (!meetings) {
            ADD_FAILURE() << "the meetings did not open: " << messages->shown.join('\n').toStdString();
            return;
        }
        // The whole column must equal the one subject, so the meeting is listed once and no other
        // stands beside it.
        EXPECT_EQ(shownColumn(*meetings, 1), QStringLiteral("Spring prices"));
        click(*meetings, "NewButton");
        // Only the opening of the form is checked. Nothing is typed or saved, so the client ends
        // with this form still open.
        EXPECT_NE(appl.Services.FindFormByResName(QStringLiteral("OV_CAL_E.FM")), nullptr)
            << messages->shown.join('\n').toStdString();
    });
}

// "My status" shows the user's own row; a user's row is never saved through a form (its
// password columns would go with it), so the form only closes.
TEST(DemoSystemForms, MyStatusShowsTheUsersOwnRow)
{
    runDemo([&](Client& client) {
        // The name comes from the session and not from a literal, so the test follows whichever
        // user the demo logs in.
        const QString user = client.appl.MainContext->UserName;
        const std::string key =
            client.value(QStringLiteral("SELECT OV_USER FROM OV_USER WHERE UNAME = '%1'").arg(user));
        TDForm* form = client.open(QStringLiteral("call OpenFormTop(\"ptEdit\",\"OV_MYSTATUS.FM\",\"WORK.OV_USER\",1,"
                                                  "\"%1=OV_USER\")")
                                       .arg(QString::fromStdString(key)),
                                   QStringLiteral("OV_MYSTATUS.FM"));
        if (!form)
            return;
        TEdit1* name = fieldOf(*form, QStringLiteral("OV_USER"), QStringLiteral("UNAME"));
        ASSERT_NE(name, nullptr);
        // Read from the field's editor, so this checks what the user sees. It also proves that the
        // key in the script line led to the right row.
        EXPECT_EQ(name->EditorText().trimmed(), user);
        // The absence of the button is the rule under test: a SaveButton added to this form would
        // offer to write the user's row. The form is left through CloseButton.
        EXPECT_EQ(FindOwnedComponent(*form, QStringLiteral("SaveButton")), nullptr);
        click(*form, "CloseButton");
        EXPECT_EQ(client.appl.Services.FindFormByResName(QStringLiteral("OV_MYSTATUS.FM")), nullptr);
    });
}

// A task of the project's diagram opened by its context menu, its comment changed and saved:
// the form, closing, has the diagram that opened it read the project again, so the block
// shows the new text without a refresh.
TEST(DemoSystemForms, ATaskSavedFromTheProjectDiagramShowsOnTheDiagram)
{
    runDemo([&](Client& client) {
        client.appl.Services.RunScript(QStringLiteral("call OpenProjectDraw(\"setup\",\"4601\")"),
                                       *client.appl.MainContext, nullptr);
        // A QPointer turns null when the window is deleted. The task's form acts on the diagram
        // while closing, and the check after the save uses this to notice a window that has gone,
        // where a plain pointer would be left dangling.
        QPointer<diagrams::TreeDiagramWindow> diagram;
        // The script returns no window, so the diagram is searched among the top-level widgets.
        // The visibility test passes over hidden windows of the same type; were several visible,
        // the last would be taken.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<diagrams::TreeDiagramWindow*>(w); found && found->isVisible())
                diagram = found;
        ASSERT_TRUE(diagram) << client.messages.shown.join('\n').toStdString();
        // Index 1 is used below, so at least two steps are needed before it is read.
        ASSERT_GE(diagram->Steps().size(), 2u);
        // One index serves both Steps() and Block(): entry 1 of the steps and block 1 of the
        // drawing are the same task, before the save and after it.
        const int task = 1;
        // Key and caption are copied out now, because the diagram reads the project again later
        // and its list of steps changes.
        const QString taskKey = diagram->Steps()[task].id;
        const QString before = diagram->Steps()[task].caption;
        const QString typed = QStringLiteral("Copy checked twice");
        // If the block already had the new text, the checks at the end would pass without any
        // save.
        ASSERT_NE(before, typed);

        // The task's block chosen by the mouse, "Activity" picked from its menu by keys.
        QWidget* viewport = diagram->View()->viewport();
        QGraphicsItem* block = diagram->Block(task);
        ASSERT_NE(block, nullptr);
        // The block's centre is converted from scene coordinates to those of the viewport, the
        // widget that receives the mouse. Scrolling or scaling of the view is thereby taken into
        // account.
        const QPoint at = diagram->View()->mapFromScene(block->sceneBoundingRect().center());
        // A click outside the viewport's area would not reach the block, and the failure would
        // then appear later as a missing selection or menu. This names the cause at once.
        ASSERT_TRUE(viewport->rect().contains(at)) << "the task's block is not in sight";
        // The selection is confirmed before the right click, which goes to the same point, so the
        // menu is known to concern this task.
        screen::Click(viewport, at);
        ASSERT_TRUE(block->isSelected());
        screen::RightClick(viewport, at);
        // The menu is found as the application's active popup; the cast gives null if there is
        // none or if it is no menu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "the right click opened no menu";
        // Three presses are what it takes to reach the wanted entry in the menu's present order.
        // The text of the active entry is checked before Return is sent, so a reordered menu fails
        // here and does not start another command.
        for (int i = 0; i < 3; ++i)
            screen::Key(menu, Qt::Key_Down);
        ASSERT_TRUE(menu->activeAction());
        ASSERT_EQ(menu->activeAction()->text(), QStringLiteral("Activity"));
        screen::Key(menu, Qt::Key_Return);

        TDForm* form = client.appl.Services.FindFormByResName(QStringLiteral("OV_PROJECT_TASK_E.FM"));
        ASSERT_NE(form, nullptr) << client.messages.shown.join('\n').toStdString();
        TEdit1* comment = fieldOf(*form, QStringLiteral("OV_STEP"), QStringLiteral("COMM"));
        ASSERT_NE(comment, nullptr);
        // The diagram's caption and the form's COMM field must show the same text. This confirms
        // that the form opened on the chosen task and that the comment is what the block displays.
        EXPECT_EQ(comment->EditorText().trimmed(), before);
        typeInto(*form, *comment, typed);
        click(*form, "SaveButton");
        // Handles the events still waiting after the click, so that the closing of the form and
        // the rereading of the diagram are finished before they are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(client.appl.Services.FindFormByResName(QStringLiteral("OV_PROJECT_TASK_E.FM")), nullptr)
            << client.messages.shown.join('\n').toStdString();
        // The database is checked separately from the drawing: if this passes and the caption
        // below does not, the save worked and the diagram was not read again.
        EXPECT_EQ(client.value(QStringLiteral("SELECT COMM FROM OV_STEP WHERE OV_STEP = %1").arg(taskKey)),
                  typed.toStdString());

        ASSERT_TRUE(diagram) << "closing the task closed its diagram";
        // The steps may have been read anew, so the size is tested again before the index is used.
        // The cast avoids comparing a signed with an unsigned number.
        ASSERT_GT(diagram->Steps().size(), size_t(task));
        EXPECT_EQ(diagram->Steps()[task].caption, typed) << client.messages.shown.join('\n').toStdString();
        // The block is asked for again and `block` is not reused, since rereading the project can
        // replace the items of the scene.
        QGraphicsItem* shown = diagram->Block(task);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->toolTip(), typed);
        // The diagram is a top-level window that the script opened, so the test closes it itself
        // before the client ends.
        diagram->close();
    });
}

}  // namespace
}  // namespace zentra
