// The demo's customer list under the user's mouse, in process and offscreen: a double
// click on a customer fires the form's "Lst_DblClick", whose script opens that customer's
// record; the "Chart of the list" entry, a click on the city column and the entry again
// draw the chart of customers per city; "List to Excel" writes all 10,005 customers to a
// workbook that the user's spreadsheet program is asked to open, and that reads back with
// the list's titles and rows; another list opened after it does not change which record
// its double click opens. Pictures of the chart and the record are kept.

#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "office/zip_package.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_run.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// The customer name a record form shows.
QString customerName(TDForm& record)
{
    for (TEdit1* field : record.GroupPanel(0)->Fields())
        if (field->Source().FieldName == "NAME" && field->Source().TableName == "CUSTOMER")
            return field->EditorText();
    return {};
}

QPoint cellCentre(TListGrid& grid, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// A click of the mouse on a cell of the list, through the window: the grid has to show.
void click(TListGrid& grid, int col, int row)
{
    test::screen::Click(test::widgetOf(&grid), cellCentre(grid, col, row));
}

// The item of the main window's menu with that caption, at any depth.
TMenuItem* menuItem(TMenuItem* parent, const QString& caption)
{
    for (int i = 0; parent && i < parent->Count(); ++i) {
        if (parent->Items(i)->Caption() == caption)
            return parent->Items(i);
        if (TMenuItem* found = menuItem(parent->Items(i), caption))
            return found;
    }
    return nullptr;
}

void doubleClick(TListGrid& grid, int col, int row)
{
    test::screen::DoubleClick(test::widgetOf(&grid), cellCentre(grid, col, row));
}

TEST(DemoListEvents, ADoubleClickOpensTheCustomerAndTheListChartsAndExports)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    QStringList opened;
    const auto prepare = [&](TDAppl& appl) {
        appl.Services.OpenWithShell = [&](const QString& path) { opened << path; };
    };
    ASSERT_NO_FATAL_FAILURE(
        test::RunDemoClient(QStringLiteral("Demo-List-Pw"), prepare, [&](TDAppl& appl, test::MessageKeeper& messages) {
            // The user's own menu ("Customers") holds the list and its chart and export.
            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            TMenuItem* menu = window && window->Menu() ? window->Menu()->Items() : nullptr;
            TMenuItem* open = menuItem(menu, "Customer list");
            TMenuItem* chartItem = menuItem(menu, "Chart of the list");
            TMenuItem* excelItem = menuItem(menu, "List to Excel");
            if (!open || !chartItem || !excelItem) {
                ADD_FAILURE() << "the main menu lacks the customer list's entries";
                return;
            }
            open->Click();
            TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
            TDList* list = browse ? FirstDataList(*browse) : nullptr;
            if (!list || !list->Grid()) {
                ADD_FAILURE() << "the browse shows no list";
                return;
            }
            TListGrid& grid = *list->Grid();
            const int top = list->TopDataRow();
            ASSERT_NE(test::showFormWindow(browse), nullptr);

            // A double click on the third customer opens its record.
            ASSERT_NO_FATAL_FAILURE(doubleClick(grid, 2, top + 2));
            EXPECT_EQ(list->Rows()->fieldByName("CODE").asString(), "C003");
            TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            if (!record || !record->GroupPanel(0)) {
                ADD_FAILURE() << "the double click opened no record: " << messages.shown.join('\n').toStdString();
                return;
            }
            EXPECT_EQ(customerName(*record), "Nordwind Handel GmbH");
            EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_list_dblclick_record.png"));
            appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, record);

            // The chart of customers per city: the entry, a click on the city column, the entry.
            chartItem->Click();
            ASSERT_NO_FATAL_FAILURE(test::clickTabOf(list->Grid()));
            ASSERT_NO_FATAL_FAILURE(click(grid, 3, top + 1));
            chartItem->Click();
            if (!list->LastChart()) {
                ADD_FAILURE() << "no chart";
                return;
            }
            const ListChartData& chart = list->LastChart()->Data();
            EXPECT_EQ(chart.categoryCaption, "City");
            EXPECT_EQ(chart.setNames, QStringList{"Records"});
            double total = 0;
            for (double v : chart.values.at(0))
                total += v;
            EXPECT_EQ(total, 10005);
            EXPECT_TRUE(list->LastChart()->Render(QSize(900, 520)).save(test::outputFolder() + "/demo_list_chart.png"));
            // The collected column also goes to a workbook with a chart sheet, opened with the
            // spreadsheet program: its caption, then every customer's city.
            if (opened.size() != 1) {
                ADD_FAILURE() << "the chart's workbook was not opened";
                return;
            }
            EXPECT_EQ(QFileInfo(opened[0]).fileName(), "Δεδομένα1.xlsx");
            const office::Workbook charted = office::ReadXlsx(opened[0]);
            const office::Cell* caption = charted.sheets.at(0).Find(1, 1);
            EXPECT_EQ(caption ? caption->text : QString(), "City");
            EXPECT_EQ(charted.sheets.at(0).LastRow(), 1 + 10005);
            EXPECT_TRUE(office::ZipPackage::ReadFile(opened[0]).Contains(QStringLiteral("xl/chartsheets/sheet1.xml")));

            // The list to a workbook, every customer, opened with the spreadsheet program.
            excelItem->Click();
            if (opened.size() != 2) {
                ADD_FAILURE() << "the workbook was not opened";
                return;
            }
            EXPECT_EQ(QFileInfo(opened[1]).fileName(), "CUSTOMER_B.xlsx");
            const office::Workbook book = office::ReadXlsx(opened[1]);
            const office::Sheet& sheet = book.sheets.at(0);
            const auto text = [&](int row, int col) {
                const office::Cell* cell = sheet.Find(row, col);
                return cell ? office::CellValueText(*cell) : QString();
            };
            EXPECT_EQ(text(1, 1), browse->Caption());
            EXPECT_EQ(text(3, 1), "Code");
            EXPECT_EQ(text(3, 3), "City");
            EXPECT_EQ(text(6, 1), "C003");
            EXPECT_EQ(text(6, 2), "Nordwind Handel GmbH");
            EXPECT_EQ(text(4 + 10004, 1), "C10005");
            EXPECT_EQ(sheet.LastRow(), 4 + 10004);
            EXPECT_EQ(sheet.columnWidths.at(2), 290 / 8);
        }));
}

// The customer list opened, then "Customers in memory" after it: a double click back on the
// customer list still opens the clicked customer, not a record of the list opened last.
TEST(DemoListEvents, ADoubleClickOpensTheClickedCustomerThoughAnotherListWasOpenedAfter)
{
    // The forms show their widgets, so the mouse and the keys reach them as a user's do.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    ASSERT_NO_FATAL_FAILURE(test::RunDemoClient(
        QStringLiteral("Demo-List-Two-Pw"), nullptr, [&](TDAppl& appl, test::MessageKeeper& messages) {
            auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
            TMenuItem* menu = window && window->Menu() ? window->Menu()->Items() : nullptr;
            TMenuItem* open = menuItem(menu, "Customer list");
            TMenuItem* held = menuItem(menu, "Customers in memory");
            if (!open || !held) {
                ADD_FAILURE() << "the main menu lacks the customer lists";
                return;
            }
            open->Click();
            TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
            TDList* list = browse ? FirstDataList(*browse) : nullptr;
            held->Click();
            TDForm* local = appl.Services.FindFormByResName("CUSTOMER_L.FM");
            if (!list || !list->Grid() || !local) {
                ADD_FAILURE() << "the two lists did not open: " << messages.shown.join('\n').toStdString();
                return;
            }
            // The user brings the customer list in front by its tab and double-clicks in it.
            ASSERT_NE(test::showFormWindow(browse), nullptr);
            ASSERT_NO_FATAL_FAILURE(test::clickTabOf(list->Grid()));
            ASSERT_NO_FATAL_FAILURE(doubleClick(*list->Grid(), 2, list->TopDataRow() + 2));
            TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
            if (!record || !record->GroupPanel(0)) {
                ADD_FAILURE() << "the double click opened no record: " << messages.shown.join('\n').toStdString();
                return;
            }
            EXPECT_EQ(customerName(*record), "Nordwind Handel GmbH");
        }));
}

}  // namespace
}  // namespace zentra
