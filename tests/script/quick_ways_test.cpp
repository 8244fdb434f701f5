// Which way a compiled line runs: a quick way that gives up early still gives the walk's
// result, so each row pins the way itself (what --explain says of the line, and how often
// the run left a quick way for a slower one) beside the value the line leaves.

#include "script_fixture.h"

#include "script/instructions.h"
#include "script/report_page.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::ScriptFixture;

// Held by every run before the lines under test: k has the elements 0 to 3, w is never
// written.
const char* const kSetup = "a[2] = 5\ni = 3\ns = \"ab\"\nt = \"10\"\nx = 1.5\nk[3] = 0\nk[0] = 4\nz = 0";

const char* const kFunctions = "\nend\n"
                               "fun Twice(n)\nresult = n * 2\nend\n"
                               "fun Word()\nresult = \"x\"\nend\n"
                               "fun Fails(n)\nresult = 1\ncall no_such_command(n)\nend";

struct Ran {
    QString explained;  // what --explain says of the first line under test
    QString exits;      // the quick ways left while the lines under test ran
    QString value;      // v afterwards
};

QString exitsText(const ScriptRunState::QuickWayCounts& e)
{
    return QStringLiteral("whole %1 walked %2 turns %3 passed %4")
        .arg(e.wholeNumbers)
        .arg(e.walked)
        .arg(e.wholeTurns)
        .arg(e.passedValues);
}

Ran runLines(const char* lines, const ScriptReportPage* page = nullptr)
{
    ScriptFixture f;
    // The counts start afresh right before the lines under test.
    f.engine.commands().add(QStringLiteral("test_mark"),
                            [](CommandCall&) { RunState().QuickWayExits = ScriptRunState::QuickWayCounts{}; });
    const QString setup = QString::fromLatin1(kSetup);
    auto lib = f.compile(QStringLiteral("lib\nproc Main()\n%1\ncall test_mark()\n%2%3")
                             .arg(setup, QString::fromLatin1(lines), QString::fromLatin1(kFunctions)));
    TProcedure& main = *lib->subProcedures()[0];
    const int first = static_cast<int>(setup.count(u'\n')) + 3;
    const ReportPageScope rendering(page);
    main.ExecLine(nullptr);
    return {ExplainLine(main.code(), first), exitsText(RunState().QuickWayExits), f.var(*lib, QStringLiteral("v"))};
}

struct Row {
    const char* lines;
    const char* explained;  // the start of what --explain says
    const char* exits;
    const char* value;
};

void expectRows(std::initializer_list<Row> rows, const ScriptReportPage* page = nullptr)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        const Ran ran = runLines(row.lines, page);
        EXPECT_TRUE(ran.explained.startsWith(QString::fromLatin1(row.explained))) << ran.explained.toStdString();
        EXPECT_EQ(ran.exits.toStdString(), row.exits);
        EXPECT_EQ(ran.value.toStdString(), row.value);
    }
}

// Whole numbers: elements at each edge of the stored ones, sums at 15 digits, operators
// that leave whole numbers and those that do not, values that are no whole numbers.
TEST(QuickWays, WholeNumberLinesGiveUpOnlyWhereTheirNumbersEnd)
{
    expectRows({
        {"v = k[0] + 1", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 passed 0", "5"},
        {"v = k[3] + 1", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 passed 0", "1"},
        {"v = k[4] + 1", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 passed 0", "1"},
        {"v = k[-1] + 1", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 passed 0", "1"},
        {"v = k[z - 1] + 2", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 passed 0", "2"},
        {"k[0] = 7\nv = k[0]", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 passed 0", "7"},
        {"k[3] = 7\nv = k[3]", "fast, plain, whole numbers: assign", "whole 0 walked 0 turns 0 passed 0", "7"},
        {"k[4] = 7\nv = k[4]", "fast, plain, whole numbers: assign", "whole 1 walked 0 turns 0 passed 0", "7"},
        {"k[-1] = 7\nv = k[0]", "fast, plain, whole numbers: assign", "whole 2 walked 1 turns 0 passed 0", "4"},
        {"v = 999999999999998 + 1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0",
         "999999999999999"},
        {"v = 999999999999999 + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "1E15"},
        {"v = -999999999999999 - 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "-1E15"},
        {"v = 99999999 * 9999999", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0",
         "999999890000001"},
        {"v = z * -1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "0"},
        {"v = -z", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "0"},
        {"v = z - 0", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "0"},
        {"v = 6 / i", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "2"},
        {"v = 7 / 2", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "3.5"},
        {"v = i % 2", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "1"},
        {"v = i % 0", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", ""},
        {"v = t > 9", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "1"},
        {"v = 9 < t", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "1"},
        {"v = x + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "2.5"},
        {"v = s + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "1"},
        {"v = w + 1", "fast, plain, whole numbers", "whole 1 walked 0 turns 0 passed 0", "1"},
        {"v = \"2\" + 1", "fast, plain, whole numbers", "whole 0 walked 0 turns 0 passed 0", "3"},
        {"v = \"2.5\" + 1", "fast, plain: assign", "whole 0 walked 0 turns 0 passed 0", "3.5"},
        {"if k[3] then\nv = 1\nelse\nv = 2\nendif", "fast, plain, whole numbers: if",
         "whole 0 walked 0 turns 0 passed 0", "2"},
        {"if k[4] then\nv = 1\nelse\nv = 2\nendif", "fast, plain, whole numbers: if",
         "whole 2 walked 1 turns 0 passed 0", "1"},
    });
}

// Whole numbers around a call: the operands before it on numbers alone, the call attached
// to the frame's variables, its result joined by "+", "-" and "*" only.
TEST(QuickWays, SumsAroundACallGiveUpOnlyBeforeTheCall)
{
    expectRows({
        {"v = i + Twice(i)", "fast, whole numbers around its call: assign", "whole 0 walked 0 turns 0 passed 0", "9"},
        {"v = i - Twice(1)", "fast, whole numbers around its call: assign", "whole 0 walked 0 turns 0 passed 0", "1"},
        {"v = 20 - i * Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "2"},
        {"v = -i + Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "3"},
        {"v = z * -1 * Twice(z)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "0"},
        {"v = z - Twice(z)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "0"},
        {"v = 999999999999997 + Twice(1)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0",
         "999999999999999"},
        {"v = 999999999999999 + Twice(1)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0",
         "1E15"},
        {"v = i + Word()", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "3"},
        {"v = s + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 0", "6"},
        {"v = x + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 0", "7.5"},
        {"v = k[4] + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 0", "6"},
        {"k[3] = i + Twice(i)\nv = k[3]", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0",
         "9"},
        {"k[-1] = i + Twice(i)\nv = k[0]", "fast, whole numbers around its call", "whole 1 walked 1 turns 0 passed 0",
         "4"},
        // The argument list takes the rest of the line: the call is the last operand read.
        {"v = i + Twice(i) - 1", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "9"},
        {"v = i - Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "-3"},
        // No operator before the call but "+", "-" and "*".
        {"v = i / Twice(i)", "fast: assign", "whole 0 walked 0 turns 0 passed 0", "0.5"},
        {"v = i % Twice(1)", "fast: assign", "whole 0 walked 0 turns 0 passed 0", "1"},
    });
}

// A call whose arguments are literals and stored variables passes them as values; any
// other argument, a name no procedure of the library has, or a built-in takes an argument
// list.
TEST(QuickWays, CallsPassValuesWhereTheArgumentsAreHeld)
{
    expectRows({
        {"v = Twice(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "6"},
        {"v = Twice(7)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "14"},
        {"v = Twice(s)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 0", "0"},
        {"v = Twice()", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 0", "0"},
        {"v = Twice(a[2])", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 0", "10"},
        {"v = len(s)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 1", "2"},
        {"v = NoSuchRoutine(i)", "fast, whole numbers around its call", "whole 0 walked 0 turns 0 passed 1", ""},
        {"for j = 1 to 3\nv = v + len(s)\nnext", "fast, plain: for", "whole 1 walked 0 turns 0 passed 1", "6"},
    });
}

// A loop of whole-number lines turns at its "next" without going back through the lines
// while the counter stays a whole number.
TEST(QuickWays, LoopsTurnOnWholeNumbersWhileTheCounterIsOne)
{
    expectRows({
        {"for j = 1 to 3\nk[j] = j\nnext\nv = k[3]", "fast, plain: for", "whole 0 walked 0 turns 0 passed 0", "3"},
        {"for j = 1 to 2 step 0.5\nv = v + 1\nnext", "fast, plain: for", "whole 1 walked 0 turns 2 passed 0", "3"},
        {"for j = 3 to 1 step -1\nv = v * 10 + j\nnext", "fast, plain: for", "whole 1 walked 0 turns 0 passed 0",
         "321"},
        {"for j = 1 to 3\nk[j + 1] = j\nnext\nv = k[4]", "fast, plain: for", "whole 1 walked 0 turns 0 passed 0", "3"},
    });
}

// While a report page renders, a name may be a cell or a field of it: a line reading
// such a name together with a call goes the general way, which looks at the page first.
class RenderingPage final : public ScriptReportPage {
public:
    bool Cell(const QString& name, QString& value, int& typeCode) const override
    {
        if (name != u"i")
            return false;
        value = QStringLiteral("40");
        typeCode = 6;
        return true;
    }
    bool HasDataSet() const override { return false; }
    bool Field(const QString&, QString&, int&) const override { return false; }
    int Page() const override { return 0; }
    int LastPage() const override { return 0; }
    int Line() const override { return 1; }
};

TEST(QuickWays, LinesOfARenderingPageReadItsCellsBeforeTheirVariables)
{
    const RenderingPage page;
    expectRows(
        {
            {"v = i + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 1", "120"},
            {"v = z + Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 1", "80"},
            {"v = Twice(i)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 1", "80"},
            {"v = Twice(7)", "fast, whole numbers around its call", "whole 1 walked 0 turns 0 passed 1", "14"},
        },
        &page);
}

}  // namespace
}  // namespace zentra
