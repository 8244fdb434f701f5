// The mouse on a list's grid, as the user's input arrives: clicks move the current record
// and fire the list's events in their order, title clicks sort (Shift adds a column) and
// keep the current record, the chart collects the clicked columns, and the locators find
// records on any page.

#include "controls/dlist_events.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "storage/query/zquery.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace zentra::test {
namespace {

class ListMouse : public ListFixture {
protected:
    // Each event notes its name and its three arguments.
    static QStringList eventCode()
    {
        QStringList code{"lib"};
        for (const char* name : {"Lst_Click", "List1_Click", "Lst_DblClick", "List1_DblClick"})
            code << QStringLiteral("proc %1(column, row, text)").arg(name)
                 << QStringLiteral("  call Note(\"%1\")").arg(name) << "  call Note(column)"
                 << "  call Note(row)"
                 << "  call Note(text)"
                 << "end";
        return code;
    }
    // The list's form shown in its window, where the mouse reaches its grid.
    TDList* openShownBrowse(const std::vector<ListColumnSpec>& columns = {{"NAME", {}}, {"CITY", {}}},
                            const QStringList& code = {})
    {
        showForms();
        TDList* list = openBrowse(columns, code);
        if (list && !showFormWindow(form))
            return nullptr;
        return list;
    }
    static QPoint centreOf(TListGrid& grid, int col, int row)
    {
        const TRect r = grid.CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // A click as the user makes it, through the window: whatever shows at the cell takes it.
    static void click(TListGrid& grid, int col, int row, Qt::KeyboardModifiers modifiers = {})
    {
        screen::Click(widgetOf(&grid), centreOf(grid, col, row), modifiers);
    }
    static QString currentName(TDList& list) { return list.Rows()->fieldByName("NAME").asString(); }
};

TEST_F(ListMouse, ClicksAndDoubleClicksFireTheListEventsInOrder)
{
    addCustomers(30);
    TDList* list = openShownBrowse({{"NAME", {}}, {"CITY", {}}}, eventCode());
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    QWidget* shown = widgetOf(&grid);
    const int top = list->TopDataRow();

    // The 5th data row when the cursor stands on the 2nd: the rows move 3 records on.
    ASSERT_NO_FATAL_FAILURE(click(grid, 1, top));
    ASSERT_EQ(QApplication::focusWidget(), shown) << "the click gave the list the focus";
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Down));
    ASSERT_EQ(list->Rows()->recNo(), 2);
    events.clear();  // what opening and the first click noted
    ASSERT_NO_FATAL_FAILURE(click(grid, 2, top + 4));
    EXPECT_EQ(list->Rows()->recNo(), 5);
    EXPECT_EQ(list->CursorRow(), top + 4);
    EXPECT_EQ(grid.Col(), 2);
    // A double click: its first press clicks, its second fires the double-click events.
    ASSERT_NO_FATAL_FAILURE(screen::DoubleClick(shown, centreOf(grid, 1, top + 4)));
    const QString at = QString::number(top + 4);
    EXPECT_EQ(events.join(u'|'),
              QStringList({"Lst_Click|2|" + at + "|City 5", "List1_Click|2|" + at + "|City 5",
                           "Lst_Click|1|" + at + "|Customer 05", "List1_Click|1|" + at + "|Customer 05",
                           "Lst_DblClick|1|" + at + "|Customer 05", "List1_DblClick|1|" + at + "|Customer 05"})
                  .join(u'|'));
    EXPECT_EQ(list->Rows()->recNo(), 5);

    // Titles sort and fire nothing, clicked or double-clicked; neither do clicks outside
    // the cells.
    events.clear();
    ASSERT_NO_FATAL_FAILURE(click(grid, 1, 0));
    EXPECT_EQ(list->Desc.Columns[0].SortState, 1);
    // A double click is one press and the double click: the press sorts the other way, as a
    // click does, the double click sorts no more.
    ASSERT_NO_FATAL_FAILURE(screen::DoubleClick(shown, centreOf(grid, 1, 0)));
    EXPECT_EQ(list->Desc.Columns[0].SortState, 2);
    ASSERT_NO_FATAL_FAILURE(screen::Click(shown, QPoint(shown->width() - 2, shown->height() - 2)));
    EXPECT_EQ(events, QStringList{});
    EXPECT_EQ(list->Desc.Columns[0].SortState, 2);
}

TEST_F(ListMouse, CtrlClickTogglesTheMarkAndTheHintShowsTheCell)
{
    TDList* list = openShownBrowse();
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    const int top = list->TopDataRow();
    ASSERT_NO_FATAL_FAILURE(click(grid, 1, top + 1, Qt::ControlModifier));
    EXPECT_EQ(list->Group()->MarkCount(), 1);
    ASSERT_NO_FATAL_FAILURE(click(grid, 1, top + 1, Qt::ControlModifier));
    EXPECT_EQ(list->Group()->MarkCount(), 0);

    ASSERT_NO_FATAL_FAILURE(screen::MoveTo(widgetOf(&grid), centreOf(grid, 2, top + 1)));
    EXPECT_EQ(grid.Hint(), "Nicosia");
    // A right click makes the cell current and hands the typing to its search field; its
    // release opens the browse's menu, which Escape puts away.
    QStringList offered;
    QTimer menuWatch;
    QDeadlineTimer menuDeadline(5000);
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && !menuDeadline.hasExpired())
            return;
        menuWatch.stop();
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            offered << action->text();
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
    });
    menuWatch.start(20);
    ASSERT_NO_FATAL_FAILURE(screen::RightClick(widgetOf(&grid), centreOf(grid, 2, top + 2)));
    menuWatch.stop();
    EXPECT_FALSE(offered.isEmpty()) << "the right click opened no menu";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(list->Rows()->recNo(), 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(list->SearchField(1)));
}

TEST_F(ListMouse, TitleClicksSortByOneColumnOrWithShiftByMore)
{
    addCustomers(50);
    TDList* list = openShownBrowse();
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    auto* query = dynamic_cast<TZQuery*>(list->Rows());
    ASSERT_NE(query, nullptr);

    // The user stands on a record of a later page before sorting.
    list->SearchField(0)->SetText("Customer 33");
    list->SearchField(0)->SetText("");
    list->Navigate(list_move::LineDown);
    ASSERT_EQ(currentName(*list), "Customer 34");
    const int rowBefore = list->CursorRow();

    struct Step {
        int col;
        Qt::KeyboardModifiers shift;
        int nameState, cityState;
        const char* orderBy;
    };
    const Step steps[] = {
        {2, {}, 0, 1, "[CITY]"},
        {2, {}, 0, 2, "[CITY] DESC"},
        {1, Qt::ShiftModifier, 1, 2, "[CITY] DESC, [NAME]"},
        {1, Qt::ShiftModifier, 2, 2, "[CITY] DESC, [NAME] DESC"},  // flips in place
        {2, Qt::ShiftModifier, 2, 1, "[CITY], [NAME] DESC"},
        {1, {}, 1, 0, "[NAME]"},  // without Shift: one column again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.orderBy);
        ASSERT_NO_FATAL_FAILURE(click(grid, step.col, 0, step.shift));
        EXPECT_EQ(list->Desc.Columns[0].SortState, step.nameState);
        EXPECT_EQ(list->Desc.Columns[1].SortState, step.cityState);
        EXPECT_TRUE(query->SQL.join(u' ').contains(QLatin1String("ORDER BY ") + step.orderBy))
            << query->SQL.join(u' ').toStdString();
        // The current record stays current, on its row, whatever page it is on now.
        EXPECT_EQ(currentName(*list), "Customer 34");
        EXPECT_EQ(grid.Cells(1, list->CursorRow()), "Customer 34");
        EXPECT_EQ(list->RecordOfRow(list->CursorRow()), list->Rows()->recNo());
    }
    EXPECT_EQ(list->CursorRow(), rowBefore);
}

TEST_F(ListMouse, ALocalDataGroupAlwaysSortsAscending)
{
    addCustomers(12);
    TDList* list = openShownBrowse();
    ASSERT_NE(list, nullptr);
    list->Group()->LocalData = 1;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(click(*list->Grid(), 2, 0));
        EXPECT_EQ(list->Desc.Columns[1].SortState, 1);
        EXPECT_EQ(list->Grid()->Cells(2, list->TopDataRow()), "Athens");
    }
}

TEST_F(ListMouse, TheChartCollectsTheClickedColumnsOnce)
{
    addCustomers(40);
    TDList* list = openShownBrowse({{"NAME", {}}, {"CITY", {}}}, eventCode());
    ASSERT_NE(list, nullptr);
    TListGrid& grid = *list->Grid();
    const int top = list->TopDataRow();
    events.clear();  // what opening noted
    list->CreateChart(-1);
    EXPECT_TRUE(list->ChartColumns().collecting);
    const int recordBefore = list->Rows()->recNo();
    ASSERT_NO_FATAL_FAILURE(click(grid, 2, top + 3));  // CITY
    ASSERT_NO_FATAL_FAILURE(click(grid, 2, top + 1));  // CITY again: kept once
    ASSERT_NO_FATAL_FAILURE(click(grid, 1, top));      // NAME
    // While collecting, clicks neither move the record nor fire events.
    EXPECT_EQ(list->Rows()->recNo(), recordBefore);
    EXPECT_EQ(events, QStringList{});
    ASSERT_EQ(list->ChartColumns().Count(), 2);
    EXPECT_EQ(list->ChartColumns().fields, (QStringList{"CITY", "NAME"}));
    list->CreateChart(-1);
    EXPECT_FALSE(list->ChartColumns().collecting);

    // CITY gives the categories; NAME holds no numbers, so each bar counts the records.
    ASSERT_NE(list->LastChart(), nullptr);
    const ListChartData& data = list->LastChart()->Data();
    EXPECT_EQ(data.setNames, QStringList{"Records"});
    ASSERT_EQ(data.values.size(), 1u);
    double total = 0;
    for (double v : data.values[0])
        total += v;
    EXPECT_EQ(total, 40);
    // Customers 4..40 live in "City 0" .. "City 6"; the three named ones in their cities.
    EXPECT_EQ(data.categories.first(), "City 4");  // 4, 11, 18, 25, 32, 39: the most
    EXPECT_EQ(data.values[0].front(), 6);
    EXPECT_EQ(list->Rows()->recNo(), recordBefore);
    const QImage image = list->LastChart()->Render(QSize(800, 500));
    EXPECT_TRUE(image.save(outputFolder() + "/list_chart.png"));
}

TEST_F(ListMouse, NumberColumnsAreSummedPerCategory)
{
    addCustomers(20);
    exec("UPDATE CUSTOMER SET COUNTRY_ID = 2 WHERE CITY = 'City 1'");
    TDList* list = openBrowse({{"CITY", {}}, {"COUNTRY_ID", {}}});
    ASSERT_NE(list, nullptr);
    ListChartColumns columns;
    columns.Start();
    columns.Add(list->Rows()->fieldByName("CITY").index(), "CITY", "City");
    columns.Add(list->Rows()->fieldByName("COUNTRY_ID").index(), "COUNTRY_ID", "Country");
    const ListChartData data = CollectChartData(*list->Rows(), columns, 3);
    EXPECT_EQ(data.setNames, QStringList{"Country"});
    // City 1 (customers 8 and 15, country 2 each) leads; past three categories the rest
    // is one bar.
    ASSERT_EQ(data.categories.size(), 4);
    EXPECT_EQ(data.categories.front(), "City 1");
    EXPECT_EQ(data.values[0].front(), 4);
    EXPECT_EQ(data.categories.back(), "Other");
    double total = 0;
    for (double v : data.values[0])
        total += v;
    EXPECT_EQ(total, 17 + 2 + 4);  // the generated ones, two of them moved, the named three
}

}  // namespace
}  // namespace zentra::test
