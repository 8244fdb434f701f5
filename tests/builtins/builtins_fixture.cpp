#include "tests/builtins/builtins_fixture.h"

#include "app/builtin_ports_wiring.h"
#include "builtins/data/table_event_scripts.h"
#include "builtins/register_builtins.h"
#include "storage/tables/table_builtins.h"

namespace zentra::test {

void BuiltinsFixture::SetUp()
{
    SessionFixture::SetUp();
    if (HasFatalFailure() || IsSkipped())
        return;
    RunState() = ScriptRunState{};
    app.Settings.ShowErrorHistory = 1;
    app.Services.ShowUserMessage = [this](const QString& key, const QString& text) { messages << key + u':' + text; };
    // The built-ins reach the application object through its ports, as in the program.
    WireBuiltinPorts(app);
    host = std::make_unique<TApplScriptHost>(app);
    engine = std::make_unique<ScriptEngine>(host.get());
    RegisterLibraryBuiltins(*engine);
    exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('A1', 'Ann', 5)"));
    exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('B2', 'Bob', 7)"));
}

void BuiltinsFixture::TearDown()
{
    procedure.reset();
    // A test that bound the application's table events to this engine: what the teardown
    // still writes must not call into the engine freed here.
    UnregisterTableEventScripts(*server);
    engine.reset();
    host.reset();
    RunState() = ScriptRunState{};
    SessionFixture::TearDown();
}

TProcedure& BuiltinsFixture::run(const QString& text)
{
    procedure = std::make_unique<TProcedure>(*engine);
    procedure->SetSource(text.split(u'\n'));
    procedure->Compile(ctx);
    procedure->ExecLine(ctx);
    return *procedure;
}

QString BuiltinsFixture::var(const QString& name)
{
    QString value;
    int type = 0;
    procedure->GetVar(name, value, type, 0);
    return value;
}

void BuiltinsFixture::exec(const QString& sql)
{
    ExecuteSQL(sql, ctx);
}

QString BuiltinsFixture::row(const QString& sql)
{
    return SelectFrom(sql, ctx).replace(QChar(1), u'|');
}

}  // namespace zentra::test
