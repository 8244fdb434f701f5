// A form's records fetched and saved for real: in the hosting instance itself, and by a
// client through the server on 127.0.0.1 ("ExecuteArrayOfQueries", then "SaveFormData").

#include "agents/agent_execute.h"
#include "forms/form_records.h"
#include "script/host.h"
#include "storage/tables/flat_table.h"
#include "tests/agents/form_data_fixture.h"
#include "tests/forms/data_fixture.h"

#include <QThread>

namespace zentra::test {
namespace {

class FormSaveRoundTrip : public FormDataFixture {
protected:
    // An order form on order 5 for `session`, with its lines as an editable grid; its
    // records fetched, the code changed and a line added.
    void openAndChange(TZThread* session)
    {
        serverExecute(QStringLiteral("INSERT INTO ORDERS (ORD_ID, CODE, AMOUNT) VALUES (5, 'old', 1)"));
        serverExecute(QStringLiteral("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (1, 5, 'bolt', 2)"));
        serverExecute(QStringLiteral("INSERT INTO LINES (LINE_ID, ORD_ID, ITEM, QTY) VALUES (2, 6, 'other', 2)"));
        host.session = session;
        host.mode = TTask::ptEdit;
        host.resourceName = QStringLiteral("ORDERS_E.FM");
        orders = new TDataPanel(&host.form, host, 0);
        orders->Task = TTask::ptEdit;
        orders->SetView(&ordersView);
        host.groups.push_back(orders);
        lines = new TDataPanel(&host.form, host, -1);
        lines->Task = TTask::ptBrowseEdit;
        lines->Table = QStringLiteral("LINES");
        lines->LinkExpression = QStringLiteral("5=ORD_ID");
        lines->SetView(&linesView);
        linesView.parentGroup = orders;
        orders->AddChild(lines);
        ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORD_ID"), {QStringLiteral("WORK.ORDERS")}, {}));
        FetchRecords(host);

        TZFlatTable& master = *orders->OfflineRows();
        ASSERT_EQ(rowsOf(master, {"ORD_ID", "CODE"}), QStringList{"5|old"});
        ASSERT_EQ(rowsOf(*lines->OfflineRows(), {"LINE_ID", "ITEM"}), QStringList{"1|bolt"});
        master.first();
        master.edit();
        master.fieldByName(QStringLiteral("CODE")).setAsString(QStringLiteral("new"));
        master.fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        master.post();
        TZFlatTable& grid = *lines->OfflineRows();
        grid.append();
        grid.fieldByName(QStringLiteral("ITEM")).setAsString(QStringLiteral("nut"));
        grid.fieldByName(QStringLiteral("QTY")).setAsFloat(3.5);
        grid.fieldByName(QStringLiteral("xxEdited")).setAsInteger(1);
        grid.post();
    }
    void expectSaved()
    {
        QString key = QStringLiteral("5"), text;
        ASSERT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
        EXPECT_EQ(key, "5");
        EXPECT_EQ(serverRows(QStringLiteral("SELECT CODE, AMOUNT FROM ORDERS")), QStringList{"new|1"});
        EXPECT_EQ(serverRows(QStringLiteral("SELECT ORD_ID, ITEM, QTY FROM LINES ORDER BY LINE_ID")),
                  (QStringList{"5|bolt|2", "6|other|2", "5|nut|3.5"}));
    }

    static QStringList rowsOf(db::Dataset& rows, const QStringList& columns) { return RowTexts(rows, columns); }
    void TearDown() override
    {
        // The groups' tables go before the sessions they work on.
        delete lines;
        delete orders;
        FormDataFixture::TearDown();
    }

    FakeHost host;
    FakeView ordersView, linesView;
    TDataPanel* orders = nullptr;
    TDataPanel* lines = nullptr;
};

TEST_F(FormSaveRoundTrip, HostingInstanceSavesItsOwnForm)
{
    openAndChange(db);
    if (HasFatalFailure())
        return;
    expectSaved();
}

TEST_F(FormSaveRoundTrip, ClientFetchesAndSavesThroughTheServer)
{
    clientApplication->Schema = schema;
    openAndChange(&client);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(served(QStringLiteral("ExecuteArrayOfQueries")), 1);
    expectSaved();
}

TEST_F(FormSaveRoundTrip, ClientBrowsePagesThroughTheServer)
{
    clientApplication->Schema = schema;
    for (int i = 1; i <= 250; ++i)
        serverExecute(QStringLiteral("INSERT INTO ORDERS (ORD_ID, CODE) VALUES (%1, 'C%1')").arg(i));
    host.session = &client;
    host.mode = TTask::ptBrowse;
    orders = new TDataPanel(&host.form, host, 0);
    orders->Task = TTask::ptBrowse;
    orders->SetView(&ordersView);
    host.groups.push_back(orders);
    ASSERT_TRUE(orders->OpenData(true, false, {}, {QStringLiteral("WORK.ORDERS")}, {}));
    int seen = 0;
    QString last;
    for (orders->First(); !orders->Eof(); orders->Next()) {
        ++seen;
        last = orders->GetFieldText(QStringLiteral("CODE"));
    }
    EXPECT_EQ(seen, 250);
    EXPECT_EQ(last, "C250");
    EXPECT_GT(served(QStringLiteral("ExecuteQuery")), 1);  // more than one page
    orders->MoveBy(-100);
    EXPECT_EQ(orders->GetFieldText(QStringLiteral("CODE")), "C150");
}

// A deletion may take many dependent rows with it: a client's delete waits ten times the
// fetch time-out, every other save the time-out itself.
TEST_F(FormSaveRoundTrip, AClientsDeletionWaitsTenTimesTheFetchTimeOut)
{
    clientApplication->Schema = schema;
    openAndChange(&client);
    if (HasFatalFailure())
        return;
    remote->FetchTimeoutSeconds = 1;
    RegisterServerAgentHandler(QStringLiteral("SaveFormData"), [](TActionCall& call) {
        QThread::msleep(3000);
        return ServerSaveFormData(call);
    });
    QString key = QStringLiteral("5"), text;
    EXPECT_FALSE(SaveRecords(host, key, text)) << "an edit waits the fetch time-out only";
    QThread::msleep(2500);  // the server finishes the edit the client gave up on

    delete lines;
    delete orders;
    lines = nullptr;
    host.groups.clear();
    host.mode = TTask::ptDelete;
    orders = new TDataPanel(&host.form, host, 0);
    orders->Task = TTask::ptDelete;
    orders->SetView(&ordersView);
    host.groups.push_back(orders);
    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("5=ORD_ID"), {QStringLiteral("WORK.ORDERS")}, {}));
    FetchRecords(host);
    key = QStringLiteral("5");
    EXPECT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
    EXPECT_TRUE(serverRows(QStringLiteral("SELECT * FROM ORDERS WHERE ORD_ID = 5")).isEmpty());
}

// The agent of a work step, as a step's window holds it for the forms it opens.
class StepAgent : public InMemoryAgent {
public:
    QString AgentName() const override { return QStringLiteral("APPROVE_ORDER"); }
    QString InstanceId() const override { return QStringLiteral("17"); }
};

// A form opened for a work step: its host answers the step's agent.
class StepHost : public FakeHost {
public:
    StepAgent* agent = nullptr;
    ScriptAgent* Agent() const override { return agent; }
    QString AgentValue(const QString& name) override
    {
        QString value;
        agent->GetVar(name, value, 0);
        return value;
    }
};

// A form serving a work step starts the step's job with its first save and continues the
// same job with the next; the job names the saved record and the form.
TEST_F(FormSaveRoundTrip, AFormServingAWorkStepStartsItsJobAndContinuesIt)
{
    for (const char* sql :
         {"CREATE TABLE OV_JOB (OV_JOB INTEGER PRIMARY KEY, OV_STEP INTEGER, REC_NAME TEXT(30), "
          "REC_ID TEXT(20), JOB_NO TEXT(20), JOB_DESCR TEXT(80), FORM_NAME TEXT(60), NEWFLAG TEXT(1))",
          "CREATE TABLE OV_BPM_REL (OV_BPM_REL INTEGER PRIMARY KEY, OV_JOB INTEGER, REC_NAME TEXT(30), "
          "REC_ID TEXT(20), RLEVEL INTEGER)",
          // The step is the logged-in user's, in its own process: a save from another
          // computer writes job rows only for the user's own step.
          "CREATE TABLE OV_PROCESS (OV_PROCESS INTEGER PRIMARY KEY, USER_OWNER TEXT(40))",
          "CREATE TABLE OV_STEP (OV_STEP INTEGER PRIMARY KEY, OV_PROCESS INTEGER, UNAME TEXT(40), RNAME TEXT(40))",
          "INSERT INTO OV_PROCESS (OV_PROCESS, USER_OWNER) VALUES (40, 'admin')",
          "INSERT INTO OV_STEP (OV_STEP, OV_PROCESS, UNAME, RNAME) VALUES (12, 40, 'Maria', '')"})
        serverExecute(QString::fromLatin1(sql));
    StepAgent agent;
    const std::pair<const char*, const char*> stepValues[] = {
        {"ISTEP", "0"}, {"OV_STEP", "12"}, {"JOB_NO", "1"}, {"JOB_DESCR", "Approve order"}, {"OV_PROCESS", "40"}};
    for (const auto& [name, value] : stepValues)
        agent.SetVar(QString::fromLatin1(name), QString::fromLatin1(value), 0);
    StepHost stepHost;
    stepHost.agent = &agent;
    clientApplication->Schema = schema;
    openAndChange(&client);
    if (HasFatalFailure())
        return;
    stepHost.session = host.session;
    stepHost.mode = host.mode;
    stepHost.resourceName = host.resourceName;
    stepHost.groups = host.groups;

    QString key = QStringLiteral("5"), text;
    ASSERT_TRUE(SaveRecords(stepHost, key, text)) << text.toStdString();
    const QStringList jobs =
        serverRows("SELECT OV_JOB, OV_STEP, REC_NAME, REC_ID, JOB_NO, JOB_DESCR, FORM_NAME FROM OV_JOB");
    ASSERT_EQ(jobs.size(), 1);
    const QString job = jobs[0].section(u'|', 0, 0);
    EXPECT_EQ(jobs[0].section(u'|', 1), "12|ORDERS|5|1|Approve order|ORDERS_E.FM");
    QString kept;
    agent.GetVar("OV_JOB", kept, 0);
    EXPECT_EQ(kept, job) << "the step's agent keeps its job";
    EXPECT_EQ(serverRows("SELECT OV_PROCESS FROM OV_DATAUPDATE_LOG"), QStringList{"40"});

    agent.SetVar("JOB_DESCR", "Approved", 0);
    ASSERT_TRUE(SaveRecords(stepHost, key, text)) << text.toStdString();
    EXPECT_EQ(serverRows("SELECT OV_JOB, JOB_DESCR FROM OV_JOB"), QStringList{job + "|Approved"});

    // Without an agent, or for a step that is no work step, no job is written.
    agent.SetVar("ISTEP", "1", 0);
    agent.SetVar("OV_JOB", "", 0);
    ASSERT_TRUE(SaveRecords(stepHost, key, text)) << text.toStdString();
    ASSERT_TRUE(SaveRecords(host, key, text)) << text.toStdString();
    EXPECT_EQ(serverRows("SELECT COUNT(*) FROM OV_JOB"), QStringList{"1"});
}

}  // namespace
}  // namespace zentra::test
