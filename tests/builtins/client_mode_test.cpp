// The data-set functions on a query whose rows come through the server (client mode,
// pages of 100 over loopback) answer as on a query of the session's own connection: the
// same script walks both and reads the same counts, fields and end of data.

#include "builtins/appl_script_host.h"
#include "builtins/register_builtins.h"
#include "script/procedure.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/table_builtins.h"
#include "tests/agents/query_fixture.h"
#include "tests/storage/schema_fixture.h"

namespace zentra::test {
namespace {

class ClientModeData : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        if (HasFatalFailure())
            return;
        RunState() = ScriptRunState{};
        host = std::make_unique<TApplScriptHost>(*appl);
        scripts = std::make_unique<ScriptEngine>(host.get());
        RegisterLibraryBuiltins(*scripts);
    }
    void TearDown() override
    {
        scripts.reset();
        host.reset();
        RunState() = ScriptRunState{};
        QueryFixture::TearDown();
    }

    // Walks the query of that handle with TFirst, TNext and TEOF; what it read, as one line.
    QString walk(const QString& handle, TZThread* session)
    {
        TProcedure procedure(*scripts);
        procedure.SetSource(QStringLiteral(R"(n = TRecordCount(q)
f = TGetFldName(q, 2)
seen = 0
sum = 0
early = 1
call TFirst(q)
for i = 1 to n + 5
e = TEOF(q)
if e = 0 then
seen = seen + 1
sum = sum + TGetFld(q, "PRICE")
call TNext(q)
endif
if seen = 100 then
early = TEOF(q)
endif
next
atend = TEOF(q)
call TLast(q)
last = TGetFld(q, "CODE")
rec = TRecNo(q)
call TPrior(q)
prior = TGetFld(q, "CODE")
again = QueryRecNo(q, 101)
c101 = TGetFld(q, "CODE"))")
                                .split(u'\n'));
        procedure.Compile(session);
        procedure.SetVar(QStringLiteral("q"), handle, 1, 0);
        procedure.ExecLine(session);
        QStringList read;
        for (const char* name : {"n", "f", "seen", "sum", "early", "atend", "last", "rec", "prior", "again", "c101"}) {
            QString value;
            int type = 0;
            procedure.GetVar(QLatin1String(name), value, type, 0);
            read << value;
        }
        return read.join(u' ');
    }

    std::unique_ptr<TApplScriptHost> host;
    std::unique_ptr<ScriptEngine> scripts;
};

TEST_F(ClientModeData, AClientQueryReadsAsALocalOne)
{
    const QStringList sql{"SELECT ID, CODE, PRICE FROM ITEMS ORDER BY ID"};
    auto local = std::make_shared<TZQuery>(db);
    local->SQL = sql;
    local->Activate(true);
    std::shared_ptr<TZQuery> remoteRows = clientQuery(sql);
    remoteRows->Activate(true);
    ASSERT_TRUE(remoteRows->PagesRows()) << remoteRows->LastError.toStdString();

    const QString expected = QStringLiteral("250 PRICE 250 31437.5 0 1 C250 250 C249 101 C101");
    for (auto [query, session] : {std::pair{local, db}, std::pair{remoteRows, &client}}) {
        const QString handle = storage_handles::Put(query);
        EXPECT_EQ(walk(handle, session), expected) << (session == db ? "local" : "client mode");
        storage_handles::Release(handle);
    }
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_GE(served(QStringLiteral("ExecuteQuery")), 3);  // the rows came in pages
}

// A table query of a client writes through the server: its statement runs there.
TEST_F(ClientModeData, AClientTableQueryInsertsAndUpdatesThroughTheServer)
{
    auto dictionary = std::make_shared<TRdb>();
    BuildSchema(*dictionary,
                {{"ITEMS", "ID", {{"ID", 3}, {"CODE", 1, 10}, {"NAME", 1, 40}, {"PRICE", 6}}, {{"ITEMS_KEY", "ID"}}}});
    clientApplication->Schema = dictionary;
    TProcedure procedure(*scripts);
    procedure.SetSource(QStringLiteral(R"(t = OpenApplTable("ITEMS")
call TAppend(t)
call TSetFld(t, "ID", "900")
call TSetFld(t, "CODE", "N900")
call TSetFld(t, "NAME", "new")
call TPost(t)
call TEdit(t)
call TSetFld(t, "ID", "7")
call TSetFld(t, "NAME", "renamed")
call TPost(t)
call CloseApplTable(t))")
                            .split(u'\n'));
    procedure.Compile(&client);
    procedure.ExecLine(&client);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    TZQuery check(db);
    check.SQL = QStringList{"SELECT NAME FROM ITEMS WHERE ID IN (7, 900) ORDER BY ID"};
    check.Activate(true);
    QStringList names;
    for (check.first(); !check.eof(); check.next())
        names << check.fieldByName("NAME").asString();
    EXPECT_EQ(names, (QStringList{"renamed", "new"}));
}

}  // namespace
}  // namespace zentra::test
