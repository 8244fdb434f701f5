// The real start-up gives scripts their reach into data and objects: "_app" is the
// application object, CreateObject knows the registered classes, and the data functions
// answer for themselves.

#include "agents/agent_lookup.h"
#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "script/engine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(ScriptWiring, TheRealStartUpRegistersTheScriptClassesAndTheDataBuiltins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("ZENTRA_REGISTRY_ROOT", dir.filePath("registry").toUtf8());
    TDAppl appl;
    appl.Settings.FetchTimeout = 77;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    ScriptEngine* engine = AgentEngine();
    ASSERT_TRUE(engine);
    QString result;
    int type = 0;
    engine->EvaluateExpression(nullptr, QStringLiteral("=_app.FetchTimeout"), false, result, nullptr, nullptr, type);
    EXPECT_EQ(result, "77");
    engine->EvaluateExpression(nullptr, QStringLiteral("=CreateObject(\"TDAppl\")"), false, result, nullptr, nullptr,
                               type);
    EXPECT_EQ(result, engine->host().AppHandle());
    EXPECT_NE(result, "0");
    EXPECT_TRUE(engine->objects().FindClass(QStringLiteral("TPanel")));
    // The ledgers' monthly balances.
    for (const char* name : {"RunningSum_K_LOG", "RunningSum_K_SYNAL"})
        EXPECT_TRUE(engine->functions().contains(QLatin1String(name))) << name;
}

}  // namespace
}  // namespace zentra
