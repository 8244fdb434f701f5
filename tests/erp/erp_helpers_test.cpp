// The ERP helpers on a real database: the latest exchange rate, the unit cost of simple
// and composed items, and the cost in the item's own currency.

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_lookup.h"
#include "agents/agent_messages.h"
#include "agents/agent_ports.h"
#include "agents/server_commands.h"
#include "application/appl_commands.h"
#include "comm/command.h"
#include "core/config/erp_switches.h"
#include "erp/currency_server_events.h"
#include "erp/erp_helpers.h"
#include "erp/erp_ports.h"
#include "remote/appl_remote.h"
#include "tests/builtins/builtins_fixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace zentra {
namespace {

class ErpHelpersTest : public test::BuiltinsFixture {
protected:
    void SetUp() override
    {
        BuiltinsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterErpHelpers(*engine);
        exec("CREATE TABLE NOM (NOM INTEGER PRIMARY KEY, CODE VARCHAR(5))");
        exec("INSERT INTO NOM VALUES (1, 'EU')");
        exec("INSERT INTO NOM VALUES (2, 'USD')");
        exec("CREATE TABLE ISAXIA (ISAXIA INTEGER PRIMARY KEY, AXIA INTEGER, NOM INTEGER, DATE DATETIME, ISOT FLOAT)");
        exec("INSERT INTO ISAXIA VALUES (1, 2, 1, '2020-01-01', 0.25)");
        exec("INSERT INTO ISAXIA VALUES (2, 2, 1, '2021-01-01', 0.3)");
        exec("INSERT INTO ISAXIA VALUES (3, 2, 1, '2999-01-01', 0.9)");  // not yet valid
        exec("CREATE TABLE EIDH0 (EIDH0 INTEGER PRIMARY KEY, NOM INTEGER, LKOST FLOAT)");
        exec("INSERT INTO EIDH0 VALUES (10, 2, 10)");
        exec("INSERT INTO EIDH0 VALUES (11, 2, 40 / 3.0)");
        exec("INSERT INTO EIDH0 VALUES (20, 1, 0)");
        exec("CREATE TABLE E_SYNT (E_SYNT INTEGER PRIMARY KEY, EIDH0 INTEGER, EIDH01 INTEGER, UN1 FLOAT, COST FLOAT)");
        exec("INSERT INTO E_SYNT VALUES (1, 20, 10, 2, 0)");
        exec("INSERT INTO E_SYNT VALUES (2, 20, 11, 0.5, 0)");
    }
};

TEST_F(ErpHelpersTest, RatesAndUnitCosts)
{
    EXPECT_EQ(GetIsotNearest("USD", "EU", *ctx), 3000);
    EXPECT_EQ(GetIsotNearest("EU", "USD", *ctx), 0);
    EXPECT_EQ(CalcItemUnitCost("10", *ctx), QStringLiteral("3"));
    EXPECT_EQ(CalcItemUnitCost("11", *ctx), QStringLiteral("4"));
    EXPECT_EQ(CalcItemUnitCost("20", *ctx), QStringLiteral("8"));  // 2 x 3 + 0.5 x 4
    EXPECT_EQ(CalcUnitCostInItemCurrency("10", *ctx), QStringLiteral("10"));
    run(QStringLiteral("r = GetIsotNearest(\"USD\", \"EU\", 0)\nc = calcUNCOST(\"10\", \"\")\nt = T_EVENTAuto(\"5\")\n"
                       "e = T_EVENTAuto(\"\")\nu = GetUnitLast(\"USD\")"));
    EXPECT_EQ(var(QStringLiteral("r")), QStringLiteral("0.3"));
    EXPECT_EQ(var(QStringLiteral("c")), QStringLiteral("10"));
    EXPECT_EQ(var(QStringLiteral("t")), QStringLiteral("5"));
    // Without a form that shows an event type or an item, nothing to read.
    EXPECT_EQ(var(QStringLiteral("e")) + var(QStringLiteral("u")), QString());
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

TEST_F(ErpHelpersTest, TelephonesOfARecord)
{
    exec("CREATE TABLE TELEF (TELEF INTEGER PRIMARY KEY AUTOINCREMENT, TNUMBER VARCHAR(20))");
    exec("CREATE TABLE TELEF_OWNER (TELEF_OWNER INTEGER PRIMARY KEY AUTOINCREMENT, TELEF INTEGER, "
         "OWNER_TABLE VARCHAR(30), OWNER_ID INTEGER, CNAME VARCHAR(40))");
    run(QStringLiteral("t = OpenTable(\"CUST\")\n"
                       "call SaveTelephons(t, \"210,210,,99\", \"Ann\")\n"
                       "call SaveTelephons(t, \"1,2,3,4,5,6,7,8,9,10,11,12\", \"Ann\")"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM TELEF"), QStringLiteral("11"));  // 210 once, then ten of twelve
    EXPECT_EQ(row("SELECT COUNT(*), MIN(OWNER_TABLE), MIN(CNAME) FROM TELEF_OWNER"), QStringLiteral("11|CUST|Ann"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM TELEF WHERE TNUMBER IN ('99', '11', '12')"), QStringLiteral("0"));
    run(QStringLiteral("t = OpenTable(\"CUST\")\ncall RemoveTelephons(t)"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM TELEF_OWNER"), QStringLiteral("0"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM TELEF"), QStringLiteral("11"));
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

TEST_F(ErpHelpersTest, ColumnsOfTheActiveCompany)
{
    exec("CREATE TABLE VADOD (VADOD INTEGER PRIMARY KEY, FORMAT_VAL1 VARCHAR(10), NAME VARCHAR(20))");
    exec("INSERT INTO VADOD VALUES (1, '%12.2n', 'Alpha')");
    exec("CREATE TABLE OV_COMPANY (OV_COMPANY INTEGER PRIMARY KEY, NAME VARCHAR(20))");
    exec("INSERT INTO OV_COMPANY VALUES (1, 'Alpha SA')");
    app.State<ErpPorts>().ActiveCompanyKey = [] { return QStringLiteral("1"); };
    server->State<ErpSwitches>().UseLocalERP = true;
    EXPECT_EQ(GetActiveVadod("FORMAT_VAL1", *ctx), QStringLiteral("%12.2n"));
    EXPECT_EQ(GetActiveVadod("NO_SUCH", *ctx), QString());
    server->State<ErpSwitches>().UseVudovud = true;
    EXPECT_EQ(GetActiveVadod("NAME", *ctx), QStringLiteral("Alpha SA"));
    EXPECT_EQ(GetActiveVadod("FORMAT_VAL1", *ctx), QStringLiteral("%12.2n"));  // OV_COMPANY lacks it
    run(QStringLiteral("f = GetActiveVadod(\"FORMAT_VAL1\")"));
    EXPECT_EQ(var(QStringLiteral("f")), QStringLiteral("%12.2n"));
    app.HelpMode = true;
    EXPECT_EQ(GetActiveVadod("NAME", *ctx), QString());
    app.HelpMode = false;
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

// The monthly balances scripts ask of the ledgers: only the month's rows of the one key,
// the second pair counted for partners, nothing for a month without rows or one that is
// none.
TEST_F(ErpHelpersTest, RunningSumsOfAnAccountAndAPartnerInOneMonth)
{
    exec("CREATE TABLE K_LOG (K_LOG INTEGER PRIMARY KEY, ELINK INTEGER, X FLOAT, P FLOAT, DATE DATETIME)");
    exec("INSERT INTO K_LOG VALUES (1, 38, 100, 0, '2026-03-01')");
    exec("INSERT INTO K_LOG VALUES (2, 38, 0, 30.5, '2026-03-31 18:00:00')");
    exec("INSERT INTO K_LOG VALUES (3, 38, 50, 0, '2026-04-01')");
    exec("INSERT INTO K_LOG VALUES (4, 39, 7, 0, '2026-03-15')");
    exec("CREATE TABLE K_SYNAL (K_SYNAL INTEGER PRIMARY KEY, SYNAL INTEGER, X FLOAT, P FLOAT, XA FLOAT, PA FLOAT, "
         "DDATE DATETIME)");
    exec("INSERT INTO K_SYNAL VALUES (1, 7, 100, 20, 10, 5, '2026-03-10')");
    exec("INSERT INTO K_SYNAL VALUES (2, 7, 0, 200, NULL, NULL, '2026-02-28')");
    struct Case {
        const char* call;
        const char* balance;
    } const cases[] = {
        {"RunningSum_K_LOG(\"3\", \"2026\", \"38\")", "69.5"},
        {"RunningSum_K_LOG(\"4\", \"2026\", \"38\")", "50"},
        {"RunningSum_K_LOG(\"5\", \"2026\", \"38\")", ""},
        {"RunningSum_K_LOG(\"3\", \"2026\", \"40\")", ""},
        {"RunningSum_K_LOG(\"13\", \"2026\", \"38\")", ""},
        {"RunningSum_K_SYNAL(\"3\", \"2026\", \"7\")", "85"},
        {"RunningSum_K_SYNAL(\"2\", \"2026\", \"7\")", "-200"},
        {"RunningSum_K_SYNAL(\"3\", \"2026\", \"7 OR 1=1\")", ""},
    };
    for (const Case& c : cases) {
        run(QStringLiteral("x = ") + QLatin1String(c.call));
        EXPECT_EQ(var(QStringLiteral("x")), QLatin1String(c.balance)) << c.call;
    }
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
}

// A client's form asks the hosting instance for a rate and a unit cost; the codes it
// sends are values, never statement text.
TEST_F(ErpHelpersTest, TheServerAnswersRatesAndUnitCosts)
{
    erp::RegisterCurrencyServerEvents();
    TAgent agent(*engine);
    agent.Name = QStringLiteral("SERVER_AG");
    const auto ask = [&](const QString& action, QStringList arguments) {
        // The request's elements follow its caller, its action and its mode.
        const QString caller = QStringLiteral("maria;127.0.0.1");
        arguments = QStringList{caller, action, QStringLiteral("synch")} + arguments;
        const CommandReply reply = AgentExecute(agent, caller, action, arguments, nullptr, ctx);
        QStringList texts;
        for (int i = 1; reply && i < 4; ++i)
            texts << GetCommandString(*reply, i);
        return texts;
    };
    EXPECT_EQ(ask(QStringLiteral("GetIsotNearest"), {"USD", "EU", "45000"}), (QStringList{"0.3", "", ""}));
    EXPECT_EQ(ask(QStringLiteral("GetIsotNearest"), {"EU", "USD", "45000"}), (QStringList{"0", "", ""}));
    EXPECT_EQ(ask(QStringLiteral("GetIsotNearest"), {"USD' OR '1'='1", "EU", "45000"}), (QStringList{"0", "", ""}));
    EXPECT_EQ(ask(QStringLiteral("calcUNCOST"), {"10", "45000"}), (QStringList{"0.3", "3", ""}));
    EXPECT_EQ(ask(QStringLiteral("calcUNCOST"), {"20", "45000"}), (QStringList{"0", "8", ""}));
    erp::UnregisterCurrencyServerEvents();
}

// Compositions are rows any user writes. A circle, a chain past the depth bound, or a fan
// of 21 lines on every level (21^7 calls when each line was costed again) are answered at
// once: the costs of a deep chain and of the fan, a refusal naming the circle or the depth.
TEST_F(ErpHelpersTest, CompositionsAnyUserWritesAreWalkedOnceAndBounded)
{
    const auto line = [&](int item, int component) {
        exec(QStringLiteral("INSERT INTO E_SYNT (EIDH0, EIDH01, UN1, COST) VALUES (%1, %2, 1, 0)")
                 .arg(item)
                 .arg(component));
    };
    // A circle through three items, entered from an item above it.
    for (const auto& [item, component] : {std::pair{30, 31}, {31, 32}, {32, 10}, {32, 33}, {33, 31}})
        line(item, component);
    // Chains of 40 and of 70 composed items down to item 10 (cost 3).
    for (int depth : {40, 70})
        for (int i = 0; i < depth; ++i)
            line(depth * 100 + i, i + 1 == depth ? 10 : depth * 100 + i + 1);
    // Seven levels of 21 lines each, every line the next level's item, the last one item 10.
    for (int level = 0; level < 7; ++level)
        for (int n = 0; n < 21; ++n)
            line(9000 + level, level == 6 ? 10 : 9000 + level + 1);
    exec("INSERT INTO EIDH0 VALUES (9006, 2, 0)");  // priced in USD

    erp::RegisterCurrencyServerEvents();
    TAgent agent(*engine);
    agent.Name = QStringLiteral("SERVER_AG");
    const auto ask = [&](const QString& item) {
        const QString caller = QStringLiteral("maria;127.0.0.1");
        const QStringList arguments{caller, QStringLiteral("calcUNCOST"), QStringLiteral("synch"), item, "45000"};
        const CommandReply reply = AgentExecute(agent, caller, QStringLiteral("calcUNCOST"), arguments, nullptr, ctx);
        if (!reply)
            return QString();
        // An error reply carries its reason after the word "error".
        if (GetCommandString(*reply, 2) == u"error")
            return QStringLiteral("error|") + GetCommandString(*reply, 3);
        return GetCommandString(*reply, 1) + u'|' + GetCommandString(*reply, 2);
    };
    struct Case {
        const char* item;
        const char* answer;
    };
    const Case cases[] = {
        {"4000", "0|3"},
        {"9000", "0|5403265623"},  // 3 x 21^7
        {"30", "error|The composition of item 30 is circular: 30, 31, 32, 33, 31"},
        {"33", "error|The composition of item 33 is circular: 33, 31, 32, 33"},
        {"7000", "error|The composition of item 7000 is more than 64 levels deep: 7000, 7001, "},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ask(QLatin1String(c.item)).startsWith(QString::fromUtf8(c.answer))) << c.item;
    erp::UnregisterCurrencyServerEvents();

    // The script's library routine: the refusal is logged, the script goes on.
    run(QStringLiteral("c = calcUNCOST(\"31\", \"\")\nd = calcUNCOST(\"9006\", \"\")"));
    EXPECT_EQ(var(QStringLiteral("d")), QStringLiteral("210"));  // 21 x 3 in "EU" is 210 at 0.3
}

// The composition walk's bounds at their edges: a chain of exactly 64 composed levels is
// costed and one of 65 refused; a composition of exactly 21 lines is costed and one of 22
// refused.
TEST_F(ErpHelpersTest, ACompositionIsCostedUpToExactlyItsBoundsAndRefusedOnePast)
{
    const auto line = [&](int item, int component) {
        exec(QStringLiteral("INSERT INTO E_SYNT (EIDH0, EIDH01, UN1, COST) VALUES (%1, %2, 1, 0)")
                 .arg(item)
                 .arg(component));
    };
    for (int depth : {64, 65})
        for (int i = 0; i < depth; ++i)
            line(depth * 100 + i, i + 1 == depth ? 10 : depth * 100 + i + 1);
    for (int n = 0; n < 21; ++n)
        line(21000, 10);
    for (int n = 0; n < 22; ++n)
        line(22000, 10);

    erp::RegisterCurrencyServerEvents();
    TAgent agent(*engine);
    agent.Name = QStringLiteral("SERVER_AG");
    const auto ask = [&](const QString& item) {
        const QString caller = QStringLiteral("maria;127.0.0.1");
        const QStringList arguments{caller, QStringLiteral("calcUNCOST"), QStringLiteral("synch"), item, "45000"};
        const CommandReply reply = AgentExecute(agent, caller, QStringLiteral("calcUNCOST"), arguments, nullptr, ctx);
        if (!reply)
            return QString();
        if (GetCommandString(*reply, 2) == u"error")
            return QStringLiteral("error|") + GetCommandString(*reply, 3);
        return GetCommandString(*reply, 1) + u'|' + GetCommandString(*reply, 2);
    };
    EXPECT_EQ(ask("6400"), "0|3");
    EXPECT_TRUE(ask("6500").startsWith("error|The composition of item 6500 is more than 64 levels deep: 6500, 6501, "))
        << ask("6500").toStdString();
    EXPECT_EQ(ask("21000"), "0|63");
    EXPECT_TRUE(ask("22000").startsWith("error|")) << ask("22000").toStdString();
    erp::UnregisterCurrencyServerEvents();
}

// The walk reads at most 10,000 items of one composition: a tree of exactly 10,000
// distinct items (each composed item's 21 lines the next items, each leaf priced 1 by its
// own line) is costed, one of 10,001 refused with the count. Nothing is written either way.
TEST_F(ErpHelpersTest, ACompositionOfExactlyTheMostItemsIsCostedAndOneMoreRefused)
{
    // Item base + k (k >= 1) is line of base + (k - 1) / 21; a leaf's only line is itself.
    const auto tree = [&](int base, int items) {
        const int composed = (items - 2) / 21 + 1;
        exec(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                            "INSERT INTO E_SYNT (EIDH0, EIDH01, UN1, COST) "
                            "SELECT %2 + (k - 1) / 21, %2 + k, 1, 0 FROM n")
                 .arg(items - 1)
                 .arg(base));
        exec(QStringLiteral("WITH RECURSIVE n(k) AS (SELECT %1 UNION ALL SELECT k + 1 FROM n WHERE k < %2) "
                            "INSERT INTO E_SYNT (EIDH0, EIDH01, UN1, COST) SELECT %3 + k, %3 + k, 1, 1 FROM n")
                 .arg(composed)
                 .arg(items - 1)
                 .arg(base));
        return items - composed;  // the leaves, each costing 1
    };
    exec("CREATE INDEX E_SYNT_ITEM ON E_SYNT (EIDH0)");  // 20,000 items read: each by the index
    const int leaves = tree(100000, 10000);
    tree(200000, 10001);
    const QString linesBefore = row("SELECT COUNT(*), SUM(COST) FROM E_SYNT");

    erp::RegisterCurrencyServerEvents();
    TAgent agent(*engine);
    agent.Name = QStringLiteral("SERVER_AG");
    const auto ask = [&](const QString& item) {
        const QString caller = QStringLiteral("maria;127.0.0.1");
        const QStringList arguments{caller, QStringLiteral("calcUNCOST"), QStringLiteral("synch"), item, "45000"};
        const CommandReply reply = AgentExecute(agent, caller, QStringLiteral("calcUNCOST"), arguments, nullptr, ctx);
        if (!reply)
            return QString();
        if (GetCommandString(*reply, 2) == u"error")
            return QStringLiteral("error|") + GetCommandString(*reply, 3);
        return GetCommandString(*reply, 1) + u'|' + GetCommandString(*reply, 2);
    };
    EXPECT_EQ(ask("100000"), QStringLiteral("0|%1").arg(leaves));
    EXPECT_EQ(ask("200000"), "error|The composition of item 200000 has more than 10000 items");
    erp::UnregisterCurrencyServerEvents();
    EXPECT_EQ(row("SELECT COUNT(*), SUM(COST) FROM E_SYNT"), linesBefore);
}

// A client on another computer asks the hosting instance for a rate and a unit cost over
// the remote service on 127.0.0.1, with its session token, as its form would.
TEST_F(ErpHelpersTest, AClientsRequestOverTheNetworkReachesTheRateAndCostEvents)
{
    erp::RegisterCurrencyServerEvents();
    app.State<AgentPorts>().Engine = engine.get();
    server->HostedHere = true;
    server->State<AgentDirectory>().ServerAgent = CreateAgent(*server, {2, "SERVER_AG", "1", true});
    {
        TApplRemote remote(app, ExecuteReceivedCommand, RemotePortsOf(app));
        remote.ListenAddress = QStringLiteral("127.0.0.1");
        remote.FetchTimeoutSeconds = 10;
        remote.Install();
        server->ServerPort = QStringLiteral("0");  // any free port
        StartRemoteService(app, *ctx);
        remote.AcquireContext = [&](TZServer&) { return ctx; };
        remote.ReleaseContext = [](TZThread*) {};
        const int port = remote.Host().Server().Port();
        ASSERT_GT(port, 0);

        TZServer clientApplication(server->Name);
        clientApplication.ServerAddress = QStringLiteral("127.0.0.1");
        clientApplication.ServerPort = QString::number(port);
        TZThread client;
        client.Application = &clientApplication;
        remote.SetClientToken(server->Name, remote.Tokens().Issue({"", server->Name, "Maria", "maria", false, false}));
        const QString caller = QStringLiteral("maria;10.0.0.9");
        const auto send = [&](const QString& action, const QStringList& elements) {
            const CommandReply reply = SendAgentMessage(QStringLiteral("SERVER_AG"), action,
                                                        QStringList{caller, action, QStringLiteral("synch")} + elements,
                                                        QString(), caller, true, false, client);
            QStringList texts;
            for (int i = 1; reply && i < 3; ++i)
                texts << GetCommandString(*reply, i);
            return texts;
        };
        EXPECT_EQ(send(QStringLiteral("GetIsotNearest"), {"USD", "EU", "45000"}), (QStringList{"0.3", ""}));
        EXPECT_EQ(send(QStringLiteral("calcUNCOST"), {"10", "45000"}), (QStringList{"0.3", "3"}));
    }
    FreeAgent(server->State<AgentDirectory>().ServerAgent, false, nullptr);
    server->State<AgentDirectory>().ServerAgent = nullptr;
    app.State<AgentPorts>().Engine = nullptr;
    erp::UnregisterCurrencyServerEvents();
}

}  // namespace
}  // namespace zentra
