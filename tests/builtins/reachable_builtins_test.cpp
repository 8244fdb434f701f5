// Every data function and table-object command is answered by its own handler: called
// with arguments that make most of them fail, none says it is not available. The server
// action of ExecuteServerFun goes to the server agent with the user, this computer, the
// mode and the values (the first value the request's element 0), and its reply comes back
// as a handle.

#include "builtins/builtin_ports.h"
#include "builtins/system/agent_commands.h"
#include "comm/command.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

using ReachableBuiltins = BuiltinsFixture;

// The functions on data sets, tables and lookups, and the table-object commands.
const char* const kFunctions =
    "SelectFrom SelectIdentity SelectLastId InsertInto LookUp LookUpId GetApplParameter GetParameter "
    "GetDBConnTableNames SysDbGet ExecuteServerFun DSum VSum AutoNum GetEventAutoNum CurrentPnlRow OpenApplTable "
    "TableByName OpenTable OpenConnTable OpenClientTable TGetConnection OpenDBConnection LoadDatFile "
    "TCreateClientStart SaveToClientDataSet QueryByName QueryRecNo AdjustPanelRow TEOF TBOF TRecordCount TFieldCount "
    "TRecNo TGetFldName TGetFld TGetFldTbl TGetFldNum TGetMemoFld get_datafield FByName TByName TLocate SeekUIndex "
    "TSeek TGetBookmark TGetCurRow TOnUpdateUniqueValue TOnUpdateTask error_message GetLst GetLstItem GetLstCount "
    "get_form_sql DataSetCount CursorTableName CursorRecordID GetDataCName GetDataValue GetXRHSH_ID GetVADOD_ID "
    "CreateTreeData LLookUp";
// Commands are kept apart from functions because they run with "call" and give no value to assign.
// The pieces join into one string that is split at single spaces, so each piece but the last must
// end in a space, and a doubled space would give an empty name.
const char* const kCommands =
    "TAppend TEdit TPost TDelete TAddLine_sl TSetFld TSetFldTbl TSetMemoFld TFirst TLast TNext TPrior TGotoCurRow "
    "TIndexName TSetDataEvents TSetUniqueField TSaveToFile TAddFld TAddIndex TCreateClientEnd TSetName "
    "TFreeClientDataSet TEmptyData TMoveData SetFetchRowCount TOpenEdit TOpenDelete TOpenAppend TFreeConnection "
    "CloseApplTable CloseTable CloseApplTables CloseConnTable CloseClientTable TSQLType TSelClear FreeLst FreeObject "
    "LoadTableSchema SetDBConnection";

TEST_F(ReachableBuiltins, NoneSaysItIsNotAvailable)
{
    // ExecuteServerFun is among the names, so the agent port gets a fake that answers with an
    // empty pointer and the test needs no server agent.
    app.Services.SendAgentRequest = [](TZThread&, const QString&, const QString&, const QStringList&, const QString&) {
        return std::shared_ptr<TCommand>();
    };
    // The run state starts afresh for each line, so an error left by one name cannot be taken for
    // the next one's.
    const auto check = [this](const QString& line) {
        RunState() = ScriptRunState{};
        run(line);
        // Only this phrase counts as a failure. Another error, or none at all, passes, because the
        // arguments are the same for every name and are not meant to suit it.
        EXPECT_FALSE(RunState().LastError.contains(QLatin1String("not wired into this engine"))) << line.toStdString();
    };
    // For TEOF, for example, the line becomes x = TEOF("987654", "CUST", "1").
    for (const QString& name : QString::fromLatin1(kFunctions).split(u' '))
        check(QStringLiteral("x = %1(\"987654\", \"CUST\", \"1\")").arg(name));
    for (const QString& name : QString::fromLatin1(kCommands).split(u' '))
        check(QStringLiteral("call %1(\"987654\", \"CUST\", \"1\")").arg(name));
}

// The built-ins whose work belongs to a part this system does not have yet name it.
TEST_F(ReachableBuiltins, WaitingBuiltinsNameWhatTheyWaitFor)
{
    // The expected text includes the kind of built-in: one used for its value is called a
    // function, one run with "call" a command.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"x = dcol_start(\"Prices\")", "The function dcol_start needs data collection"},
        {"x = dcol_additem(\"4\")", "The function dcol_additem needs data collection"},
        {"x = mail_checkdatacollector(\"4\", \"\")", "The function mail_checkdatacollector needs data collection"},
        {"call dcol_set(\"4\", \"1\", \"a@b.example\")", "The command dcol_set needs data collection"},
        {"call dcol_setitem(\"1\", \"x\")", "The command dcol_setitem needs data collection"},
        {"call dcol_end(\"4\")", "The command dcol_end needs data collection"},
    };
    for (const auto& c : cases) {
        RunState() = ScriptRunState{};
        run(QString::fromLatin1(c.line));
        const QString error = RunState().LastError;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.line << ": " << error.toStdString();
        // The end of the message is the same for each case, so it is checked here once and not
        // repeated in the table.
        EXPECT_TRUE(error.contains(QLatin1String("which this system does not have yet"))) << c.line;
    }
}

TEST_F(ReachableBuiltins, ExecuteServerFunAsksTheServerAgent)
{
    // The user, this computer's address and the server's address get distinct values, so a swapped
    // pair would show in what was sent.
    ctx->UserName = QStringLiteral("maria");
    app.LocalIP = QStringLiteral("10.0.0.5");
    server->ServerAddress = QStringLiteral("10.0.0.1");
    QStringList sent;
    app.Services.SendAgentRequest = [&sent](TZThread&, const QString& agent, const QString& action,
                                            const QStringList& arguments, const QString& address) {
        // The first five arguments are compared by value: user, computer, mode, then "a" and "b".
        // The rest are covered by the count alone: 17 means twelve more follow those five.
        sent << agent << action << arguments.mid(0, 5) << QString::number(arguments.size()) << address;
        auto reply = std::make_shared<TCommand>();
        reply->applicationName = QStringLiteral("reply");
        return reply;
    };
    run(QStringLiteral("r = ExecuteServerFun(\"get_servers_statuses\", \"a\", \"b\")"));
    EXPECT_EQ(sent, (QStringList{"SERVER_AG", "get_servers_statuses", "maria", "10.0.0.5", "synch", "a", "b", "17",
                                 "10.0.0.1"}));
    // The script variable holds only the handle's text. Finding the command again through it, with
    // the name set in the fake, shows that the reply itself was kept.
    const auto reply = storage_handles::Find<TCommand>(var("r"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->applicationName, "reply");
}

// Follow-up and the scheduler switch reach the server agent with the user; the switch's
// refusal is what the user reads.
TEST_F(ReachableBuiltins, FollowUpAndTheSchedulerSwitchAskTheServerAgent)
{
    ctx->UserName = QStringLiteral("maria");
    QStringList sent;
    // The fake reads this by reference when it is called, so changing it later turns the same fake
    // from accepting to refusing.
    QString status = QStringLiteral("ok");
    app.Services.SendAgentRequest = [&](TZThread&, const QString& agent, const QString& action,
                                        const QStringList& arguments, const QString&) {
        // Agent, action and arguments are flattened into one string. The two follow-up actions
        // carry the user name, while start_stop_scheduler has nothing after its last bar.
        sent << agent + u'|' + action + u'|' + arguments.join(u',');
        // The reply's first string is the status and its second the text for the user. The text is
        // there even when the status is "ok", so the empty message list below shows that it is
        // displayed only on a refusal.
        auto reply = std::make_shared<TCommand>(NewCommand(-1));
        AddCommandString(*reply, status);
        AddCommandString(*reply, QStringLiteral("There is no agent 0"));
        return reply;
    };
    RegisterAgentCommands(*engine, app.State<BuiltinPorts>());
    run(QStringLiteral("call FollowUpSetup()\ncall FollowUpResults()\ncall StartStopScheduler()"));
    EXPECT_EQ(RunState().LastError, QString());
    EXPECT_EQ(sent, (QStringList{"SERVER_AG|followup_setup|maria", "SERVER_AG|followup_results|maria",
                                 "SERVER_AG|start_stop_scheduler|"}));
    EXPECT_TRUE(messages.isEmpty());
    status = QStringLiteral("error");
    // Only the status has changed since the first run, so the message comes from the "error"
    // status.
    run(QStringLiteral("call StartStopScheduler()"));
    EXPECT_EQ(messages, QStringList{"A_USERS_MESSAGE:There is no agent 0"});
}

}  // namespace
}  // namespace zentra::test
