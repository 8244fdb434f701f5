// Which way a compiled line runs: a quick way that gives up early still gives the walk's
// result, so each row pins the way itself (what --explain says of the line, and how often
// the run left a quick way for a slower one) beside the value the line leaves.

#include "rendering_page.h"
#include "script_fixture.h"

#include "script/instructions.h"
#include "script/report_page.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Held by every run before the lines under test: k has the elements 0 to 3, w is named
// but never written.
const char* const kSetup = "a[2] = 5\ni = 3\ns = \"ab\"\nt = \"10\"\nx = 1.5\nk[3] = 0\nk[0] = 4\nz = 0";

const char* const kFunctions = "\nend\n"
                               "fun Twice(n)\nresult = n * 2\nend\n"
                               "fun Eight(a, b, c, d, e, f, g, h)\nresult = a + h\nend\n"
                               "fun Nine(a, b, c, d, e, f, g, h, j)\nresult = a + j\nend\n"
                               "fun Word()\nresult = \"x\"\nend";

struct Ran {
    QString explained;  // what --explain says of the lines under test, " | " between
    QString exits;      // the quick ways left while the lines under test ran
    QString value;      // v afterwards: "text:type code"
};

QString exitsText(const ScriptRunState::QuickWayCounts& e)
{
    return QStringLiteral("whole %1 walked %2 turns %3 lists %4 passing %5")
        .arg(e.wholeNumbers)
        .arg(e.walked)
        .arg(e.wholeTurns)
        .arg(e.argumentLists)
        .arg(e.passedValues);
}

Ran runLines(const char* lines, const ScriptReportPage* page, bool walked)
{
    ScriptFixture f;
    RunState().WalkOnly = walked;
    // The counts start afresh right before the lines under test.
    f.engine.commands().add(QStringLiteral("test_mark"),
                            [](CommandCall&) { RunState().QuickWayExits = ScriptRunState::QuickWayCounts{}; });
    const QString setup = QString::fromLatin1(kSetup);
    // A function before Main: the first procedure of the library is called as the others.
    auto lib =
        f.compile(QStringLiteral("lib\nfun First(n)\nresult = n + 1\nend\nproc Main()\n%1\ncall test_mark()\n%2%3")
                      .arg(setup, QString::fromLatin1(lines), QString::fromLatin1(kFunctions)));
    TProcedure& main = *lib->subProcedures()[1];
    const int first = static_cast<int>(setup.count(u'\n')) + 3;
    const ReportPageScope rendering(page);
    main.ExecLine(nullptr);
    QString value;
    int typeCode = 0;
    lib->GetVar(QStringLiteral("v"), value, typeCode, 0);
    QStringList explained;
    for (int line = first; line < first + static_cast<int>(QString::fromLatin1(lines).count(u'\n')) + 1; ++line)
        explained << ExplainLine(main.code(), line);
    return {explained.join(QStringLiteral(" | ")), exitsText(RunState().QuickWayExits),
            QStringLiteral("%1:%2").arg(value).arg(typeCode)};
}

struct Row {
    const char* lines;
    const char* explained;  // the start of what --explain says of the lines
    const char* exits;
    const char* value;
};

void expectRows(std::initializer_list<Row> rows, const ScriptReportPage* page = nullptr)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        const Ran ran = runLines(row.lines, page, false);
        EXPECT_TRUE(ran.explained.startsWith(QString::fromLatin1(row.explained))) << ran.explained.toStdString();
        EXPECT_EQ(ran.exits.toStdString(), row.exits);
        EXPECT_EQ(ran.value.toStdString(), row.value);
        EXPECT_EQ(runLines(row.lines, page, true).value.toStdString(), row.value) << "walked";
    }
}

// Whole numbers: elements at each edge of the stored ones, sums at 15 digits, operators
// that leave whole numbers and those that do not, values that are no whole numbers.
TEST(QuickWays, WholeNumberLinesGiveUpOnlyWhereTheirNumbersEnd)
{
    expectRows({
        {"v = k[0] + 1", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 lists 0 passing 0", "5:6"},
        {"v = k[3] + 1", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = k[4] + 1", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 lists 0 passing 0", "1:6"},
        {"v = k[-1] + 1", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 lists 0 passing 0", "1:6"},
        {"v = k[z - 1] + 2", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 lists 0 passing 0", "2:6"},
        {"k[0] = 7\nv = k[0]", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "7:6"},
        {"k[3] = 7\nv = k[3]", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "7:6"},
        {"k[4] = 7\nv = k[4]", "fast, plain, whole numbers: assign", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "7:6"},
        {"k[-1] = 7\nv = k[0]", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 lists 0 passing 0",
         "4:6"},
        {"v = 999999999999998 + 1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "999999999999999:6"},
        {"v = 999999999999999 + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "1E15:6"},
        {"v = -999999999999999 - 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "-1E15:6"},
        {"v = 99999999 * 9999999", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "999999890000001:6"},
        {"v = z * -1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "0:6"},
        {"v = -z", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "0:6"},
        {"v = z - 0", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "0:6"},
        {"v = 6 / i", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "2:6"},
        {"v = 7 / 2", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "3.5:6"},
        {"v = i % 2", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = i % 0", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", ":1"},
        {"v = t > 9", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = 9 < t", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = x + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "2.5:6"},
        {"v = s + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = w + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "1:6"},
        // -0 is written "0" and reads back as +0: a power of it shows which it held.
        {"y = -z\nv = y ^ -1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "INF:6"},
        {"y = z * -1\nv = y ^ -1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 lists 0 passing 0", "INF:6"},
        // The numbers a line holds at once: seven, and eight (too many for its whole code).
        {"v = 1 + (2 + (3 + (4 + (5 + (6 + (7 + 8))))))", "fast, plain, whole numbers",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "36:6"},
        {"v = 1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + 9)))))))", "fast, plain: assign",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "45:6"},
        {"when k[3] do\nv = 1\nendwhen", "fast: when", "whole 0 walked 0 turns 0 lists 0 passing 0", ":1"},
        // Nine deep: the plan's own numbers, without the whole code.
        {"v = 1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + k[0])))))))", "fast, plain: assign",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "40:6"},
        {"v = 1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + k[3])))))))", "fast, plain: assign",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "36:6"},
        {"v = \"2\" + 1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 lists 0 passing 0", "3:6"},
        {"v = \"2.5\" + 1", "fast, plain: assign", "whole 1 walked 0 turns 0 lists 0 passing 0", "3.5:6"},
        {"if k[3] then\nv = 1\nelse\nv = 2\nendif", "fast, plain, whole numbers: if",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "2:6"},
        {"if k[4] then\nv = 1\nelse\nv = 2\nendif", "fast, plain, whole numbers: if",
         "whole 2 walked 1 turns 0 lists 0 passing 0", "1:6"},
    });
}

// Whole numbers around a call: the operands before it on numbers alone, the call attached
// to the frame's variables, its result joined by "+", "-" and "*" only.
TEST(QuickWays, SumsAroundACallGiveUpOnlyBeforeTheCall)
{
    expectRows({
        {"v = i + Twice(i)", "fast, whole numbers around its call: assign",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "9:6"},
        {"v = i - Twice(1)", "fast, whole numbers around its call: assign",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"v = 20 - i * Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "2:6"},
        {"v = -i + Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "3:6"},
        {"v = z * -1 * Twice(z)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "0:6"},
        {"v = z - Twice(z)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "0:6"},
        {"v = 999999999999997 + Twice(1)", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "999999999999999:6"},
        {"v = 999999999999999 + Twice(1)", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "1E15:6"},
        {"y = -1 * Twice(z)\nv = y ^ -1", "fast, whole numbers around its call",
         "whole 1 walked 0 turns 0 lists 0 passing 0", "INF:6"},
        // The call reads what a line detached from the frame's cells could not: an element
        // not stored.
        {"v = i + Twice(k[4] + 1)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 1 passing 0",
         "5:6"},
        {"v = i / Twice(k[4] + 1)", "fast: assign", "whole 1 walked 0 turns 0 lists 1 passing 0", "1.5:6"},
        {"if Twice(k[4] + 1) then\nv = 1\nendif", "fast: if", "whole 0 walked 0 turns 0 lists 1 passing 0", "1:6"},
        {"k[0] = i + Twice(i)\nv = k[0]", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "9:6"},
        {"v = i + Word()", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 0", "3:6"},
        {"v = s + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "6:6"},
        {"v = x + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "7.5:6"},
        {"v = k[4] + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "6:6"},
        {"k[3] = i + Twice(i)\nv = k[3]", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "9:6"},
        {"k[-1] = i + Twice(i)\nv = k[0]", "fast, whole numbers around its call",
         "whole 1 walked 1 turns 0 lists 0 passing 0", "4:6"},
        // The argument list takes the rest of the line: the call is the last operand read.
        {"v = i + Twice(i) - 1", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "9:6"},
        {"v = i - Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "-3:6"},
        // No operator before the call but "+", "-" and "*".
        {"v = i / Twice(i)", "fast: assign", "whole 1 walked 0 turns 0 lists 0 passing 0", "0.5:6"},
        {"v = i % Twice(1)", "fast: assign", "whole 1 walked 0 turns 0 lists 0 passing 0", "1:6"},
    });
}

// A call whose arguments are literals and stored variables passes them as values; any
// other argument, a name no procedure of the library has, or a built-in takes an argument
// list.
TEST(QuickWays, CallsPassValuesWhereTheArgumentsAreHeld)
{
    expectRows({
        {"v = Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0", "6:1"},
        {"v = Twice(7)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0", "14:1"},
        {"v = First(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 0 passing 0", "4:1"},
        {"v = Eight(1, 2, 3, 4, 5, 6, 7, 8)", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "9:1"},
        {"v = Nine(1, 2, 3, 4, 5, 6, 7, 8, 9)", "fast, whole numbers around its call",
         "whole 0 walked 0 turns 0 lists 1 passing 0", "10:1"},
        {"v = Twice(s)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 0 passing 0", "0:1"},
        {"v = Twice()", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 0", "0:1"},
        {"v = Twice(a[2])", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 1 passing 0",
         "10:1"},
        {"v = len(s)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 1 passing 1", "2:6"},
        {"v = NoSuchRoutine(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 lists 1 passing 1",
         ":1"},
        {"for j = 1 to 3\nv = v + len(s)\nnext", "fast, plain: for", "whole 1 walked 0 turns 0 lists 3 passing 1",
         "6:6"},
    });
}

// A loop of whole-number lines turns at its "next" without going back through the lines
// while the counter stays a whole number.
TEST(QuickWays, LoopsTurnOnWholeNumbersWhileTheCounterIsOne)
{
    expectRows({
        {"for j = 1 to 3\nk[j] = j\nnext\nv = k[3]", "fast, plain: for", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "3:6"},
        {"for j = 1 to 2 step 0.5\nv = v + 1\nnext", "fast, plain: for", "whole 1 walked 0 turns 2 lists 0 passing 0",
         "3:6"},
        {"for j = 3 to 1 step -1\nv = v * 10 + j\nnext", "fast, plain: for",
         "whole 1 walked 0 turns 0 lists 0 passing 0", "321:6"},
        {"for j = 1 to 3\nj = j + 0\nnext\nv = j", "fast, plain: for", "whole 0 walked 0 turns 0 lists 0 passing 0",
         "3:6"},
        {"for j = 1 to 3\nnext\nv = j",
         "fast, plain: for var 12 = plan(1) to plan(1) step 1 skip-> 12 | fast, plain: next | fast",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "3:6"},
        {"for j = 3 to 1\nv = 1\nnext\nv = v + 2", "fast, plain: for", "whole 1 walked 0 turns 0 lists 0 passing 0",
         "2:6"},
        {"if 1 then\nfor j = 1 to 3\nk[j] = j\nnext\nendif\nv = k[3]", "fast, plain, whole numbers: if",
         "whole 0 walked 0 turns 0 lists 0 passing 0", "3:6"},
        {"for j = 1 to 3\nv = v + 1\nk[j + 1] = j\nnext", "fast, plain: for",
         "whole 2 walked 0 turns 0 lists 0 passing 0", "3:6"},
        // The counter is a number again at each turn, whatever the body made of it.
        {"for j = 8 to 10\nv = 9 < j\nj[1] = \"5\"\nnext", "fast, plain: for",
         "whole 1 walked 0 turns 0 lists 0 passing 0", "1:6"},
        {"for j = 1 to 3\nk[j + 1] = j\nnext\nv = k[4]", "fast, plain: for",
         "whole 1 walked 0 turns 0 lists 0 passing 0", "3:6"},
    });
}

// While a report page renders, a name may be a cell or a field of it: a line reading
// such a name together with a call goes the general way, which looks at the page first.
TEST(QuickWays, LinesOfARenderingPageReadItsCellsBeforeTheirVariables)
{
    const test::RenderingPage page(false);
    expectRows(
        {
            {"v = i + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 1",
             "120:6"},
            {"v = z + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 1",
             "80:6"},
            {"v = Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 1",
             "80:1"},
            {"v = Twice(7)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 lists 1 passing 1",
             "14:1"},
        },
        &page);
}

}  // namespace
}  // namespace zentra
