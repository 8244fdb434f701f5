// zentra-dev script-run as a developer meets it: what the check before the run finds (a
// mistyped command or function, a count a built-in does not take, a call whose list the
// enclosing list cuts, text lost after a call) is warned of as FILE:LINE and changes
// nothing of the run; a mistake traced while running (a line it cannot run, an "if"
// without "then", a built-in's fault) is reported as FILE:LINE and fails the run; a clean
// script prints its messages and succeeds.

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
    const char* otherFile = nullptr;  // a script file beside it: its name and text
    const char* otherText = nullptr;
};

TEST(ScriptRunVerb, ReportsEachMistakeWithFileAndLine)
{
    const Case cases[] = {
        {"clean", "call message(\"one\")\nx = 2 * 3\ncall message(x)\n", "one\n6\n", "", 0},
        // A name nothing answers: the call does nothing, as the language has it.
        {"mistyped command", "call message(\"a\")\ncall mesage(\"b\")\ncall message(\"c\")\n", "a\nc\n",
         "FILE:2: warning: unknown command \"mesage\"\n", 0},
        {"unknown function", "y = Twise(2)\ncall message(\"[\", y, \"]\")\n", "[]\n",
         "FILE:1: warning: unknown function \"Twise\"\n", 0},
        {"unknown command with arguments", "call NoSuchCommand(1)\ncall message(\"after\")\n", "after\n",
         "FILE:1: warning: unknown command \"NoSuchCommand\"\n", 0},
        // Counts a built-in does not take: missing arguments read as empty, extra ones are
        // ignored.
        {"a built-in given more than it takes", "x = Left(\"abc\", 1, 2)\ncall message(\"[\", x, \"]\")\n", "[a]\n",
         "FILE:1: warning: \"Left\" takes text[, whole]: 3 arguments given\n", 0},
        {"a file built-in without its file", "x = FileExists()\ncall message(x)\n", "0\n",
         "FILE:1: warning: \"FileExists\" takes text: 0 arguments given\n", 0},
        {"a schema built-in with optional arguments",
         "x = SysDbGet(\"TableCount1\")\ny = SysDbGet(\"TableCount1\", 0)\nz = SysDbGet(\"TableCount1\", 0, 1)\n"
         "call message(x, y)\n",
         "00\n", "FILE:3: warning: \"SysDbGet\" takes text[, whole]: 3 arguments given\n", 0},
        {"a list command given too many", "call SetFixedRows(1, 2)\n", "",
         "FILE:1: warning: \"SetFixedRows\" takes [whole]: 2 arguments given\n", 0},
        // Separators split a list at any depth: iif gets four arguments and Left one.
        {"a call inside another call's list", "x = iif(1, Left(\"abc\", 1), \"n\")\ncall message(\"[\", x, \"]\")\n",
         "[]\n",
         "FILE:1: warning: \"Left\" is given 1 argument (inside the arguments of \"iif\" its list ends at the first "
         "separator and the arguments after it go to \"iif\": give the call's value to a variable first)\n",
         0},
        // The defaults of the built-ins' argument lists.
        {"built-ins called with the arguments their lists let a call leave out",
         "a = RepeatAsciiChar(65)\nb = Escape(72, 105, -1, 33)\nc = RightPad(\"7\", \"0\", 3)\nd = RightPad(\"7\", "
         "\"0\")\n"
         "e = RoundTo(2.567, -2)\nf = SimpleRoundTo(2.5)\ng = RGBToColor(1)\nh = Escape()\n"
         "call message(a, b, \" \", c, \" \", d, \" \", e, \" \", f, \" \", g, \" [\", h, \"]\")\n"
         "x = replace_in_code(\"a\")\nt = TCreateClientStart(0)\nn = TRecordCount(t)\ncall message(n)\n",
         "AHi 007 7 2.57 3 1 []\n0\n", "", 0},
        // Written inside another call's list, the same calls lose their other arguments.
        {"built-ins inside another call's list", "call message(RoundTo(2.567, -2))\n", "3-2\n",
         "FILE:1: warning: \"RoundTo\" is given 1 argument (inside the arguments of \"message\" its list ends at the "
         "first separator and the arguments after it go to \"message\": give the call's value to a variable first)\n",
         0},
        {"if without then", "x = 1\nif x = 1\ncall message(\"in\")\nendif\n", "in\n",
         "FILE:2: syntax error: \"then\" expected\n", 1},
        {"when without do", "when 1\nendwhen\n", "", "FILE:1: syntax error: \"do\" expected\n", 1},
        {"assignment without =", "x 5\n", "", "FILE:1: syntax error: \"=\" expected\n", 1},
        // Lines the language reads to an early end run as it reads them (script files are in
        // the Greek code page: \xdc is small alpha with tonos, which starts no name and so
        // ends its line; \xe1 is small alpha, a letter): a literal without its closing
        // quote ends with the line, a character no token starts with ends the line there,
        // two points where a token would start end it too.
        {"the language's own edge cases",
         "call message(\"open)\nx = 2 * 3 \xdc + 100\ncall message(x)\ncall message(\xdc)\n\xe1\xdc = 4\n"
         "call message(\xe1\xdc * 2)\ns = \"a\"\"b\"\ncall message(s)\nn = 1..5\ncall message(n)\ny = 2 * \xdc\n"
         "call message(y)\ncall message(\"last\", \xdc",
         "open)\n6\n\n8\na\"\"b\n1\n0\nlast\n", "", 0},
        // An expression cut short is the author's mistake: warned of before the run, the
        // run's mistake where the line runs; every other line runs.
        {"an unfinished expression",
         "call message(\"a\")\nx = (1 +\ncall message(\"b\")\ny = (x * 2\nz = 3\n"
         "call message(z)\n",
         "a\nb\n3\n",
         "FILE:2: warning: The expression is not finished: an operand is missing after \"+\"\n"
         "FILE:4: warning: The expression is not finished: \")\" is missing\n"
         "FILE:2: error: The expression is not finished: an operand is missing after \"+\"\n"
         "FILE:4: error: The expression is not finished: \")\" is missing\n",
         1},
        {"an unfinished expression in a library's procedure",
         "lib\nproc Main()\ncall message(\"a\")\ny = (3 *\ncall message(\"b\")\nend\n", "a\nb\n",
         "FILE:4: warning: The expression is not finished: an operand is missing after \"*\"\n"
         "FILE:4: error: The expression is not finished: an operand is missing after \"*\"\n",
         1},
        // Lines of a library's procedures count from the top of the file.
        {"library",
         "lib\nproc Main()\nx = Twice(2)\ncall message(x)\nend\nfun Twice(n)\nresult = n * 2\ncall mesage(n)\nend\n",
         "4\n", "FILE:8: warning: unknown command \"mesage\"\n", 0},
        // So do those of a file with a header, whose comment lines count once.
        {"a fault in a procedure with a header",
         "* the first\n* and the second comment\nproc Main()\nx = 1\ny = Char(\"abc\", 4)\ncall "
         "message(\"on\")\nend\n",
         "on\n", "FILE:5: error: Range check error\n", 1},
        // Its warnings, too, name the file, whatever name the header gives the procedure.
        {"an unfinished expression in a procedure with a header", "proc Other()\ncall message(1\nend\n", "",
         "FILE:2: warning: The expression is not finished: \")\" is missing\n"
         "FILE:2: error: The expression is not finished: \")\" is missing\n",
         1},
        {"a scheduler control that is no number",
         "call SetScheduler(\"abc\", \"A=1\")\ncall SetScheduler(\"0\", "
         "\"A=1\")\ncall message(\"on\")\n",
         "on\n", "FILE:1: error: SetScheduler, argument 1: 'abc' is not a valid integer value\n", 1},
        // The telephony engine's start runs "call OnInitialize()", which nothing answers here.
        {"telephony started without OnInitialize", "call hbtapi_proc(\"Initialize\", \"0\")\ncall message(\"on\")\n",
         "on\n", "", 0},
        // Procedures the run finds in another file, by its name or, once it ran, through
        // the procedure cache under its header's name or as a public library's procedures.
        {"a procedure cached under its header's name", "call Helper()\ncall Alias()\n", "alias\nalias\n", "", 0,
         "helper.cd", "proc Alias()\ncall message(\"alias\")\nend\n"},
        {"a procedure of a public library", "call Tools()\ncall Shared()\n", "shared\n", "", 0, "tools.cd",
         "lib\npublic\nproc Start()\ncall message(\"start\")\nend\nproc Shared()\ncall message(\"shared\")\nend\n"},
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
        const QString other = c.otherFile ? dir.filePath(QString::fromUtf8(c.otherFile)) : QString();
        if (c.otherFile) {
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.otherText);
        }
        QProcess p;
        p.start(ZENTRA_DEV_PATH, {"script-run", file});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(), c.stdout_);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
                  QString::fromUtf8(c.stderr_).replace("FILE", file).toStdString());
        EXPECT_EQ(p.exitCode(), c.exitCode);
        if (c.otherFile)
            QFile::remove(other);
    }
}

// A procedure the file does not have is no success: the run names it and ends with 2,
// running nothing.
TEST(ScriptRunVerb, AProcedureTheFileLacksFailsTheRun)
{
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"a plain text", "call message(\"ran\")\n"},
        {"a procedure with a header", "proc Other()\ncall message(\"ran\")\nend\n"},
        {"a library", "lib\nproc Other()\ncall message(\"ran\")\nend\n"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("case.cd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.script);
        f.close();
        QProcess p;
        p.start(ZENTRA_DEV_PATH, {"script-run", file, "main"});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
                  QStringLiteral("no procedure main in %1\n").arg(file).toStdString());
    }
}

// Asked for its help, the verb prints how it is called, and runs nothing.
TEST(ScriptRunVerb, HelpPrintsTheUsage)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        QProcess p;
        p.start(ZENTRA_DEV_PATH, {"script-run", option});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardOutput().toStdString(),
                  "usage: zentra-dev script-run [--explain] [--app DIR] [--session APPLICATION [--user NAME]] "
                  "[--answer yes|no] FILE.cd [PROCEDURE] [ARGS...]\n");
        EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    }
}

}  // namespace
