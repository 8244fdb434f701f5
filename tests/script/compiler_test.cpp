/*
 * Checks what the compiler makes of script text: a string of fields and a line type for each line,
 * header names, faults, nested procedures and collected blocks. Most tests compile a short text
 * through the fixture and compare the stored results with literal ones, so a changed field code
 * shows up here. Two also run the procedure, to see what refused or uncompiled lines do. The agent
 * test drives TProcedure itself, where agent and source must be set before Compile.
 */
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Puts character 1 (not the digit) after every part, the last included, so {"38", "21"} becomes
// 38, mark, 21, mark. An expected string without the final mark would not match.
QString fields(std::initializer_list<const char*> parts)
{
    QString s;
    for (const char* p : parts)
        s += QString::fromUtf8(p) + QChar(1);
    return s;
}

TEST(Compiler, AssignmentGolden)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("proc Main(a, b)\nx = 5\nend"));
    EXPECT_EQ(p->name(), QStringLiteral("Main"));
    // One more than the number of parameters, which start at index 1.
    EXPECT_EQ(p->code().HeaderCount, 3);
    EXPECT_EQ(p->code().HeaderNames[1], QStringLiteral("a"));
    EXPECT_EQ(p->code().HeaderNames[2], QStringLiteral("b"));
    // The 3 is x's variable index, the next free one after the three header entries at 0 to 2.
    EXPECT_EQ(p->code().Lines[1], fields({"24", "3", "x", "15", "26", "5", "21"}));
    EXPECT_EQ(p->code().LineTypes[0], ltPROC);
    EXPECT_EQ(p->code().LineTypes[1], ltASSIGNMENT);
    EXPECT_EQ(p->code().LineTypes[2], ltEND);
}

TEST(Compiler, LineOfEachStatementKind)
{
    ScriptFixture f;
    struct Case {
        const char* line;
        TLineType type;
        QString compiled;
    };
    // Variables: a is 0 in each one-line text.
    const Case cases[] = {
        {"call foo(a, \"t\")", ltCALL,
         fields({"27", "24", "0", "foo", "16", "24", "1", "a", "64", "25", "t", "17", "21"})},
        {"callwait x()", ltCALLWAIT, fields({"28", "24", "0", "x", "16", "17", "21"})},
        {"callnowait x", ltCALLNOWAIT, fields({"29", "24", "0", "x", "21"})},
        {"if a > 1 then", ltIF, fields({"36", "24", "0", "a", "7", "26", "1", "39", "21"})},
        {"elseif a then", ltELSEIF, fields({"37", "24", "0", "a", "39", "21"})},
        {"else", ltELSE, fields({"38", "21"})},
        {"endif", ltENDIF, fields({"41", "21"})},
        {"for i = 1 to 3 step 2", ltFOR,
         fields({"42", "24", "0", "i", "15", "26", "1", "43", "26", "3", "44", "26", "2", "21"})},
        {"next", ltNEXT, fields({"45", "21"})},
        {"when a do", ltWHEN, fields({"90", "24", "0", "a", "91", "21"})},
        {"endwhen", ltENDWHEN, fields({"92", "21"})},
        {"return", ltRET, fields({"33", "21"})},
        {"cancel", ltCANCEL, fields({"50", "21"})},
        {"goto x", ltGOTO, fields({"34", "24", "0", "x", "21"})},
        {"split_in_branch", ltSPLIT_IN_BRANCH, fields({"74", "21"})},
        {"and_branch", ltAND_BRANCH, fields({"75", "21"})},
        {"join_branches", ltJOIN_BRANCHES, fields({"76", "21"})},
        {"split_for i = 1 to 2", ltSPLIT_FOR, fields({"95", "24", "0", "i", "15", "26", "1", "43", "26", "2", "21"})},
        {"next_branch", ltNEXT_BRANCH, fields({"96", "21"})},
        {"start_trace", ltSTART_TRACE, fields({"98", "21"})},
        {"debug", ltDEBUG, fields({"57", "21"})},
        {"locals", ltUNDEFINED, fields({"52", "21"})},
        {"", ltEOE, fields({"21"})},
        {"* call foo()", ltUNDEFINED, QString()},
        {"help_file \"h.chm\"", ltHELPFILE, fields({"25", "h.chm", "21"})},
    };
    // Each row compiles to a new procedure, so indexes start at 0 again and follow the order of
    // appearance: in the first row foo takes 0 and a takes 1. An empty line still yields the
    // closing 21, while a line starting with an asterisk yields no fields at all.
    for (const Case& c : cases) {
        auto p = f.compile(QString::fromUtf8(c.line));
        EXPECT_EQ(p->code().LineTypes[0], c.type) << c.line;
        EXPECT_EQ(p->code().Lines[0], c.compiled) << c.line;
    }
}

TEST(Compiler, SqlBlockLines)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("start_sql \"Q\" SPECIAL\n  SELECT * FROM T\n* note\nend_sql"));
    EXPECT_EQ(p->code().LineTypes[0], ltSTART_SQL);
    EXPECT_EQ(p->code().Lines[1], fields({"25", "SELECT * FROM T"}));
    EXPECT_EQ(p->code().LineTypes[1], ltSQL);
    EXPECT_EQ(p->code().Lines[2], QString());
    EXPECT_EQ(p->code().Lines[3], fields({"47"}));
    EXPECT_EQ(p->code().LineTypes[3], ltEND_SQL);
}

TEST(Compiler, LibraryWithPublicProcedures)
{
    ScriptFixture f;
    auto lib = f.compile(QStringLiteral("lib\npublic\nproc A(x)\ny = x\nend\nproc B()\nend"));
    EXPECT_TRUE(lib->code().IsLibrary);
    ASSERT_EQ(lib->SubCount(), 2);
    // Found as "b" though declared as B: the lookup ignores case.
    EXPECT_EQ(lib->IndexOfSubProcedure(QStringLiteral("b")), 1);
    TProcedure& a = *lib->subProcedures()[0];
    EXPECT_EQ(a.name(), QStringLiteral("A"));
    ASSERT_EQ(a.code().Lines.size(), 2);
    EXPECT_EQ(a.code().LineTypes[0], ltPROC);
    EXPECT_EQ(a.code().LineTypes[1], ltASSIGNMENT);
    EXPECT_EQ(lib->code().Lines[4], fields({"32", "21"}));  // the end line stays in the library
    EXPECT_EQ(f.engine.code().Find(QStringLiteral("a")), &a);
    EXPECT_EQ(f.engine.code().Find(QStringLiteral("B")), lib->subProcedures()[1].get());
    // Without "locals" the identifiers live in the library.
    EXPECT_NE(lib->FindVar(QStringLiteral("y")), nullptr);
    // Frees the nested procedures too, so a dangles from here on. Their names must leave the
    // engine's lookup, or Find would return a pointer to freed memory.
    lib.reset();
    EXPECT_EQ(f.engine.code().Find(QStringLiteral("a")), nullptr);
}

TEST(Compiler, LocalsGiveNestedVariables)
{
    ScriptFixture f;
    auto lib = f.compile(QStringLiteral("lib\nlocals\nproc A()\ny = 1\nend"));
    EXPECT_EQ(lib->FindVar(QStringLiteral("y")), nullptr);
    // One entry is y; the other belongs to the header, which takes variable indexes as in
    // AssignmentGolden.
    EXPECT_EQ(lib->subProcedures()[0]->vars().size(), 2u);
}

TEST(Compiler, HeaderWithTooManyParametersFailsThatLineOnly)
{
    ScriptFixture f;
    QString header = QStringLiteral("proc P(");
    for (int i = 0; i < 21; ++i)
        header += QStringLiteral("p%1,").arg(i);
    // Removes the comma after p20, so that the number of parameters and not a syntax slip is what
    // gets the header refused.
    header.chop(1);
    header += u')';
    auto p = f.compile(header + QStringLiteral("\nx = 1"));
    // The line keeps its place and kind, and fails with the compiler's reason when it runs.
    EXPECT_EQ(p->code().LineTypes[0], ltPROC);
    EXPECT_TRUE(p->code().LineFaults.value(0).startsWith(QStringLiteral("Range check error")))
        << p->code().LineFaults.value(0).toStdString();
    EXPECT_EQ(p->code().LineFaults.size(), 1);
    EXPECT_EQ(p->code().LineTypes[1], ltASSIGNMENT);
    // Stops the test when nothing was traced, since traces[0] needs an entry.
    ASSERT_FALSE(f.host.traces.isEmpty());
    EXPECT_TRUE(f.host.traces[0].startsWith(QStringLiteral("Compile : Range check error in line 0 of P")));
}

// A line the language reads to an early end compiles as read; a line the compiler refuses
// keeps its place and fails when it runs, compiled or walked, while the others run.
TEST(Compiler, ARefusedLineFailsWhenItRunsAndTheOthersRun)
{
    for (const bool walked : {false, true}) {
        SCOPED_TRACE(walked ? "walked" : "compiled");
        ScriptFixture f;
        auto p = f.compile(QStringLiteral("call message(\"a\")\nx = (1 +\ncall message(\"open)\n"
                                          "if (1 > 0 then\ncall message(\"in\")\nendif\ncall message(\"end\")"));
        EXPECT_EQ(p->code().LineFaults.keys().size(), 2);
        EXPECT_TRUE(p->code().LineFaults.contains(1));
        EXPECT_TRUE(p->code().LineFaults.contains(3));
        EXPECT_EQ(p->code().LineTypes[3], ltIF);
        // Written in both passes, so neither depends on what an earlier run left there.
        RunState().WalkOnly = walked;
        p->ExecLine(nullptr);
        // "in" is expected although its if line fails: the error does not skip the body as a false
        // condition would.
        EXPECT_EQ(f.host.messages, (QStringList{"a", "open)", "in", "end"}));
        EXPECT_EQ(RunState().ErrorCount, 2);
    }
}

TEST(Compiler, CompileScriptTwoLeavesSource)
{
    ScriptFixture f;
    // Has to come before the compile, whose result it changes: with 2 the line keeps its source
    // text, and running it shows no message.
    f.host.setSetting(QStringLiteral("Compile Script"), 2);
    auto p = f.compile(QStringLiteral("call message(\"x\")"));
    EXPECT_EQ(p->code().Lines[0], QStringLiteral("call message(\"x\")"));
    p->ExecLine(nullptr);
    EXPECT_TRUE(f.host.messages.isEmpty());
}

TEST(Compiler, AgentValidationBlockIsCollected)
{
    ScriptFixture f;
    // Declared before p, which is given its address, so the agent outlives the procedure.
    InMemoryAgent agent;
    agent.SetVar(QStringLiteral("__step_count"), QStringLiteral("2"), 0);
    TProcedure p(f.engine);
    p.SetAgent(&agent);
    p.SetSource(
        {QStringLiteral("start_bpm_validation"), QStringLiteral("x = 1"), QStringLiteral("end_bpm_validation")});
    p.Compile(nullptr);
    QString code;
    // Read back at 2, the value of __step_count, while the count itself was set at 0.
    ASSERT_TRUE(agent.GetVar(QStringLiteral("__validation_code"), code, 2));
    // The block's first line turns into a procedure header and its last into a plain end, with CR
    // LF between lines and none after the last.
    EXPECT_EQ(code, QStringLiteral("proc OnClickValid()\r\nx = 1\r\nend"));
    EXPECT_EQ(p.code().LineTypes[2], ltEND_BPM_VALIDATION);
}

TEST(Compiler, OrvoScriptBlockFillsVariable)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("start_orvoscript \"code\"\na = 1\nend_orvoscript"));
    // Filled by compiling alone, as nothing is run here. The break comes before each collected
    // line, so even a single line starts with CR LF.
    EXPECT_EQ(f.var(*p, QStringLiteral("code")), QStringLiteral("\r\na = 1"));
}

}  // namespace
}  // namespace zentra
