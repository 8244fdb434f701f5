// The application object as the engine's host, and the script services it registers.

#include "storage/table_builtins.h"
#include "storage/zquery.h"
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
    RegisterScriptServices(app, *engine);
    ASSERT_TRUE(app.Services.RunScript);
    app.Services.RunScript(QStringLiteral("call SetThrVal(\"K\", \"V\")"), *ctx, nullptr);
    EXPECT_EQ(GetThrVal(ctx, QStringLiteral("k")), QStringLiteral("V"));  // the session's own values
}

TEST_F(ApplScriptHostTest, BlocksMakeQueriesOwnedByTheApplication)
{
    RegisterScriptServices(app, *engine);
    ScriptQuery* first = host->CreateQuery(QStringLiteral("DATA"), nullptr, ctx);
    first->AddLine(QStringLiteral("SELECT 1"));
    const QString firstHandle = TApplScriptHost::QueryHandle(first);
    const auto query = storage_handles::Find<TZQuery>(firstHandle);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->SQL, QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(query->Session, ctx);

    // The name passes to the block run again; the earlier query goes.
    ScriptQuery* second = host->CreateQuery(QStringLiteral("data"), nullptr, ctx);
    EXPECT_FALSE(storage_handles::Find<TZQuery>(firstHandle));
    EXPECT_EQ(host->Queries().Count(), 1);
    first->AddLine(QStringLiteral("ignored"));  // a freed block's lines go nowhere

    // Without forms that own components, a block's query belongs to the application.
    int form = 0;
    host->CreateQuery(QStringLiteral("OTHER"), &form, ctx);
    EXPECT_TRUE(host->Queries().Find(nullptr, QStringLiteral("OTHER")));

    app.Services.FreeScriptCache(app);
    EXPECT_EQ(host->Queries().Count(), 0);
    EXPECT_FALSE(storage_handles::Find<TZQuery>(TApplScriptHost::QueryHandle(second)));
}

}  // namespace
}  // namespace zentra::test
