// The INI built-ins from scripts, in the application's resources folder.

#include "tests/builtins/builtins_fixture.h"

#include <QFile>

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

TEST_F(IniBuiltinsTest, NamesOutsideTheApplicationsFoldersAreRefused)
{
    run(QStringLiteral("call WriteIni(\"../escape.ini\", \"Main\", \"k\", \"v\")"));
    EXPECT_TRUE(RunState().LastError.contains(QStringLiteral("WriteIni: the file \"../escape.ini\" is outside")))
        << RunState().LastError.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../escape.ini"))));
}

}  // namespace
}  // namespace zentra
