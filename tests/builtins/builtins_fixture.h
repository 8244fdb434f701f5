#pragma once
// The session fixture's application (a real SQLite file with CUST and ITEM) with the
// application's script host, an engine carrying the built-in library, and the user
// messages collected.

#include "builtins/appl_script_host.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "tests/storage/session_fixture.h"

#include <memory>

namespace zentra::test {

class BuiltinsFixture : public SessionFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Compiles the lines and runs them on the session; the procedure stays for reading
    // its variables.
    TProcedure& run(const QString& text);
    QString var(const QString& name);
    // Runs a statement outside the engine.
    void exec(const QString& sql);
    // The first row of a query, fields joined by "|".
    QString row(const QString& sql);

    std::unique_ptr<TApplScriptHost> host;
    std::unique_ptr<ScriptEngine> engine;
    std::unique_ptr<TProcedure> procedure;
    QStringList messages;  // "KEY:argument"
};

}  // namespace zentra::test
