#pragma once
// An engine with the whole built-in library and no database: for the families that are
// pure functions of their arguments and the application's format settings.

#include "builtins/register_builtins.h"
#include "tests/script/script_fixture.h"

namespace zentra::test {

struct GeneralFixture : ScriptFixture {
    GeneralFixture() { RegisterLibraryBuiltins(engine); }
    // The error text of an expression that must fail, or "no error".
    QString failure(const QString& expression)
    {
        try {
            eval(expression);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("no error");
    }
};

}  // namespace zentra::test
