/*
 * Runs short scripts and judges them by what they leave behind: messages and traces in the host,
 * variables in the procedure, and counters in RunState(). A script is compiled first and then
 * started with ExecLine; the fixture's run does the whole trip and hands back the messages. Tests
 * that look at variables keep the procedure and read them after the run. RunState() lies outside
 * the procedure, so nesting depth, the last error and the running flag can be checked once a run
 * is over.
 */
#include "script_cases.h"
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Builds the list that the host's messages or traces are compared with, so both order and count
// must match.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out.append(QString::fromUtf8(s));
    return out;
}

TEST(Executor, IfElseifElse)
{
    struct Case {
        const char* x;
        const char* expected;
    };
    // Each x reaches a different branch, and the "end" message after endif shows that the run goes
    // on past the block.
    const Case cases[] = {{"1", "one"}, {"2", "two"}, {"3", "other"}};
    for (const Case& c : cases) {
        ScriptFixture f;
        const QString text =
            QStringLiteral("x = %1\nif x = 1 then\ncall message(\"one\")\nelseif x = 2 then\n"
                           "call message(\"two\")\nelse\ncall message(\"other\")\nendif\ncall message(\"end\")")
                .arg(QString::fromUtf8(c.x));
        EXPECT_EQ(f.run(text), lines({c.expected, "end"})) << c.x;
    }
}

// A call in a condition takes its argument list up to the line's "then" or "do" and no
// further: the keyword stays the statement's, and the call's value decides the condition
// (text after the call's ")" is dropped, as everywhere in the language).
TEST(Executor, CallsInConditionsEndBeforeThenOrDo)
{
    struct Case {
        const char* script;
        const char* expected;  // the messages, joined by "|"
    };
    // The call's own value decides once its tail is dropped: length("ab") = 2 is true because 2 is
    // not zero. With the call on the right the comparison stands, so 1 = length("ab") compares 1
    // with 2 and fails. strcat("0", "") gives "0", which is false, while strcat(0, 1) gives "01",
    // which is true.
    const Case cases[] = {
        {"if length(\"\") = 1 then\ncall message(\"t\")\nelse\ncall message(\"f\")\nendif", "f"},
        {"if length(\"ab\") = 2 then\ncall message(\"t\")\nelse\ncall message(\"f\")\nendif", "t"},
        {"if 0 = length(\"\") then\ncall message(\"t\")\nelse\ncall message(\"f\")\nendif", "t"},
        {"if 1 = length(\"ab\") then\ncall message(\"t\")\nelse\ncall message(\"f\")\nendif", "f"},
        {"if 0 then\ncall message(\"a\")\nelseif length(\"x\") then\ncall message(\"b\")\nendif", "b"},
        {"if 1 = 2 then\ncall message(\"a\")\nelseif length(\"\") then\ncall message(\"b\")\nendif", ""},
        {"if strcat(\"0\", \"\") then call message(\"t\")\ncall message(\"e\")", "e"},
        {"if strcat(0, 1) then call message(len(\"abc\"))\ncall message(\"e\")", "3|e"},
        {"if (length(\"\")) then call message(\"t\")\ncall message(\"e\")", "e"},
        {"when length(\"\") do\ncall message(\"w\")\nendwhen\ncall message(\"e\")", "e"},
        {"when length(\"a\") do\ncall message(\"w\")\nendwhen\ncall message(\"e\")", "w|e"},
    };
    for (const Case& c : cases) {
        ScriptFixture f;
        const QString expected = QString::fromUtf8(c.expected);
        // Splitting an empty string gives a list holding one empty string, so "no messages" needs
        // an empty list of its own.
        EXPECT_EQ(f.run(QString::fromUtf8(c.script)), expected.isEmpty() ? QStringList() : expected.split(u'|'))
            << c.script;
        // The messages could match even if the parser had complained, so the traces are searched
        // as well.
        for (const QString& trace : f.host.traces)
            EXPECT_FALSE(trace.contains(QLatin1String("expected"))) << c.script << ": " << trace.toStdString();
    }
}

TEST(Executor, EmptyConditionIsTrueOnlyZeroIsFalse)
{
    ScriptFixture f;
    // The variable e is never set and reads as empty, which counts as true; the literal 0 does
    // not.
    EXPECT_EQ(f.run(QStringLiteral("if e then\ncall message(\"t\")\nendif\nif 0 then\ncall message(\"f\")\nendif")),
              lines({"t"}));
}

TEST(Executor, NestedOneLineIfSkipsRestOfThenPart)
{
    ScriptFixture f;
    const QString text = QStringLiteral("if 1 then\nif 0 then call message(\"a\")\ncall message(\"b\")\nelse\ncall "
                                        "message(\"c\")\nendif\ncall message(\"d\")");
    // A false one-line if inside a then part skips "b" as well, and the else part is not entered
    // either, so just "d" is left.
    EXPECT_EQ(f.run(text), lines({"d"}));
    ScriptFixture g;
    const QString text2 = QStringLiteral("if 1 then\nif 1 then call message(\"a\")\ncall message(\"b\")\nelse\ncall "
                                         "message(\"c\")\nendif\ncall message(\"d\")");
    EXPECT_EQ(g.run(text2), lines({"a", "b", "d"}));
}

TEST(Executor, OneLineIfOutsideBlocks)
{
    ScriptFixture f;
    // Outside any block a false one-line if skips no more than its own line, so "b" still runs.
    EXPECT_EQ(
        f.run(QStringLiteral("if 0 then call message(\"a\")\ncall message(\"b\")\nif 1 then call message(\"c\")")),
        lines({"b", "c"}));
}

TEST(Executor, ForLoops)
{
    ScriptFixture f;
    // The loop from 5 to 1 never enters its body, and skipping it must pass over the inner for and
    // its next to reach the matching one. Stopping at the first next would leave the outer one
    // unpaired.
    auto p =
        f.compile(QStringLiteral("for i = 1 to 3\ncall message(i)\nnext\nfor j = 5 to 1\nfor k = 1 to 2\n"
                                 "call message(\"no\")\nnext\nnext\nfor m = 3 to 1 step -1\ncall message(m)\nnext"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, lines({"1", "2", "3", "3", "2", "1"}));
    // The counter stays at the last value used, 3, and is not left one step past the limit.
    EXPECT_EQ(f.var(*p, QStringLiteral("i")), QStringLiteral("3"));
}

// Variables read in compiled lines (the short way for plain names) give the stored text,
// and only names that can be nothing else take it.
TEST(Executor, VariableReadsKeepTheirText)
{
    ScriptFixture f;
    // Some values depend on how operators bind: 2 ^ 3 ^ 2 is 2 ^ 9 = 512, 10 - 2 - 3 is 5, and i +
    // 1 * 2 ^ 2 with i = 1 is 5. Plain copies keep "007", while adding 0 turns it into 7. Fifteen
    // nines are written out in full, but 1000000000000000 becomes 1E15. Sum is also the name of a
    // built-in, yet without parentheses it is read as the variable, in any case of letters.
    auto p = f.compile(QStringLiteral("a[2] = 7\nx = a[2] + a[5]\ny = missing\nt = True\nn = 0 - 5\nm = -3 * 4\n"
                                      "s = \"007\"\nu = s\nv = s + 0\nw = strcat(s, \"x\")\ni = 1\nb = a[i + 1]\n"
                                      "Sum = 4\nz = SUM\nbig = 999999999999999 + 0\nhuge = 1000000000000000 + 0\n"
                                      "neg = 0 - 999999999999999\nq = 2 + 3 * 4\npw = 2 ^ 3 ^ 2\nr = 10 - 2 - 3\n"
                                      "c = \"abc\" < \"abd\"\ne = i + 1 * 2 ^ 2\nn5 = 5[1]"));
    p->ExecLine(nullptr);
    const std::pair<const char*, const char*> expected[] = {
        {"x", "7"},
        {"y", ""},
        {"t", "1"},
        {"n", "-5"},
        {"m", "-12"},
        {"u", "007"},
        {"v", "7"},
        {"w", "007x"},
        {"b", "7"},
        {"z", "4"},
        {"big", "999999999999999"},
        {"huge", "1E15"},
        {"neg", "-999999999999999"},
        {"q", "14"},
        {"pw", "512"},
        {"r", "5"},
        {"c", "1"},
        {"e", "5"},
        {"n5", "5"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(f.var(*p, QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
}

// The loop counter is rewritten in place only while no other variable shares its text.
TEST(Executor, LoopCounterCopiesKeepTheirText)
{
    ScriptFixture f;
    // The body doubles i after copying it: 1 becomes 2 and steps to 3, 3 becomes 6 and steps to 7,
    // and 7 becomes 14, past the limit of 10. Hence the messages 1, 3, 7 and a final i of 14.
    auto p = f.compile(QStringLiteral("for i = 1 to 10\ncall message(i)\nk = i\na[i] = i\ni = i * 2\nnext\n"
                                      "for j = 1 to 3\ns = strcat(s, j)\nlast = j\nnext\n"
                                      "for x = 0.5 to 2 step 0.5\ncall message(x)\nnext"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, lines({"1", "3", "7", "0.5", "1", "1.5", "2"}));
    const std::pair<const char*, const char*> expected[] = {
        {"i", "14"}, {"k", "7"}, {"j", "3"}, {"s", "123"}, {"last", "3"}, {"x", "2"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(f.var(*p, QString::fromUtf8(name)), QString::fromUtf8(value)) << name;
    // The copies must still hold 1, 3 and 7; a counter rewritten in place while sharing its text
    // would have changed them too.
    EXPECT_EQ(f.var(*p, QStringLiteral("a"), 1), QStringLiteral("1"));
    EXPECT_EQ(f.var(*p, QStringLiteral("a"), 3), QStringLiteral("3"));
    EXPECT_EQ(f.var(*p, QStringLiteral("a"), 7), QStringLiteral("7"));
}

TEST(Executor, LoopsWithAnEmptyBodyCountToTheEnd)
{
    // The "next" jumps back to the line it stands on: a jump all the same.
    ScriptFixture f;
    auto p = f.compile(QStringLiteral(
        "for x = 0.5 to 2 step 0.5\nnext\nfor j = 1 to 3\nnext\nfor k = 3 to 1 step -1\nnext\ncall message(\"done\")"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.var(*p, QStringLiteral("x")), QStringLiteral("2"));
    EXPECT_EQ(f.var(*p, QStringLiteral("j")), QStringLiteral("3"));
    EXPECT_EQ(f.var(*p, QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(f.host.messages, lines({"done"}));
}

TEST(Executor, WhenBlock)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral(
        "when 1 do\ncall message(\"w\")\nendwhen\nwhen 0 do\ncall message(\"x\")\nendwhen\ncall message(\"e\")"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, lines({"w", "e"}));
    // Both blocks are counted, also the one whose condition is 0 and whose body is skipped.
    EXPECT_EQ(p->frame().WhenCount, 2);
    EXPECT_FALSE(f.var(*p, QStringLiteral("fired_year"), 1).isEmpty());
}

TEST(Executor, ErrorEndsOnlyItsLine)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("a = 1\nb = 2\nc = 7 % 0\nd = 4\ncall message(d)"));
    p->SetName(QStringLiteral("P"));
    p->ExecLine(nullptr);
    EXPECT_EQ(f.host.messages, lines({"4"}));
    // last() must not be called on an empty list, so the test stops here if nothing was traced.
    ASSERT_FALSE(f.host.traces.isEmpty());
    EXPECT_EQ(f.host.traces.last(), QStringLiteral("ExecLine : Division by zero in line 2 of P c = 7 % 0"));
    EXPECT_EQ(RunState().LastError, QStringLiteral("line 3 of P: Division by zero"));
}

TEST(Executor, EndAndCancel)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("if 1 then\nfor i = 1 to 3\nend\nnext\nendif\ncall message(\"no\")"));
    p->ExecLine(nullptr);
    EXPECT_TRUE(f.host.messages.isEmpty());
    // Leaving from inside a loop within an if must still bring the depth back to 0.
    EXPECT_EQ(RunState().CallDepth, 0);
    auto c = f.compile(QStringLiteral("proc C()\ncancel\ncall message(\"no\")"));
    c->ExecLine(nullptr);
    EXPECT_EQ(f.var(*c, QStringLiteral("_CANCEL")), QStringLiteral("1"));
    Arguments none;
    // Setting the parameters, even none, clears the cancel mark, so an earlier cancel does not
    // carry over to the next call.
    c->SetParams(0, none);
    EXPECT_EQ(f.var(*c, QStringLiteral("_CANCEL")), QStringLiteral("0"));
}

TEST(Executor, EmptyProcedureReturnsAtOnce)
{
    ScriptFixture f;
    // No source is set and nothing is compiled, so ExecLine has no line to run and must still
    // leave the depth balanced.
    TProcedure p(f.engine);
    p.ExecLine(nullptr);
    EXPECT_EQ(RunState().CallDepth, 0);
}

TEST(Executor, CommentLinesAndSeveralStatementsOnALine)
{
    ScriptFixture f;
    EXPECT_EQ(f.run(QStringLiteral("* call message(\"no\")\ncall message(\"a\") call message(\"b\")")), lines({"a"}));
    // The argument list of the first call runs to the end of the line, so its
    // second call is an argument text, not a statement.
}

TEST(Executor, ShowCodeHistoryTracesExecutedLines)
{
    ScriptFixture f;
    // The setting has to be in place before the run; the skipped line b = 2 is absent from the
    // traces, while endif is there.
    f.host.setSetting(QStringLiteral("Show code History"), 1);
    f.run(QStringLiteral("a = 1\nif 0 then\nb = 2\nendif"));
    EXPECT_EQ(f.host.traces, lines({"a = 1", "if 0 then", "endif"}));
}

TEST(Executor, StopProcedureEndsTheRun)
{
    ScriptFixture f;
    auto p = f.compile(QStringLiteral("a = 1\nb = 2"));
    p->StopProcedure();
    // The active line is moved far beyond the 250000 lines a script may have, so no line is left
    // to run.
    EXPECT_EQ(p->activeLine(), 1000000);
}

TEST(CommandText, RunsOnlyCallStatements)
{
    ScriptFixture f;
    f.engine.RunCommandText(QStringLiteral("call message(\"a\")\ncall message(\"b\")"), nullptr, nullptr);
    EXPECT_EQ(f.host.messages, lines({"a", "b"}));
    // The host gathers messages across calls, so they are cleared before each new text.
    f.host.messages.clear();
    // On one line the second call is part of the first one's argument list.
    f.engine.RunCommandText(QStringLiteral("call message(\"a\") call message(\"b\")"), nullptr, nullptr);
    EXPECT_EQ(f.host.messages, lines({"a"}));
    f.host.messages.clear();
    // The line opens with an assignment, and the callwait after it on the same line is not run.
    f.engine.RunCommandText(QStringLiteral("x = 1 callwait message(\"w\")"), nullptr, nullptr);
    EXPECT_TRUE(f.host.messages.isEmpty());
    RunState().LastCommand = QStringLiteral("before");
    // An empty text must leave the last command as it was.
    f.engine.RunCommandText(QString(), nullptr, nullptr);
    EXPECT_EQ(RunState().LastCommand, QStringLiteral("before"));
}

}  // namespace
}  // namespace zentra

namespace zentra {
namespace {

TEST(Executor, UnbalancedBlocksEndWithoutHanging)
{
    for (const char* text : test::kUnbalancedTexts) {
        test::ScriptFixture f;
        RunState().StepBudget = 10000;
        auto p = f.compile(QString::fromLatin1(text));
        p->ExecLine(nullptr);
        // However the blocks are mismatched, the depth must be back at 0 when ExecLine returns.
        EXPECT_EQ(RunState().CallDepth, 0) << text;
    }
}

TEST(Executor, SqlBlockFillsAQuery)
{
    test::ScriptFixture f;
    auto p = f.compile(QStringLiteral("start_sql \"Q\" SPECIAL\n  SELECT A\n  FROM T\nend_sql\nx = 1"));
    p->ExecLine(nullptr);
    // The query is read through this pointer below, so a null one has to end the test here.
    ASSERT_NE(p->query(), nullptr);
    EXPECT_EQ(p->query()->name, QStringLiteral("Q"));
    // The indentation of the block's lines is removed, and the line after end_sql runs as an
    // ordinary statement.
    EXPECT_EQ(p->query()->sql, (QStringList{QStringLiteral("SELECT A"), QStringLiteral("FROM T")}));
    EXPECT_FALSE(p->query()->updating);
    EXPECT_EQ(f.var(*p, QStringLiteral("x")), QStringLiteral("1"));
}

// The host counts the block queries alive: the procedure holds only its last ones, so
// running blocks over and over must not pile them up.
class CountingHost : public test::TestHost {
public:
    // Each query holds a reference to the host's counter, so the host must outlive every query it
    // creates.
    struct CountedQuery : ScriptQuery {
        explicit CountedQuery(int& live) : m_live(live) { ++m_live; }
        ~CountedQuery() override { --m_live; }
        int& m_live;
    };
    // The host keeps no pointer of its own, so the count falls as soon as the last outside owner
    // lets go.
    std::shared_ptr<ScriptQuery> CreateQuery(const QString& name, ControlRef, TZThread*) override
    {
        auto q = std::make_shared<CountedQuery>(live);
        q->name = name;
        return q;
    }
    int live = 0;
};

TEST(Executor, BlocksRunInALoopKeepOnlyTheProcedureLastQueries)
{
    CountingHost host;
    ScriptEngine engine(&host);
    // No fixture is used here, so the test resets the run state itself, before and after, to keep
    // its error count apart from other tests.
    RunState() = ScriptRunState{};
    auto p = std::make_unique<TProcedure>(engine);
    // Each of the 200 rounds creates two queries, 400 in all; "*" gives the unnamed one, which
    // defaultQuery() returns afterwards.
    p->SetSource(QStringLiteral("for i = 1 to 200\nstart_sql \"*\" SPECIAL\n  SELECT A\nend_sql\n"
                                "start_sql \"NAMED\" SPECIAL\n  SELECT B\nend_sql\nnext")
                     .split(u'\n'));
    p->Compile(nullptr);
    p->ExecLine(nullptr);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(host.live, 2);  // the unnamed one and the current one
    ASSERT_TRUE(p->defaultQuery());
    EXPECT_EQ(p->defaultQuery()->sql, QStringList{QStringLiteral("SELECT A")});
    // The procedure is destroyed while engine and host still exist, and its last two queries must
    // go with it.
    p.reset();
    EXPECT_EQ(host.live, 0);
    RunState() = ScriptRunState{};
}

// A script that opens a form runs that form's start inside its own run: when the start ends,
// the outer script is still running (a form it closes then is released, not deleted under it).
TEST(Executor, ANestedRunLeavesTheOuterRunGoing)
{
    ScriptFixture f;
    // The command captures this procedure by reference, so it is compiled first and stays alive
    // through the outer run.
    auto inner = f.compile(QStringLiteral("x = 1"));
    std::vector<bool> running;
    f.engine.commands().add(QStringLiteral("test_nested"), [&](CommandCall&) { inner->ExecLine(nullptr); });
    f.engine.commands().add(QStringLiteral("test_running"),
                            [&](CommandCall&) { running.push_back(RunState().ScriptRunning); });
    auto outer = f.compile(QStringLiteral("call test_nested()\ncall test_running()"));
    outer->ExecLine(nullptr);
    // Exactly one entry, taken after the inner run has ended, shows that its end did not clear the
    // running flag.
    EXPECT_EQ(running, std::vector<bool>{true});
    EXPECT_FALSE(RunState().ScriptRunning);  // and ends with the outer run
}

}  // namespace
}  // namespace zentra
