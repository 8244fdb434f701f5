// zentra-dev script-run as a developer meets it: every mistake the engine lets pass (a
// line it cannot run, an "if" without "then", a mistyped command or function) is reported
// as FILE:LINE and fails the run; a line that loses text after a call is warned of; a
// clean script prints its messages and succeeds.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* script;
    const char* stdout_;  // what "message" printed
    const char* stderr_;  // the reports, FILE standing for the script's path
    int exitCode;
};

TEST(ScriptRunVerb, ReportsEachMistakeWithFileAndLine)
{
    const Case cases[] = {
        {"clean", "call message(\"one\")\nx = 2 * 3\ncall message(x)\n", "one\n6\n", "", 0},
        {"mistyped command", "call message(\"a\")\ncall mesage(\"b\")\ncall message(\"c\")\n", "a\nc\n",
         "FILE:2: error: unknown command \"mesage\"\n", 1},
        {"unknown function", "y = Twise(2)\n", "", "FILE:1: error: unknown function \"Twise\"\n", 1},
        // Reported before the run from the built-in's signature; the line still runs.
        {"a built-in given a count it does not take", "x = Left(\"abc\")\ncall message(\"[\", x, \"]\")\n", "[]\n",
         "FILE:1: error: \"Left\" takes text, whole: 1 argument given\n", 1},
        // The same for the application built-ins (files, the schema, lists): one left out,
        // one too many, while the optional ones may be given or not.
        {"a file built-in without its file", "x = FileExists()\ncall message(x)\n", "0\n",
         "FILE:1: error: \"FileExists\" takes text: 0 arguments given\n", 1},
        {"a schema built-in with optional arguments",
         "x = SysDbGet(\"TableCount1\")\ny = SysDbGet(\"TableCount1\", 0)\nz = SysDbGet(\"TableCount1\", 0, 1)\n"
         "call message(x, y)\n",
         "00\n", "FILE:3: error: \"SysDbGet\" takes text[, whole]: 3 arguments given\n", 1},
        {"a list command given too many", "call SetFixedRows(1, 2)\n", "",
         "FILE:1: error: \"SetFixedRows\" takes [whole]: 2 arguments given\n", 1},
        {"if without then", "x = 1\nif x = 1\ncall message(\"in\")\nendif\n", "in\n",
         "FILE:2: syntax error: \"then\" expected\n", 1},
        {"when without do", "when 1\nendwhen\n", "", "FILE:1: syntax error: \"do\" expected\n", 1},
        {"assignment without =", "x 5\n", "", "FILE:1: syntax error: \"=\" expected\n", 1},
        // Lines of a library's procedures count from the top of the file.
        {"library",
         "lib\nproc Main()\nx = Twice(2)\ncall message(x)\nend\nfun Twice(n)\nresult = n * 2\ncall mesage(n)\nend\n",
         "4\n", "FILE:8: error: unknown command \"mesage\"\n", 1},
        // A call's argument list takes the rest of its expression: the line runs, without
        // that text, and is warned of. Text after the call that ends no expression
        // (separators, closing parentheses, "then") is no loss.
        {"text after a call",
         "x = len(\"ab\") + 1\ncall message(x)\nif len(\"\") = 0 then\ncall message(\"in\")\nendif\n"
         "call message(len(\"abc\"), \"/\", len(\"a\"))\nif len(\"a\") then call message(\"one\")\n",
         "2\n3/1\none\n",
         "FILE:1: warning: the text after the call of \"len\" is dropped: an argument list runs to the end of its "
         "expression\n"
         "FILE:3: warning: the text after the call of \"len\" is dropped: an argument list runs to the end of its "
         "expression\n",
         0},
        {"text after a call in a library",
         "lib\nproc Main()\ncall message(Twice(2) * 10)\nend\nfun Twice(n)\nresult = n * 2\nend\n", "4\n",
         "FILE:3: warning: the text after the call of \"Twice\" is dropped: an argument list runs to the end of its "
         "expression\n",
         0},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("case.cd"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.script);
        }
        QProcess p;
        p.start(ZENTRA_DEV_PATH, {"script-run", file});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(c.stdout_));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(c.stderr_).replace("FILE", file));
        EXPECT_EQ(p.exitCode(), c.exitCode);
    }
}

}  // namespace
