/*
 * Checks how parameters are loaded, overridden for a login name and read back as text or numbers,
 * with FakeSource in place of a database. A test cans the rows, Load runs its two statements
 * through Run, and the callback takes each row. The first statement brings the parameters, the
 * second the overrides, which replace second values by code. A lookup gives the second value
 * unless it is empty, else the first. TZParametersHolder adds reloading: a new list is swapped in
 * while readers keep the one they took.
 */
#include "core/config/parameters.h"

#include "core/config/parameters_row_source.h"
#include "platform/base/exception.h"

#include <QHash>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using Rows = QList<QStringList>;

// Canned results keyed by the statement's first line; a statement may fail after a
// number of its rows, as a connection dropping midway would.
class FakeSource : public RowSource {
public:
    // failAfter is the number of rows handed out before the failure: 0 fails before the first row,
    // the row count fails after the last, and -1 does not fail.
    void set(const QString& firstLine, QStringList names, Rows rows, int failAfter = -1)
    {
        m_results[firstLine] = {std::move(names), std::move(rows), failAfter};
    }
    void setParams(Rows rows, int failAfter = -1)
    {
        set(QStringLiteral("SELECT OV_PARAM.*"), {"OV_PARAM", "PCODE", "PVAL", "PVAL2"}, std::move(rows), failAfter);
    }
    void setOverrides(Rows rows, int failAfter = -1)
    {
        set(QStringLiteral("SELECT OV_PARAM.PCODE, OV_PARAM_USPOS.PVAL2"), {"PCODE", "PVAL2"}, std::move(rows),
            failAfter);
    }

    // The statement is recorded first, so one that fails is recorded too. A statement without a
    // canned result yields no rows and no error, which lets a test leave out the overrides.
    void Run(const QStringList& sqlLines, const std::function<void(const TextRow&)>& onRow) override
    {
        statements.append(sqlLines);
        const auto it = m_results.constFind(sqlLines.value(0));
        if (it == m_results.constEnd())
            return;
        for (qsizetype i = 0; i < it->rows.size(); ++i) {
            if (i == it->failAfter)
                throw Exception(QStringLiteral("connection lost"));
            onRow(TextRow(it->names, it->rows[i]));
        }
        // The loop ends before i reaches the row count, so a failure after the last row needs this
        // check of its own.
        if (it->failAfter == it->rows.size())
            throw Exception(QStringLiteral("connection lost"));
    }

    QList<QStringList> statements;

private:
    struct Result {
        QStringList names;
        Rows rows;
        int failAfter;
    };
    QHash<QString, Result> m_results;
};

TEST(ParametersTest, StatementsAreTheTwoQueriesWithTheLoginNameQuoted)
{
    FakeSource source;
    TZParameters params;
    params.Load(source, QStringLiteral("O'Brien"));
    ASSERT_EQ(source.statements.size(), 2);
    EXPECT_EQ(source.statements[0], QStringList({"SELECT OV_PARAM.*", "FROM OV_PARAM"}));
    // A row counts for the user in two ways: it names the user itself while OV_ORGAN leads to no
    // user name, or OV_ORGAN leads to the user while the row names none. A row with both names set
    // matches neither.
    EXPECT_EQ(source.statements[1],
              QStringList({
                  "SELECT OV_PARAM.PCODE, OV_PARAM_USPOS.PVAL2",
                  "FROM (((OV_PARAM RIGHT JOIN OV_PARAM_USPOS ON OV_PARAM.OV_PARAM = OV_PARAM_USPOS.OV_PARAM)",
                  "LEFT JOIN OV_ORGAN ON OV_PARAM_USPOS.OV_POS = OV_ORGAN.OV_POS)",
                  "LEFT JOIN OV_USER ON OV_ORGAN.KUSER = OV_USER.OV_USER)",
                  "LEFT JOIN OV_USER AS OV_USER_1 ON OV_PARAM_USPOS.OV_USER = OV_USER_1.OV_USER",
                  "WHERE (((OV_USER.NUNAME) Is Null) AND ((OV_USER_1.NUNAME)='O''Brien'))",
                  "OR (((OV_USER.NUNAME)='O''Brien') AND ((OV_USER_1.NUNAME) Is Null))",
              }));
}

struct OverrideCase {
    const char* name;
    const char* value;
    const char* value2;
    QStringList overrides;  // second values of the override rows for the code, in database order
    const char* expected;
};

TEST(ParametersTest, EffectiveValueAfterOverrides)
{
    // An override takes the place of the second value even when it is empty: with A, C and an
    // empty override the second value becomes empty, so the result is A and not C.
    const OverrideCase cases[] = {
        {"value when the second value is empty", "A", "", {}, "A"},
        {"second value when set", "A", "C", {}, "C"},
        {"an override replaces the second value", "A", "", {"B"}, "B"},
        {"an empty override falls back to the value", "A", "C", {""}, "A"},
        {"the last override returned wins", "A", "", {"B", "D"}, "D"},
        {"a later empty override undoes an earlier one", "A", "", {"B", ""}, "A"},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        source.setParams({{"1", "X", c.value, c.value2}, {"2", "Y", "y", ""}});
        Rows overrides;
        for (const QString& v : c.overrides)
            overrides.append({"X", v});
        source.setOverrides(overrides);
        TZParameters params;
        params.Load(source, QStringLiteral("maria"));
        EXPECT_EQ(params.GetValue("X"), QString::fromUtf8(c.expected));
        EXPECT_EQ(params.GetValue("Y"), "y");
    }
}

TEST(ParametersTest, DuplicateCodesLookupAndOverrideOnlyTheFirst)
{
    FakeSource source;
    source.setParams({{"1", "X", "first", ""}, {"2", "X", "second", "s2"}});
    // Both the override and the lookup stop at the first X, so the second keeps s2. UNKNOWN
    // matches no parameter and is dropped, which leaves the count at 2.
    source.setOverrides({{"X", "over"}, {"UNKNOWN", "z"}});
    TZParameters params;
    params.Load(source, QStringLiteral("maria"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.GetValue("X"), "over");
    EXPECT_EQ(params.Items()[1].PVAL2, "s2");
    EXPECT_EQ(params.GetValue("UNKNOWN"), "");
}

TEST(ParametersTest, CodesCompareWithLetterCase)
{
    FakeSource source;
    source.setParams({{"1", "OV_USEDOCSEARCH", "1", ""}});
    source.setOverrides({{"ov_usedocsearch", "0"}});
    TZParameters params;
    params.Load(source, QStringLiteral("maria"));
    EXPECT_EQ(params.GetValue("OV_USEDOCSEARCH"), "1");
    EXPECT_EQ(params.GetValue("ov_usedocsearch"), "");
}

TEST(ParametersTest, IntegerValues)
{
    // Numbers are cut to their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648
    // wraps to the smallest int. A leading $ marks hexadecimal. Text with anything but a whole
    // number in it gives 0, and so does the last case, which exceeds 64 bits.
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"35", 35},
        {"-7", -7},
        {" 12", 12},
        {"12abc", 0},
        {"", 0},
        {"4294967297", 1},
        {"2147483648", -2147483647 - 1},
        {"$10", 16},
        {"1.5", 0},
        {"99999999999999999999", 0},
    };
    Rows rows;
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows.append({QString::number(i), QStringLiteral("P%1").arg(i), "", QString::fromUtf8(cases[i].value)});
    FakeSource source;
    source.setParams(rows);
    TZParameters params;
    params.Load(source, QStringLiteral("maria"));
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(params.GetInt(QStringLiteral("P%1").arg(i)), cases[i].expected) << cases[i].value;
    EXPECT_EQ(params.GetInt("MISSING"), 0);
}

TEST(ParametersTest, SessionLookupsWithoutAListAndBuiltInDefaults)
{
    EXPECT_EQ(AppParamValue(nullptr, "X"), "");
    EXPECT_EQ(AppParamInt(nullptr, "OV_UI_GRID_ROW_HEIGHT"), 28);
    EXPECT_EQ(AppParamInt(nullptr, "OV_UI_GRID_ROW_CAPTION_HEIGHT"), 40);
    EXPECT_EQ(AppParamInt(nullptr, "X"), 0);

    FakeSource source;
    // A stored height of 0 gives way to the built-in 28, while 55 replaces the built-in 40.
    source.setParams({{"1", "OV_UI_GRID_ROW_HEIGHT", "0", ""},
                      {"2", "OV_UI_GRID_ROW_CAPTION_HEIGHT", "55", ""},
                      {"3", "X", "abc", ""}});
    TZParameters params;
    params.Load(source, QStringLiteral("maria"));
    EXPECT_EQ(AppParamInt(&params, "OV_UI_GRID_ROW_HEIGHT"), 28);
    EXPECT_EQ(AppParamInt(&params, "OV_UI_GRID_ROW_CAPTION_HEIGHT"), 55);
    EXPECT_EQ(AppParamInt(&params, "X"), 0);
    EXPECT_EQ(AppParamValue(&params, "X"), "abc");
}

TEST(ParametersTest, AFailedQueryRaisesAndKeepsWhatWasRead)
{
    {
        FakeSource source;
        source.setParams({{"1", "A", "a", ""}, {"2", "B", "b", ""}}, 1);
        TZParameters params;
        EXPECT_THROW(params.Load(source, "maria"), Exception);
        EXPECT_EQ(params.Count(), 1);
        EXPECT_EQ(params.GetValue("A"), "a");
    }
    {
        FakeSource source;
        source.setParams({{"1", "A", "a", ""}, {"2", "B", "b", ""}});
        // Here the parameters are complete and the failure comes before the first override, so A
        // keeps its own value.
        source.setOverrides({{"A", "override"}}, 0);
        TZParameters params;
        EXPECT_THROW(params.Load(source, "maria"), Exception);
        EXPECT_EQ(params.Count(), 2);
        EXPECT_EQ(params.GetValue("A"), "a");
    }
}

TEST(ParametersTest, ReloadSwapsInANewListAndReportsAFailure)
{
    TZParametersHolder holder;
    EXPECT_EQ(holder.Get(), nullptr);

    FakeSource good;
    good.setParams({{"1", "A", "one", ""}});
    EXPECT_EQ(holder.Reload(good, "maria"), "");
    const TZParametersPtr first = holder.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetValue("A"), "one");

    FakeSource failing;
    failing.setParams({{"1", "A", "two", ""}, {"2", "B", "b", ""}}, 1);
    // Reload hands the failure back as text instead of throwing, and the rows read up to then
    // still replace the old list.
    EXPECT_EQ(holder.Reload(failing, "maria"), "connection lost");
    EXPECT_EQ(holder.Get()->Count(), 1);
    EXPECT_EQ(holder.Get()->GetValue("A"), "two");
    EXPECT_EQ(first->GetValue("A"), "one");  // a reader's list stays as it took it
}

TEST(ParametersTest, AReaderNeverSeesAHalfLoadedList)
{
    constexpr int kRows = 200;
    // All rows of one generation carry the same number, so a mix of two loads would show as
    // different values in P0 and P199, or as a wrong count.
    auto rowsOf = [](int generation) {
        Rows rows;
        for (int i = 0; i < kRows; ++i)
            rows.append({QString::number(i), QStringLiteral("P%1").arg(i), QString::number(generation), ""});
        return rows;
    };
    TZParametersHolder holder;
    FakeSource initial;
    initial.setParams(rowsOf(0));
    // This must come before the reader starts: Get gives null until the first load, and the reader
    // uses the list without a check.
    holder.Reload(initial, "maria");

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // The list is taken once per round: a second Get could return a newer one, and the
            // comparison would then mix two loads.
            const TZParametersPtr list = holder.Get();
            const int first = list->GetInt("P0");
            if (list->Count() != kRows || list->GetInt(QStringLiteral("P%1").arg(kRows - 1)) != first)
                ++torn;
            ++reads;
        }
    });
    // Keep reloading until the reader has read often enough to overlap many reloads.
    int generation = 0;
    while (generation < 100 || reads.load() < 2000) {
        FakeSource source;
        source.setParams(rowsOf(++generation));
        EXPECT_EQ(holder.Reload(source, "maria"), "");
    }
    // The reader loops until it sees this flag, so setting it after the join would wait forever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(holder.Get()->GetInt("P0"), generation);
}

TEST(ParametersTest, FieldNamesIgnoreLetterCaseAndAMissingFieldRaises)
{
    FakeSource source;
    // The lower-case names serve for PCODE and PVAL, but OV_PARAM and PVAL2 have no column, so the
    // first row raises before it is added.
    source.set(QStringLiteral("SELECT OV_PARAM.*"), {"pcode", "pval"}, {{"A", "a"}});
    TZParameters params;
    EXPECT_THROW(params.Load(source, "maria"), Exception);
    EXPECT_EQ(params.Count(), 0);
}

}  // namespace
}  // namespace zentra
