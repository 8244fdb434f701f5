// The INI built-ins from scripts: relative names in the application's resources folder.

#include "script/confined_run.h"
#include "tests/builtins/builtins_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using IniBuiltinsTest = test::BuiltinsFixture;

TEST_F(IniBuiltinsTest, ReadWriteAndEditFromScripts)
{
    run(QStringLiteral("call WriteIni(\"app.ini\", \"Main\", \"Count\", \"5\")\n"
                       "call EditIniFile(\"app.ini\", \"Main\", \"N\", \"abc\", \"integer\")\n"
                       "call EditIniFile(\"app.ini\", \"Main\", \"M\", \"abc\", \"Integer\")\n"
                       "call EditIniFile(\"app.ini\", \"Main\", \"S\", \"abc\", \"string\")\n"
                       "count = ReadIni(\"app.ini\", \"main\", \"count\")\n"
                       "missing = ReadIni(\"app.ini\", \"Main\", \"M\")"));
    EXPECT_EQ(var(QStringLiteral("count")), QStringLiteral("5"));
    EXPECT_EQ(var(QStringLiteral("missing")), QString());
    QFile file(dir.filePath(QStringLiteral("app.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Main]\r\nCount=5\r\nN=0\r\nS=abc\r\n"));
}

// The application's own scripts name INI files as given (a relative name in the resources
// folder); a run serving a request from another computer keeps to the application's folders.
TEST_F(IniBuiltinsTest, ScriptsNameFilesAsGivenExceptInARunThatServesARequest)
{
    // The resources one level inside the test's own folder: a name that climbs out of them
    // lands in that folder, never in the machine's shared temporary folder.
    server->ResourceFolder = dir.filePath(QStringLiteral("RESOURCES"));
    ASSERT_TRUE(QDir().mkpath(server->ResourceFolder));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("kept.ini"));
    run(QStringLiteral("call WriteIni(\"%1\", \"Main\", \"k\", \"v\")\nr = ReadIni(\"%1\", \"Main\", \"k\")")
            .arg(outside));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var(QStringLiteral("r")), QStringLiteral("v"));
    EXPECT_TRUE(QFile::exists(outside));

    const QString refused = elsewhere.filePath(QStringLiteral("refused.ini"));
    {
        ConfinedRunScope servingARequest;
        run(QStringLiteral("call WriteIni(\"%1\", \"Main\", \"k\", \"v\")").arg(refused));
    }
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("is outside the application's folders")))
        << RunState().LastError.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
    {
        ConfinedRunScope servingARequest;
        run(QStringLiteral("call WriteIni(\"../escape.ini\", \"Main\", \"k\", \"v\")"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.ini"))));
    // The same name from the application's own run lands where the check above looks.
    run(QStringLiteral("call WriteIni(\"../escape.ini\", \"Main\", \"k\", \"v\")"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("escape.ini"))));
}

}  // namespace
}  // namespace zentra
