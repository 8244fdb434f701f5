// Marked records stay in a list its search fields filter: their keys travel as bound
// values, so a key is compared, never read as part of the statement.

#include "forms/data_panel.h"
#include "platform/db/dataset.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/kept_log.h"

namespace zentra::test {
namespace {

constexpr int kNameCol = 1;

using ListFilterMarks = ListFixture;

QStringList shownNames(TDList& list)
{
    QStringList names;
    for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
        names << list.Grid()->Cells(kNameCol, row);
    return names;
}

TEST_F(ListFilterMarks, MarkedKeysAreBoundAndKeepTheirRowsInTheFilter)
{
    addCustomers(30);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    const QString third = value(QStringLiteral("SELECT NAME FROM CUSTOMER WHERE CUST_ID = 3"));
    ASSERT_FALSE(third.startsWith(QStringLiteral("Customer 1")));
    list->SearchField(0)->SetText(QStringLiteral("Customer 1*"));
    ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
    const int filtered = list->Rows()->recordCount();
    ASSERT_GT(filtered, 0);
    ASSERT_FALSE(shownNames(*list).contains(third));

    // A marked record outside the filter is shown beside the filtered ones.
    list->Group()->ToggleMark(QStringLiteral("3"));
    KeptLog log;
    ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First)) << log.traces.join(u'\n').toStdString();
    EXPECT_TRUE(shownNames(*list).contains(third));
    EXPECT_EQ(list->Rows()->recordCount(), filtered + 1);
    auto* query = dynamic_cast<TZQuery*>(list->Rows());
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->ParamValues.contains(QStringLiteral("3")));

    // A key that would widen the condition if it were written into the statement only
    // fails to match.
    list->Group()->ToggleMark(QStringLiteral("3"));
    list->Group()->ToggleMark(QStringLiteral("0) OR (1=1"));
    ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
    EXPECT_EQ(list->Rows()->recordCount(), filtered);
    EXPECT_FALSE(query->SQL.join(u' ').contains(QStringLiteral("1=1")));
}

}  // namespace
}  // namespace zentra::test
