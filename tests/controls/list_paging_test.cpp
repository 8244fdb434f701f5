// The list pages through its group's rows: every move keeps the rows' current record on
// the list's current row, the page holds consecutive records, and only one page is ever
// in the grid.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/form_keys.h"

#include <QApplication>
#include <QCoreApplication>

namespace zentra::test {
namespace {

class ListPaging : public ListFixture {
protected:
    // The record number each data row shows, checked against the names the rows hold.
    void expectPage(TDList& list, int firstRecord, int filled)
    {
        ASSERT_EQ(list.FilledRows(), filled);
        for (int n = 0; n < list.RowsPerPage(); ++n) {
            const int row = list.TopDataRow() + n;
            const int record = n < filled ? firstRecord + n : 0;
            EXPECT_EQ(list.RecordOfRow(row), record) << "row " << row;
            const QString name = record == 0   ? QString()
                                 : record <= 3 ? QStringList{"Alpha", "Beta", "Gamma"}[record - 1]
                                               : QStringLiteral("Customer %1").arg(record, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(list.Grid()->Cells(1, row), name) << "row " << row;
        }
    }
    // The invariant between moves: the rows stand on the current row's record.
    static void expectCursor(TDList& list, int record)
    {
        EXPECT_EQ(list.RecordOfRow(list.CursorRow()), record);
        EXPECT_EQ(list.Rows()->recNo(), record);
        EXPECT_EQ(list.Grid()->Row(), list.CursorRow());
    }
};

TEST_F(ListPaging, MovesKeepTheCurrentRecordOnTheCurrentRow)
{
    addCustomers(50);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RowsPerPage(), 10);
    expectPage(*list, 1, 10);
    expectCursor(*list, 1);
    EXPECT_EQ(list->Counter()->Caption(), "50");

    struct Step {
        std::vector<int> codes;
        int firstRecord, current;
    };
    const Step steps[] = {
        {{list_move::LineUp}, 1, 1},     // nothing above the first record
        {{list_move::PageDown}, 1, 10},  // a page moves RowsPerPage - 1 records
        {{list_move::LineDown}, 2, 11},  // the page scrolls by one row
        {{list_move::PageDown}, 11, 20}, {{list_move::PageUp, list_move::LineUp}, 10, 10},
        {{list_move::Last}, 41, 50},     {{list_move::LineDown}, 41, 50},  // nothing below the last record
        {{list_move::Reload}, 41, 50},                                     // a reload keeps the current record
        {{list_move::First}, 1, 1},      {{list_move::Track}, 1, 1},
    };
    for (const Step& step : steps) {
        for (int code : step.codes)
            list->Navigate(code);
        SCOPED_TRACE(testing::Message() << "after code " << step.codes.back());
        expectPage(*list, step.firstRecord, 10);
        expectCursor(*list, step.current);
    }
}

TEST_F(ListPaging, KeysTheWheelAndTheThumbMoveThePage)
{
    addCustomers(50);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    grid.DefaultKeyDown(VK_END, 0);
    expectCursor(*list, 50);
    grid.DefaultKeyDown(VK_HOME, 0);
    grid.DefaultKeyDown(VK_NEXT, 0);
    expectCursor(*list, 10);
    grid.MouseWheel(0, -120, {});
    expectCursor(*list, 11);
    // The thumb dropped at record 30: the page starts there.
    list->VertBar()->SetPosition(30);
    expectPage(*list, 30, 10);
    expectCursor(*list, 30);
    // A click on the fourth row moves the rows three records on.
    list->SelectRow(list->TopDataRow() + 3);
    expectCursor(*list, 33);
}

// A list over more rows than a first read takes: it shows its first page at once and
// its count as soon as the event loop runs, before the rows are read; the keys show the
// right rows wherever they land, and the count follows the rows' inserts, deletes and the
// user's filter.
TEST_F(ListPaging, AListOverManyRowsCountsThemAndShowsTheRowsTheKeysReach)
{
    constexpr int kMany = 350;
    addCustomers(kMany);
    showForms();
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FilledRows(), 10);
    EXPECT_EQ(list->Counter()->Caption(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Counter()->Caption(), QString::number(kMany));
    EXPECT_EQ(list->VertBar()->Max(), kMany);
    ASSERT_TRUE(showFormWindow(form));
    // The keys go to the list once a click on its current row gives it the focus.
    const auto press = [&](Qt::Key code) {
        const TRect cell = list->Grid()->CellRect(1, list->CursorRow());
        if (QApplication::focusWidget() != widgetOf(list->Grid())) {
            ASSERT_NO_FATAL_FAILURE(screen::Click(widgetOf(list->Grid()),
                                                  QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2)));
        }
        ASSERT_NO_FATAL_FAILURE(key(code));
    };
    const auto shownName = [&] { return list->Grid()->Cells(1, list->CursorRow()); };
    const auto customer = [](int n) { return QStringLiteral("Customer %1").arg(n, 2, 10, QLatin1Char('0')); };
    for (int page = 1; page <= 15; ++page)
        press(Qt::Key_PageDown);
    expectCursor(*list, 1 + 15 * 9);
    EXPECT_EQ(shownName(), customer(136));
    EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow()), customer(127));
    press(Qt::Key_End);
    expectCursor(*list, kMany);
    EXPECT_EQ(shownName(), customer(kMany));
    press(Qt::Key_PageUp);
    expectCursor(*list, kMany - 9);
    press(Qt::Key_Home);
    expectCursor(*list, 1);
    EXPECT_EQ(shownName(), "Alpha");
    EXPECT_EQ(list->Counter()->Caption(), QString::number(kMany));

    // The user's filter (F4 in the field above the city) opens the rows again.
    const auto filterCity = [&](const QString& text) {
        TEdit* field = list->SearchField(1);
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(screen::Click(widgetOf(field)));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_A, Qt::ControlModifier));
        ASSERT_NO_FATAL_FAILURE(type(text));
        ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F4));
        QCoreApplication::processEvents();
    };
    // The fixture's customers 4 and on live in "City <number mod 7>".
    const auto inCity = [](int city, int customers) {
        int n = 0;
        for (int i = 4; i <= customers; ++i)
            n += i % 7 == city;
        return n;
    };
    filterCity("City 3");
    EXPECT_EQ(list->Counter()->Caption(), QStringLiteral("Filtered: %1").arg(inCity(3, kMany)));
    exec("DELETE FROM CUSTOMER WHERE CUST_ID > 300");
    for (int i = 0; i < 200; ++i)
        exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Late', 'City 3', 1)");
    filterCity("City 3");
    EXPECT_EQ(list->Counter()->Caption(), QStringLiteral("Filtered: %1").arg(inCity(3, 300) + 200));
    press(Qt::Key_End);
    EXPECT_EQ(shownName(), "Late");
    filterCity("City 4");
    EXPECT_EQ(list->Counter()->Caption(), QStringLiteral("Filtered: %1").arg(inCity(4, 300)));
}

TEST_F(ListPaging, AShortTableFillsPartOfThePage)
{
    TDList* list = openBrowse();  // the fixture's three customers
    ASSERT_NE(list, nullptr);
    expectPage(*list, 1, 3);
    list->Navigate(list_move::PageDown);
    expectCursor(*list, 3);
    list->Navigate(list_move::LineDown);
    expectCursor(*list, 3);
    list->Navigate(list_move::Last);
    expectPage(*list, 1, 3);
    expectCursor(*list, 3);
}

TEST_F(ListPaging, AnEmptyTableShowsNoRows)
{
    exec("DELETE FROM CUSTOMER");
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    for (int code : {list_move::LineDown, list_move::PageDown, list_move::Last, list_move::Reload})
        list->Navigate(code);
    EXPECT_EQ(list->FilledRows(), 0);
    EXPECT_EQ(list->Counter()->Caption(), "0");
}

TEST_F(ListPaging, SearchFieldsFindTheRecordWithoutTouchingTheStatement)
{
    addCustomers(40);
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('O''Brien 100% [_x]', 'Cork', 1)");
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    // Letter case is ignored; the text is compared by the rows, never put into SQL.
    list->SearchField(0)->SetText("customer 2");
    expectCursor(*list, 20);
    EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow()), "Customer 20");
    for (const char* text : {"o'brien 100% [_", "O'Brien 100% [_x]"}) {
        list->SearchField(0)->SetText(QString::fromUtf8(text));
        expectCursor(*list, 41);
    }
    // A text no record begins with leaves the page where it was.
    list->SearchField(0)->SetText("%");
    expectCursor(*list, 41);
    list->SearchField(0)->SetText(QString(5000, u'x'));
    expectCursor(*list, 41);
}

TEST_F(ListPaging, TitleClicksSortAscendingThenDescending)
{
    addCustomers(12);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    // The current record (Alpha, of Athens) stays current; Home shows the first in order.
    const auto top = [&] {
        EXPECT_EQ(list->Grid()->Cells(1, list->CursorRow()), "Alpha");
        list->Navigate(list_move::First);
        return list->Grid()->Cells(2, list->TopDataRow());
    };
    list->SortByColumn(1);  // CITY
    EXPECT_EQ(list->Desc.Columns[1].SortState, 1);
    EXPECT_EQ(top(), "Athens");
    list->SortByColumn(1);
    EXPECT_EQ(list->Desc.Columns[1].SortState, 2);
    EXPECT_EQ(top(), "Patras");
    list->Navigate(list_move::Last);
    list->SortByColumn(1);
    EXPECT_EQ(top(), "Athens");
    list->SortByColumn(0);
    EXPECT_EQ(list->Desc.Columns[1].SortState, 0);
    EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow()), "Alpha");
    expectCursor(*list, 1);
}

TEST_F(ListPaging, AColumnWithoutItsFieldIsLeftOutAndTheUserTold)
{
    TDList* list = openBrowse({{"NAME", {}}, {"NO_SUCH", {}}, {"CITY", {}}});
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ColCount(), 2);
    EXPECT_EQ(list->Desc.Columns[1].DataField, "CITY");
    EXPECT_EQ(list->MissingFields(), QStringList{"NO_SUCH"});
    EXPECT_EQ(list->Grid()->Cells(2, list->TopDataRow()), "Athens");
    ASSERT_EQ(user->shown.size(), 1);
    EXPECT_TRUE(user->shown[0].contains("NO_SUCH")) << user->shown[0].toStdString();
}

TEST_F(ListPaging, AListWithoutColumnsTakesTheFieldsOfItsRows)
{
    TDList* list = openBrowse({});
    ASSERT_NE(list, nullptr);
    QStringList fields;
    for (const TListColumn& c : list->Desc.Columns)
        fields << c.DataField;
    EXPECT_EQ(fields, (QStringList{"NAME", "CITY", "COUNTRY_ID"}));  // the key is no column
    EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow() + 1), "Beta");
}

// The list's rows read again by `select`: the first row's first two cells as shown.
QStringList firstRowShown(TDList& list, TZQuery& query, const QString& select)
{
    query.Close();
    query.SQL = QStringList{select};
    query.Activate(true);
    EXPECT_TRUE(query.IsOpen()) << query.LastError.toStdString();
    list.Navigate(list_move::First);
    const int top = list.TopDataRow();
    return {list.Grid()->Cells(1, top), list.Grid()->Cells(2, top)};
}

// The list finds its columns' fields once per reading of its rows: a reading that puts
// them elsewhere, or leaves one out, shows each column's own values and keys, not those of
// the places the last reading had.
TEST_F(ListPaging, RowsReadAgainWithOtherColumnsShowEachColumnsOwnValues)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    auto* query = dynamic_cast<TZQuery*>(list->Rows());
    ASSERT_NE(query, nullptr);
    const struct {
        const char* select;
        QStringList firstRow;  // NAME, CITY
    } readings[] = {
        {"SELECT CITY, COUNTRY_ID, NAME, CUST_ID FROM CUSTOMER ORDER BY CUST_ID", {"Alpha", "Athens"}},
        {"SELECT NAME, CUST_ID FROM CUSTOMER ORDER BY CUST_ID", {"Alpha", ""}},
        {"SELECT CUST_ID, NAME, CITY FROM CUSTOMER ORDER BY CUST_ID DESC", {"Gamma", "Patras"}},
        // Each column shows the value given its name, not that of the column it comes from.
        {"SELECT NAME AS CITY, CITY AS NAME, CUST_ID FROM CUSTOMER ORDER BY CUST_ID", {"Athens", "Alpha"}},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.select);
        EXPECT_EQ(firstRowShown(*list, *query, QString::fromLatin1(reading.select)), reading.firstRow);
        EXPECT_EQ(list->KeyOfRow(list->TopDataRow()), query->FieldByName("CUST_ID").asString());
    }
}

// A cell shows its row's value as text whatever the value holds: texts in and beyond
// ASCII, numbers and empty values in text columns, as the rows read them.
TEST_F(ListPaging, CellsShowTheirValuesWhateverTheValueHolds)
{
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    auto* query = dynamic_cast<TZQuery*>(list->Rows());
    ASSERT_NE(query, nullptr);
    const struct {
        const char* select;
        QStringList firstRow;  // NAME, CITY
    } readings[] = {
        {"SELECT 'Caf' || char(233) || ' M' || char(252) || 'ller' AS NAME, NULL AS CITY, CUST_ID FROM CUSTOMER",
         {QStringLiteral(u"Caf\u00E9 M\u00FCller"), ""}},
        {"SELECT NAME || char(128512) AS NAME, '' AS CITY, CUST_ID FROM CUSTOMER",
         {QStringLiteral(u"Alpha\U0001F600"), ""}},
        {"SELECT CUST_ID * 10 AS NAME, CITY, CUST_ID FROM CUSTOMER", {"10", "Athens"}},
        {"SELECT CUST_ID + 0.5 AS NAME, CAST(CITY AS BLOB) AS CITY, CUST_ID FROM CUSTOMER",
         {"2", "Athens"}},  // a number column shows no decimals
        {"SELECT date('2024-03-05') AS NAME, CITY, CUST_ID FROM CUSTOMER", {"2024-03-05", "Athens"}},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.select);
        EXPECT_EQ(
            firstRowShown(*list, *query, QString::fromLatin1(reading.select) + QStringLiteral(" ORDER BY CUST_ID")),
            reading.firstRow);
    }
}

}  // namespace
}  // namespace zentra::test
