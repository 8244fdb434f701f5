// Scripts with "start_sql" blocks and the embedded-SQL built-ins, run by the engine on
// the application's host against the session's SQLite file.

#include "builtins/register_builtins.h"
#include "storage/query/zquery.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

#include <QFile>

namespace zentra::test {
namespace {

using EmbSqlBuiltins = BuiltinsFixture;

TEST_F(EmbSqlBuiltins, AScriptRunsItsEmbeddedQueries)
{
    // RunEmbSQL gives its values to the markers in order: Z9 to :C, O'Hara to :N and 12 to :A. The
    // block named "*" is reached through QueryByName without an argument, and TSetParam fills it
    // by name. SEL declares :CODE, so PrepareEmbSQL writes Z9 into its text and the run that
    // follows needs no value.
    run(QStringLiteral(R"(start_sql "INS" "ZENTRA"
  INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES (:C, :N, :A)
end_sql
call RunEmbSQL("INS", "Z9", "O'Hara", "12")
start_sql "*" "ZENTRA"
  UPDATE CUST SET NAME = :NEWNAME WHERE CODE = :C
end_sql
q = QueryByName()
call TSetParam(q, "NEWNAME", "Renamed")
call TSetParam(q, "C", "A1")
call TExecute(q)
call FreeEmbSQL(q)
start_sql "SEL" "ZENTRA"
  ZENTRA_PARAM :CODE
  SELECT COUNT(*) AS N FROM CUST WHERE CODE = :CODE
end_sql
call PrepareEmbSQL("SEL", "Z9")
call RunEmbSQL("SEL")
sel = QueryByName("SEL")
missing = QueryByName("NOPE"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // The quote in O'Hara would end the literal early if the value went into the statement
    // unescaped.
    EXPECT_EQ(row(QStringLiteral("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'Z9'")), QStringLiteral("O'Hara|12"));
    EXPECT_EQ(row(QStringLiteral("SELECT NAME FROM CUST WHERE CODE = 'A1'")), QStringLiteral("Renamed"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u',').toStdString();

    // The unnamed query was freed: its handle is stale; the named ones stay.
    EXPECT_FALSE(storage_handles::Find<TZQuery>(var(QStringLiteral("q"))));
    const auto sel = storage_handles::Find<TZQuery>(var(QStringLiteral("sel")));
    ASSERT_TRUE(sel);
    // A select stays open after its run, so its rows can be read through the handle the script
    // got.
    ASSERT_TRUE(sel->IsOpen()) << sel->LastError.toStdString();
    sel->First();
    EXPECT_EQ(sel->Field(0).asString(), QStringLiteral("1"));
    // An unknown name gives the handle 0 and no script error.
    EXPECT_EQ(var(QStringLiteral("missing")), QStringLiteral("0"));
    // INS and SEL are left. The unnamed query was freed, and looking for NOPE did not create one.
    EXPECT_EQ(host->Queries().Count(), 2);
}

TEST_F(EmbSqlBuiltins, AFailedRunDisposesOfTheNamedQuery)
{
    // The table NOPE does not exist, so the first run fails and takes the query with it. The later
    // calls use a name that is no longer there.
    run(QStringLiteral(R"(start_sql "BAD" "ZENTRA"
  INSERT INTO NOPE (A) VALUES (:A)
end_sql
call RunEmbSQL("BAD", "1")
call RunEmbSQL("BAD", "1")
call ParamsEmbSQL("BAD", "1")
call PrepareEmbSQL("BAD", "1"))"));
    // These failures are messages to the user; the script itself goes on and counts no error.
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(messages,
              (QStringList{"ERROR_IN_DATA_RECEIVING:", "QUERY_DOES_NOT_EXISTS:BAD", "QUERY_DOES_NOT_EXISTS:BAD"}));
    EXPECT_EQ(host->Queries().Count(), 0);
}

TEST_F(EmbSqlBuiltins, DeadAndForeignHandlesAreIgnored)
{
    // This handle is alive but belongs to a table, not a query. It replaces both %1 in the script,
    // so the query commands meet an object of the wrong type.
    const QString flat = storage_handles::Put(std::make_shared<TZFlatTable>());
    // The query is freed before its parameter is set and before it is executed, and it is freed a
    // second time. Each of these calls has to pass without effect.
    run(QStringLiteral(R"(start_sql "*" "ZENTRA"
  DELETE FROM CUST WHERE CODE = :C
end_sql
q = QueryByName()
call FreeEmbSQL(q)
call TSetParam(q, "C", "A1")
call TExecute(q)
call FreeEmbSQL(q)
call TExecute(0)
call TExecute(%1)
call TSetKParam(%1, "K", "V"))")
            .arg(flat));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    // Had the stale handle still run the DELETE, A1 would be gone and one row left.
    EXPECT_EQ(countOutside(QStringLiteral("CUST")), 2);
    EXPECT_TRUE(storage_handles::Find<TZFlatTable>(flat));
    // The test put the table into the handle registry itself, so it also has to take it out.
    storage_handles::Release(flat);
}

// A number that leads to no object is passed over, as the test before shows, but a text that
// cannot be read as an integer is an error. An empty text counts as such a text.
TEST_F(EmbSqlBuiltins, AHandleThatIsNoNumberIsAScriptError)
{
    // The error names the command, the argument and its text.
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"TSetParam(\"abc\", \"C\", \"1\")", "TSetParam, argument 1: 'abc' is not a valid integer value"},
        {"TExecute(\"1x\")", "TExecute, argument 1: '1x' is not a valid integer value"},
        {"TSetKParam(\"\", \"K\", \"V\")", "TSetKParam, argument 1: '' is not a valid integer value"},
        {"TPrepare(\"q\")", "TPrepare, argument 1: 'q' is not a valid integer value"},
        {"TSetRemote(\"q\")", "TSetRemote, argument 1: 'q' is not a valid integer value"},
        {"CloseTable(\"t1\")", "CloseTable, argument 1: 't1' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh state, so the count must be exactly 1 and cannot include
        // the case before.
        RunState() = ScriptRunState{};
        run(QStringLiteral("call ") + QString::fromLatin1(c.command));
        EXPECT_EQ(RunState().ErrorCount, 1) << c.command;
        EXPECT_TRUE(RunState().LastError.contains(QLatin1String(c.error))) << RunState().LastError.toStdString();
    }
    // FreeEmbSQL reads a text that is no number as a query's name.
    RunState() = ScriptRunState{};
    run(QStringLiteral("call FreeEmbSQL(\"abc\")"));
    EXPECT_EQ(RunState().ErrorCount, 0);
}

TEST_F(EmbSqlBuiltins, SavedQueriesBecomeNamedQueries)
{
    // A saved query is a .qr file in the server's resource folder, and AssignQuery finds it by its
    // name without the extension.
    QFile file(server->ResourceFolder + QStringLiteral("/BYCODE.qr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT NAME FROM CUST\r\nWHERE CODE = :C AND AMOUNT > SYSDATE\r\n");
    file.close();
    // The second AssignQuery fails, yet the lines after it still run, or q and o would have no
    // queries to find. RunSQL builds the query OTHER from the same saved text and runs it with A1,
    // leaving BYCODE as it is.
    run(QStringLiteral(R"(call AssignQuery("BYCODE", "BYCODE")
call AssignQuery("BYCODE", "BYCODE")
call RunEmbSQL("BYCODE", "B2")
q = QueryByName("BYCODE")
call RunSQL(0, "OTHER", "BYCODE", "A1")
o = QueryByName("OTHER"))"));
    // The second AssignQuery finds the name taken.
    EXPECT_EQ(RunState().ErrorCount, 1);
    EXPECT_TRUE(RunState().LastError.contains(QLatin1String("already exists"))) << RunState().LastError.toStdString();
    const auto q = storage_handles::Find<TZQuery>(var(QStringLiteral("q")));
    ASSERT_TRUE(q);
    // The saved text is changed on its way into the query: the marker :C appears as :P0C, and
    // SYSDATE has become 0, which leaves a plain comparison of numbers.
    EXPECT_EQ(q->SQL.value(1), QStringLiteral("WHERE CODE = :P0C AND AMOUNT > 0"));
    ASSERT_TRUE(q->IsOpen()) << q->LastError.toStdString();
    q->First();
    EXPECT_EQ(q->Field(0).asString(), QStringLiteral("Bob"));
    const auto o = storage_handles::Find<TZQuery>(var(QStringLiteral("o")));
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->IsOpen()) << o->LastError.toStdString();
    o->First();
    EXPECT_EQ(o->Field(0).asString(), QStringLiteral("Ann"));
}

TEST_F(EmbSqlBuiltins, TheQueryToolsOfTheUserInterfaceNameWhatIsMissing)
{
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"ShowQuery()", "ShowQuery: the top form shows no saved query"},
    };
    for (const auto& c : cases) {
        RunState() = ScriptRunState{};
        run(QStringLiteral("call ") + QString::fromLatin1(c.command));
        EXPECT_TRUE(RunState().LastError.contains(QLatin1String(c.error))) << RunState().LastError.toStdString();
    }
}

TEST_F(EmbSqlBuiltins, NamingTheDefaultQueryMakesItFindable)
{
    // The "*" block makes a query without a name. NameEmbSQL gives it one, and only then can
    // RunEmbSQL and QueryByName reach it as LATER.
    run(QStringLiteral(R"(start_sql "*" "ZENTRA"
  SELECT NAME FROM CUST WHERE CODE = :C
end_sql
call NameEmbSQL("LATER")
call RunEmbSQL("LATER", "A1")
q = QueryByName("LATER"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    const auto q = storage_handles::Find<TZQuery>(var(QStringLiteral("q")));
    ASSERT_TRUE(q);
    q->First();
    EXPECT_EQ(q->Field(0).asString(), QStringLiteral("Ann"));
}

// Forms stand in as plain objects with a caller each.
class FormsHost : public TApplScriptHost {
public:
    using TApplScriptHost::TApplScriptHost;
    // A form without an entry gives a default ControlRef, which is how the search learns that
    // there is no further caller.
    ControlRef ParentForm(ControlRef form) const override { return callers.value(form); }
    // Each form owns its queries itself, so a query created for a form is found again under that
    // same reference.
    ControlRef QueryOwner(ControlRef form) const override { return form; }
    QHash<ControlRef, ControlRef> callers;
};

TEST_F(EmbSqlBuiltins, AQueryOfTheCallerFormIsFoundAndItsFormBecomesCurrent)
{
    // The two integers lend only their addresses, which tell the forms apart; their values do not
    // matter.
    int callerForm = 0, topForm = 0;
    FormsHost forms(app);
    forms.callers.insert(&topForm, &callerForm);
    // An engine is tied to its host, so the fixture's engine cannot be used here, and the new one
    // needs the library built-ins registered again.
    ScriptEngine formsEngine(&forms);
    RegisterLibraryBuiltins(formsEngine);
    forms.CreateQuery(QStringLiteral("OWNED"), &callerForm, ctx)->AddLine(QStringLiteral("SELECT NAME FROM CUST"));
    forms.SetCurrentForm(&topForm);

    TProcedure p(formsEngine);
    // The order matters. CloseEmbSQL runs while the top form is current and misses the query;
    // RunEmbSQL then finds it at the caller and makes that form current. The other way round, the
    // close would find it.
    p.SetSource(
        QStringList{QStringLiteral("call CloseEmbSQL(\"OWNED\")"), QStringLiteral("call RunEmbSQL(\"OWNED\")")});
    p.Compile(ctx);
    p.ExecLine(ctx);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(forms.CurrentForm(), &callerForm);
    // Closing looks only in the current form, which was the top form then.
    EXPECT_EQ(messages, QStringList{QStringLiteral("QUERY_DOES_NOT_EXISTS:OWNED")});
    const auto query = forms.Queries().Find(&callerForm, QStringLiteral("OWNED"));
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->IsOpen()) << query->LastError.toStdString();
}

// A query may name two columns alike in any letter case: both are read, the name finding
// the first of them.
TEST_F(EmbSqlBuiltins, TwoColumnsNamedAlikeInAnyCaseAreBothRead)
{
    // AMOUNT and CODE differ in this row, so the value that comes back tells which of the two
    // columns was read.
    exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('Q7', 'Quill', 42)"));
    run(QStringLiteral(R"(start_sql "BOTH" "ZENTRA"
  SELECT AMOUNT AS amt, CODE AS AMT FROM CUST WHERE CODE = 'Q7'
end_sql
call RunEmbSQL("BOTH")
q = QueryByName("BOTH")
call TFirst(q)
first = TGetFldName(q, 0)
second = TGetFldName(q, 1)
byname = TGetFld(q, "AMT"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u',').toStdString();
    EXPECT_EQ(var(QStringLiteral("first")), QStringLiteral("amt"));
    EXPECT_EQ(var(QStringLiteral("second")), QStringLiteral("AMT"));
    // TGetFld is asked for "AMT", the exact spelling of the second column, and still returns 42
    // from the first.
    EXPECT_EQ(var(QStringLiteral("byname")), QStringLiteral("42"));
    const auto query = storage_handles::Find<TZQuery>(var(QStringLiteral("q")));
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->IsOpen()) << query->LastError.toStdString();
    // The second column can be reached by its position, although its name leads to the first.
    EXPECT_EQ(query->Field(1).asString(), QStringLiteral("Q7"));
}

}  // namespace
}  // namespace zentra::test
