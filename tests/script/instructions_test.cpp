#include "script_cases.h"
#include "script_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// What a run leaves that a script or its host can see.
struct RunOutcome {
    QStringList messages;
    QStringList traces;
    QStringList variables;  // "name type: element|element… status|…"
    QString lastError;
    int errorCount = 0;
    QList<qint32> frame;  // ActiveLine, WhenCount, IfDepth, ForDepth, ForSkip
};

QStringList variablesOf(const TProcedure& p)
{
    QStringList out;
    for (const auto& v : p.vars())
        out.append(QStringLiteral("%1 %2: %3 %4")
                       .arg(v->Name)
                       .arg(v->TypeCode)
                       .arg(v->Values.texts().join(u'|'), v->Statuses.join(u'|')));
    return out;
}

RunOutcome runText(const QString& text, bool walk, QChar decimalSeparator = u'.', qint64 stepBudget = 100000)
{
    ScriptFixture f;
    ScriptFormatSettings fs;
    fs.decimalSeparator = decimalSeparator;
    f.host.setFormatSettings(fs);
    RunState().StepBudget = stepBudget;
    RunState().WalkOnly = walk;
    auto p = f.compile(text);
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    return {f.host.messages,
            f.host.traces,
            variablesOf(*p),
            RunState().LastError,
            RunState().ErrorCount,
            {p->activeLine(), p->frame().WhenCount, p->frame().IfDepth, p->frame().ForDepth, p->frame().ForSkip}};
}

std::string lines(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

void expectSameBothWays(const QString& text, QChar decimalSeparator = u'.', qint64 stepBudget = 100000)
{
    const RunOutcome walked = runText(text, true, decimalSeparator, stepBudget);
    const RunOutcome compiled = runText(text, false, decimalSeparator, stepBudget);
    EXPECT_EQ(lines(compiled.messages), lines(walked.messages)) << text.toStdString();
    EXPECT_EQ(lines(compiled.traces), lines(walked.traces)) << text.toStdString();
    EXPECT_EQ(lines(compiled.variables), lines(walked.variables)) << text.toStdString();
    EXPECT_EQ(compiled.lastError.toStdString(), walked.lastError.toStdString()) << text.toStdString();
    EXPECT_EQ(compiled.errorCount, walked.errorCount) << text.toStdString();
    EXPECT_EQ(compiled.frame, walked.frame) << text.toStdString();
}

// Every expression of the evaluator's table as a value, an index, a condition of each
// kind of block and each bound of a loop.
QString programOf(const char* expression)
{
    return QStringLiteral("v = %1\nk[%1] = 5\nif %1 then\nr = \"then\"\nelseif %1 then\nr = \"elseif\"\nelse\n"
                          "r = \"else\"\nendif\nwhen %1 do\nw = 1\nendwhen\nfor i = %1 to 2\nn = n + 1\nnext\n"
                          "for j = 3 to %1 step -1\nm = m + j\nnext\nfor s = 1 to 2 step %1\nc = c + 1\n"
                          "if c > 5 then\nend\nendif\nnext")
        .arg(QString::fromUtf8(expression));
}

TEST(Instructions, ExpressionTableRunsTheSameCompiledAndWalked)
{
    for (const QChar separator : {QChar(u'.'), QChar(u',')})
        for (const test::ExpressionCase& c : test::kExpressionCases)
            expectSameBothWays(programOf(c.expr), separator);
}

TEST(Instructions, ProgramTablesRunTheSameCompiledAndWalked)
{
    for (const char* text : test::kProgramTexts)
        expectSameBothWays(QString::fromUtf8(text));
    for (const char* text : test::kUnbalancedTexts)
        expectSameBothWays(QString::fromUtf8(text));
}

// Lines that call (an assignment, a condition, a call statement, a failing store) run among
// the plain lines of a loop: the step budget ends the run on the same line, with the same
// variables and errors, however many lines it allows.
TEST(Instructions, LinesThatCallRunTheSameCompiledAndWalkedUnderEveryBudget)
{
    const QString text =
        QStringLiteral("n = 0\nfor i = 1 to 4\nn = n + len(\"ab\")\nif len(\"abc\") > i then\nm = m + 1\nendif\n"
                       "call message(n)\nk[0 - i] = len(\"x\")\nnext\nv = n");
    for (const qint64 budget : {0, 1, 2, 3, 5, 8, 13, 21, 100000})
        expectSameBothWays(text, u'.', budget);
}

// Loops that are not entered jump past their "next" only where skipping the lines one by
// one would do nothing else: blocks that end inside, an "if" whose part ends inside, a
// "next" with more on its line.
TEST(Instructions, SkippedLoopsRunTheSameCompiledAndWalked)
{
    const char* const texts[] = {
        "for i = 3 to 1\nif 1 then\nx = 1\nelse\nx = 2\nendif\nfor j = 1 to 2\ny = j\nnext\nnext\nz = 1",
        "if 1 then\nfor i = 3 to 1\nelse\nnext\nz = 1\nendif\nw = 2",
        "if 0 then\nx = 1\nelse\nfor i = 3 to 1\nendif\nnext\nz = 1",
        "for i = 3 to 1\nstart_sql \"Q\" SPECIAL\nSELECT 1\nend_sql\nnext\nz = 1",
        "for i = 3 to 1\nnext z\nz = 1",
        "for i = 3 to 1\nwhen 1 do\nx = 1\nendwhen\nnext\nz = 1",
        "when 1 do\nfor i = 3 to 1\nendwhen\nnext\nz = 1",
        "for i = 1 to 2\nfor j = 2 to 1\nnext\nk = k + i\nnext",
        "for i = 3 to 1\nnext",
        "for i = 3 to 1",
        "for i = \"a\" to \"b\"\nx = 1\nnext",
        "for i = 1 to len(\"abc\")\nx = x + i\nnext\nfor j = len(\"\") to 0 step -1\ny = j\nnext",
    };
    for (const char* text : texts)
        expectSameBothWays(QString::fromUtf8(text));
}

// Arithmetic on the whole numbers variables hold runs without texts; at each edge where
// that stops being exact (a fraction, 15 digits, a text, a remainder by zero, an element
// not stored yet) the result is still the walk's.
TEST(Instructions, WholeNumberArithmeticRunsTheSameCompiledAndWalked)
{
    const char* const texts[] = {
        "a = 999999999999999\nb = a + 1\nc = a * 10\nd = 0 - a - 1\ne = -a",
        "a = 7\nb = a / 2\nc = a % 2\nd = a % 0\ne = a ^ 2\nf = -0\ng = 0 * -1\nh = a > 3 and a < 9",
        "t = \"10\"\nu = \"9\"\nif t > u then\nr = 1\nendif\nv = t + u\nw = t = 10",
        "x = \"007\"\ny = x + 1\nz = \" 5\"\nq = z * 2\ne = \"\"\nf = e + 1",
        "x = 1.5\ny = x + x\nz = y * 2\nk[y] = 1\nw = k[3]",
        "for i = 1 to 3\nk[i] = i * i\nnext\nk[k[2]] = k[1] - k[3]\ns = k[4] + k[9] + k[-1]\nk[-1] = 2",
        "n = 5\nwhen n - 5 do\nw = 1\nendwhen\nif n * 0 then\nx = 1\nelseif n then\nx = 2\nendif",
    };
    for (const QChar separator : {QChar(u'.'), QChar(u',')})
        for (const char* text : texts)
            expectSameBothWays(QString::fromUtf8(text), separator);
}

// A loop whose body is whole-number assignments alone turns at its "next" without going
// back through the lines (only without a step budget): wherever the counter or a line of
// the body stops being a whole number (a fraction, 15 digits, a text, an element not
// stored yet) the general way goes on from there and leaves what the walk leaves.
TEST(Instructions, LoopsOfWholeNumbersRunTheSameCompiledAndWalked)
{
    const char* const texts[] = {
        "s = 0\nfor i = 1 to 50\nk[i] = i * 2\ns = s + k[i]\nnext\nt = s",
        "x = 999999999999990\nfor i = 1 to 20\nx = x + 1\ny = x - i\nnext",
        // A counter past 15 digits rounds to 1E15 and never ends: the body crosses it instead.
        "for i = 999999999999997 to 999999999999999\nn = i + 5\nnext",
        "for i = 1 to 100\ni = i * 3\nnext",
        "n = 0\nfor i = 1 to 3 step 0.5\nn = n + i\nnext",
        "k = 0\nfor i = 10 to 1 step -3\nk = k + i\nnext",
        "x = 0\nif 1 then\nfor i = 1 to 3\nx = x + i\nnext\nendif\ny = 1",
        "s = 0\nfor i = 1 to 3\nfor j = 1 to 4\ns = s + i * j\nnext\nnext",
        "s = 0\nfor i = 1 to 5\ns = s + i\nif i = 3 then\ns = \"x\"\nendif\nnext",
        "for i = 1 to 5\nm[i] = i\nnext\nfor i = 1 to 5\nt = m[i] + t\nnext",
        "s = 0\nfor i = 1 to 4\ns = s - 999999999999999 * i\nnext",
    };
    for (const char* text : texts) {
        expectSameBothWays(QString::fromUtf8(text), u'.', -1);
        expectSameBothWays(QString::fromUtf8(text), u',', -1);
    }
}

// The instructions reach the variables they read and write by pointers kept per frame:
// a call in the loop that adds variables (the store's table moves past its index size)
// or clears them all leaves the compiled run where the walk is.
TEST(Instructions, KeptVariablePointersFollowAStoreThatGrowsOrIsCleared)
{
    const char* const texts[] = {
        "s = 0\nfor i = 1 to 40\nk[i] = i\ncall test_grow(i)\ns = s + k[i] + i\nnext\ncall message(s, k[40])",
        "s = 5\nfor i = 1 to 3\ns = s + i\nnext\ncall test_clear()\ncall message(s)\ns = s + 1\nt = s + 1",
        "lib\nproc Main()\nn = 2\ncall Inner()\nn = n + 1\ncall message(n)\nend\n"
        "proc Inner()\nn = n * 10\ncall test_clear()\nm = n + 1\nend",
    };
    const auto run = [](const char* text, bool walk) {
        ScriptFixture f;
        f.engine.commands().add(QStringLiteral("test_grow"), [](CommandCall& call) {
            call.procedure->SetVar(QStringLiteral("g") + call.args.at(0), QStringLiteral("1"), 1, 0);
        });
        f.engine.commands().add(QStringLiteral("test_clear"), [](CommandCall& call) {
            TProcedure* scope = call.procedure->SharedScope() ? call.procedure->owner() : call.procedure;
            scope->ClearVars();
        });
        RunState().WalkOnly = walk;
        auto p = f.compile(QString::fromUtf8(text));
        TProcedure& target = p->subProcedures().empty() ? *p : *p->subProcedures()[0];
        target.ExecLine(nullptr);
        RunState().WalkOnly = false;
        return QStringList{lines(f.host.messages).c_str(), lines(variablesOf(*p)).c_str()};
    };
    for (const char* text : texts)
        EXPECT_EQ(run(text, false), run(text, true)) << text;
}

// A call that compiles the running procedure again replaces the code whose instruction
// is running (and starts the run's state afresh): the instruction finishes on the code it
// came from (freed only after it ends, which the sanitizer builds see), and the run goes
// on as the walk goes on.
TEST(Instructions, ACallThatRecompilesTheRunningProcedureFinishesItsLine)
{
    // The compiler leaves the run on the last line: a condition, and an assignment that
    // still writes its variable after the call.
    const char* const texts[] = {"n = 0\nfor i = 1 to 3\nif test_recompile() = 1 then\nn = n + 1\nendif\nnext",
                                 "n = 5 + test_recompile()\nm = 1"};
    const auto run = [](const QString& text, bool walk) {
        ScriptFixture f;
        f.engine.functions().add(QStringLiteral("test_recompile"), [text](FunctionCall& call) {
            call.procedure->SetSource(text.split(u'\n'));
            call.procedure->Compile(call.session);
            call.result = QStringLiteral("1");
        });
        RunState().WalkOnly = walk;
        auto p = f.compile(text);
        p->ExecLine(nullptr);
        RunState().WalkOnly = false;
        return variablesOf(*p);
    };
    for (const char* text : texts) {
        const QStringList compiled = run(QString::fromUtf8(text), false);
        EXPECT_FALSE(compiled.isEmpty()) << text;
        EXPECT_EQ(compiled, run(QString::fromUtf8(text), true)) << text;
    }
}

// A condition with a call ends before its "then" or "do": the line is an If or When
// instruction, decided as the walk decides it (a call is the last element of its
// expression: "length(...) = 2" is decided by the call's value).
TEST(Instructions, ConditionsWithCallsAreInstructions)
{
    const QString text =
        QStringLiteral("if length(\"ab\") = 2 then\nx = 1\nelseif 0 = length(\"a\") then\nx = 2\nendif\n"
                       "when length(\"abc\") > length(\"a\") do\nw = 1\nendwhen\n"
                       "if 0 = length(\"a\") then\ny = 1\nendif");
    ScriptFixture f;
    auto p = f.compile(text);
    const std::vector<Instruction>& code = p->code().Instructions;
    for (const std::size_t line : {0u, 2u, 8u})
        EXPECT_EQ(code[line].op, Op::If) << line << ' ' << ExplainInstruction(code[line]).toStdString();
    EXPECT_EQ(code[5].op, Op::When);
    expectSameBothWays(text);
    const RunOutcome compiled = runText(text, false);
    EXPECT_FALSE(compiled.variables.contains(QStringLiteral("y 6: 1 "))) << lines(compiled.variables);
    EXPECT_EQ(compiled.variables.filter(QStringLiteral("x ")), QStringList{QStringLiteral("x 6: 1 ")});
}

TEST(Instructions, OneInstructionPerLineWithItsTargets)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("x = 1\n"                // 0
                                      "if x then\n"            // 1
                                      "for i = 1 to 3\n"       // 2
                                      "a[i] = i\n"             // 3
                                      "next\n"                 // 4
                                      "elseif x > 1 then\n"    // 5
                                      "call message(x)\n"      // 6
                                      "else\n"                 // 7
                                      "if 1 then y = 2\n"      // 8
                                      "endif\n"                // 9
                                      "when x do\n"            // 10
                                      "endwhen\n"              // 11
                                      "start_sql \"Q\" SQL\n"  // 12
                                      "end_sql\n"              // 13
                                      "end"));                 // 14
    struct Expected {
        Op op;
        qint32 target, end;
    };
    const Expected expected[] = {
        {Op::Assign, -1, -1}, {Op::If, 5, 9},     {Op::For, 5, -1},   {Op::Assign, -1, -1}, {Op::Next, 2, -1},
        {Op::If, 7, 9},       {Op::Call, -1, -1}, {Op::Nop, -1, -1},  {Op::Walk, 9, 9},     {Op::Nop, -1, -1},
        {Op::When, 11, 11},   {Op::Nop, -1, -1},  {Op::Walk, -1, -1}, {Op::Walk, -1, -1},   {Op::End, -1, -1},
    };
    const std::vector<Instruction>& code = p->code().Instructions;
    ASSERT_EQ(code.size(), std::size(expected));
    for (std::size_t i = 0; i < code.size(); ++i) {
        EXPECT_EQ(code[i].op, expected[i].op) << i << ' ' << ExplainInstruction(code[i]).toStdString();
        EXPECT_EQ(code[i].target, expected[i].target) << i;
        EXPECT_EQ(code[i].end, expected[i].end) << i;
    }
}

// What script-run --explain says of each line: the fast path with its kind, or the walk
// and what keeps the line off the fast path.
TEST(Instructions, ExplainSaysWhyALineIsWalked)
{
    struct Row {
        const char* line;
        const char* explained;  // the start of what ExplainLine gives
    };
    const Row rows[] = {
        {"x = 1", "fast, plain, whole numbers: assign var"},
        {"s = x + length(\"ab\")", "fast, whole numbers around its call: assign var"},
        {"a[length(\"x\")] = 1", "walk: the element index calls code"},
        {"y = t.NAME + 1", "walk: an operand that is no plain variable or call by plain name"},
        {"if x = 1 then y = 2", "walk: statements follow then/do on the line"},
        {"for i = 1 to 3", "fast, plain: for var"},
        {"k[i] = k[i] + i", "fast, plain, whole numbers: assign var"},
        {"next", "fast, plain: next"},
        {"for j = 1 to length(\"ab\")", "fast: for var"},
        {"next", "fast, plain: next"},
        // The call's argument list takes the rest of the line, "to" included.
        {"for j = length(\"ab\") to 3", "walk: not of the form: for var = start to limit"},
        {"next", "fast, plain: next"},
        {"start_sql \"Q\" SQL", "walk: a statement the instructions do not model"},
        {"SELECT A", "walk: a line of a block the walk collects"},
        {"end_sql", "walk: a statement the instructions do not model"},
        {"s = x / length(\"ab\")", "fast: assign var"},
    };
    QStringList text;
    for (const Row& row : rows)
        text << QString::fromUtf8(row.line);
    ScriptFixture f;
    auto p = f.compile(text.join(u'\n'));
    ASSERT_EQ(p->code().Instructions.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QString explained = ExplainLine(p->code(), static_cast<int>(i));
        EXPECT_TRUE(explained.startsWith(QString::fromUtf8(rows[i].explained)))
            << rows[i].line << " -> " << explained.toStdString();
    }
    // The walked operand is named.
    EXPECT_TRUE(ExplainLine(p->code(), 3).endsWith(u"at \"t.NAME\"")) << ExplainLine(p->code(), 3).toStdString();
}

// A procedure suspended inside a loop inside an if inside a branch is saved by one
// interpreter and resumed by the other: the stacks in the file mean the same to both.
class WaitingAgent : public InMemoryAgent {
public:
    QString AgentName() const override { return QStringLiteral("AG"); }
    QString InstanceId() const override { return QStringLiteral("9"); }
};

class FolderHost : public test::TestHost {
public:
    QString folder;
    QString ResourcesFolder(TZThread*) const override { return folder; }
};

QStringList suspendAndResume(bool savedWalked, bool resumedWalked)
{
    QTemporaryDir dir;
    FolderHost host;
    host.folder = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("AGENTS"));
    ScriptEngine engine(&host);
    RunState() = ScriptRunState{};
    WaitingAgent agent;
    agent.SetVar(QStringLiteral("__ov_curr_step"), QStringLiteral("1"), 0);
    // Waits once, in the second round of the loop.
    engine.commands().add(QStringLiteral("test_wait"), [](CommandCall& call) {
        TProcedure& p = *call.procedure;
        QString round;
        int type = 0;
        p.GetVar(QStringLiteral("i"), round, type, 0);
        if (round == u"2")
            p.WaitInCurrentBranch();
    });
    const QString text = QStringLiteral("x = 1\n"
                                        "split_in_branch\n"
                                        "if x then\n"
                                        "for i = 1 to 3\n"
                                        "call message(\"A\", i)\n"
                                        "call test_wait()\n"
                                        "next\n"
                                        "call message(\"A end\")\n"
                                        "else\n"
                                        "call message(\"A else\")\n"
                                        "endif\n"
                                        "and_branch\n"
                                        "call message(\"B\")\n"
                                        "join_branches\n"
                                        "call message(\"C\", i)");
    RunState().WalkOnly = savedWalked;
    {
        TProcedure p(engine);
        p.SetAgent(&agent);
        p.SetSource(text.split(u'\n'));
        p.Compile(nullptr);
        p.ExecLine(nullptr);
    }
    RunState() = ScriptRunState{};
    RunState().WalkOnly = resumedWalked;
    TProcedure resumed(engine);
    resumed.SetAgent(&agent);
    if (resumed.LoadRunState(1, QString(), nullptr) != RunStateLoad::Loaded)
        return {QStringLiteral("not loaded")};
    resumed.ResumeAt(resumed.activeLine());
    resumed.ExecLine(nullptr);
    RunState() = ScriptRunState{};
    return host.messages;
}

TEST(Instructions, RunStateSavedOneWayResumesTheOther)
{
    const QStringList expected = {QStringLiteral("A1"), QStringLiteral("A2"),    QStringLiteral("B"),
                                  QStringLiteral("A3"), QStringLiteral("A end"), QStringLiteral("C3")};
    EXPECT_EQ(lines(suspendAndResume(false, true)), lines(expected));
    EXPECT_EQ(lines(suspendAndResume(true, false)), lines(expected));
    EXPECT_EQ(lines(suspendAndResume(false, false)), lines(expected));
}

}  // namespace
}  // namespace zentra
