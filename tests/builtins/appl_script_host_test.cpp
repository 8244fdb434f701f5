// The application object as the engine's host, and the script services it registers.

#include "app/builtin_ports_wiring.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

using ApplScriptHostTest = BuiltinsFixture;

TEST_F(ApplScriptHostTest, AnswersFromTheApplicationAndTheSession)
{
    ctx->UserName = QStringLiteral("maria");
    EXPECT_EQ(host->UserName(ctx), QStringLiteral("maria"));
    EXPECT_EQ(host->DbModel(nullptr), app.MainContext->SqlFlavour);
    EXPECT_EQ(host->Setting(QStringLiteral("show error history")), 1);
    EXPECT_EQ(host->Setting(QStringLiteral("Compile Script")), 0);
    EXPECT_EQ(host->ResourcesFolder(ctx), server->ResourceFolder);
    host->WriteTrace(QStringLiteral("from a script"));
    EXPECT_TRUE(traces.filter(QStringLiteral("from a script")).size() == 1);
}

TEST_F(ApplScriptHostTest, TheApplicationRunsCommandTextsThroughTheEngine)
{
    WireScriptServices(app, *engine);
    ASSERT_TRUE(app.Services.RunScript);
    app.Services.RunScript(QStringLiteral("call SetThrVal(\"K\", \"V\")"), *ctx, nullptr);
    EXPECT_EQ(GetThrVal(ctx, QStringLiteral("k")), QStringLiteral("V"));  // the session's own values
}

TEST_F(ApplScriptHostTest, BlocksMakeQueriesOwnedByTheApplication)
{
    WireScriptServices(app, *engine);
    const auto first = host->CreateQuery(QStringLiteral("DATA"), nullptr, ctx);
    first->AddLine(QStringLiteral("SELECT 1"));
    const QString firstHandle = TApplScriptHost::QueryHandle(first.get());
    const auto query = storage_handles::Find<TZQuery>(firstHandle);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->SQL, QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(query->Session, ctx);

    // The name passes to the block run again; the earlier query goes.
    const auto second = host->CreateQuery(QStringLiteral("data"), nullptr, ctx);
    EXPECT_FALSE(storage_handles::Find<TZQuery>(firstHandle));
    EXPECT_EQ(host->Queries().Count(), 1);
    first->AddLine(QStringLiteral("ignored"));  // a freed block's lines go nowhere

    // Without forms that own components, a block's query belongs to the application.
    int form = 0;
    host->CreateQuery(QStringLiteral("OTHER"), &form, ctx);
    EXPECT_TRUE(host->Queries().Find(nullptr, QStringLiteral("OTHER")));

    app.Services.FreeScriptCache(app);
    EXPECT_EQ(host->Queries().Count(), 0);
    EXPECT_FALSE(storage_handles::Find<TZQuery>(TApplScriptHost::QueryHandle(second.get())));
}

TEST_F(ApplScriptHostTest, BlocksRunAllDayLeaveOnlyTheNamedQueries)
{
    const QString loop = QStringLiteral(R"(for i = 1 to 100
start_sql "*" "ZENTRA"
  SELECT NAME FROM CUST
end_sql
start_sql "KEPT" "ZENTRA"
  SELECT CODE FROM CUST
end_sql
next)");
    for (int round = 0; round < 3; ++round) {
        run(loop);
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        // The procedure's last unnamed query and the one kept under its name.
        EXPECT_EQ(host->Queries().Count(), 2);
    }
    const QString unnamed = TApplScriptHost::QueryHandle(procedure->defaultQuery());
    ASSERT_TRUE(storage_handles::Find<TZQuery>(unnamed));

    // Once the procedure is gone its unnamed query goes; the named one is still found by
    // name and runs.
    procedure.reset();
    EXPECT_FALSE(storage_handles::Find<TZQuery>(unnamed));
    EXPECT_EQ(host->Queries().Count(), 1);
    const auto kept = host->Queries().Find(nullptr, QStringLiteral("kept"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->SQL, QStringList{QStringLiteral("SELECT CODE FROM CUST")});
    run(QStringLiteral("call RunEmbSQL(\"KEPT\")\nq = QueryByName(\"KEPT\")"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    ASSERT_TRUE(kept->IsOpen()) << kept->LastError.toStdString();
    QString keptHandle;
    host->Queries().Find(nullptr, QStringLiteral("KEPT"), &keptHandle);
    EXPECT_EQ(var(QStringLiteral("q")), keptHandle);
}

}  // namespace
}  // namespace zentra::test
