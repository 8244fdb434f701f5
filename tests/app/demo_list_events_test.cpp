// The demo's customer list under the user's mouse, in process and offscreen: a double
// click on a customer fires the form's "Lst_DblClick", whose script opens that customer's
// record; the "Chart of the list" entry, a click on the city column and the entry again
// draw the chart of customers per city; "List to Excel" writes all 10,005 customers to a
// workbook that the user's spreadsheet program is asked to open, and that reads back with
// the list's titles and rows. Pictures of the chart and the record are kept.

#include "app/start_application.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/appl.h"
#include "core/gui_mode.h"
#include "core/posting.h"
#include "core/session_pool.h"
#include "core/user_interaction.h"
#include "core/zthread.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace zentra {
namespace {

constexpr int kWaitMs = 60000;

class MessageKeeper : public UserInteraction {
public:
    QStringList shown;
    void ShowMessage(const QString& code, const QString& text) override { shown << code + u':' + text; }
};

void mouse(TListGrid& grid, TAppMessageKind kind, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    TAppMessage m;
    m.Kind = kind;
    m.Target = &grid;
    m.X = (r.Left + r.Right) / 2;
    m.Y = (r.Top + r.Bottom) / 2;
    DeliverInput(m);
}

void doubleClick(TListGrid& grid, int col, int row)
{
    for (TAppMessageKind kind : {TAppMessageKind::MouseDown, TAppMessageKind::MouseUp, TAppMessageKind::MouseDblClick,
                                 TAppMessageKind::MouseUp})
        mouse(grid, kind, col, row);
}

TEST(DemoListEvents, ADoubleClickOpensTheCustomerAndTheListChartsAndExports)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-List-Pw"), kWaitMs));

    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    auto messages = std::make_shared<MessageKeeper>();
    appl.User = messages;
    QStringList opened;
    appl.Services.OpenWithShell = [&](const QString& path) { opened << path; };

    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();
        appl.Services.RunScript("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")",
                                *appl.MainContext, nullptr);
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        TDList* list = browse ? FirstDataList(*browse) : nullptr;
        if (!list || !list->Grid()) {
            ADD_FAILURE() << "the browse shows no list";
            return 0;
        }
        TListGrid& grid = *list->Grid();
        const int top = list->TopDataRow();

        // A double click on the third customer opens its record.
        doubleClick(grid, 2, top + 2);
        EXPECT_EQ(list->Rows()->fieldByName("CODE").asString(), "C003");
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!record || !record->GroupPanel(0)) {
            ADD_FAILURE() << "the double click opened no record: " << messages->shown.join('\n').toStdString();
            return 0;
        }
        QString name;
        for (TEdit1* field : record->GroupPanel(0)->Fields())
            if (field->Source().FieldName == "NAME" && field->Source().TableName == "CUSTOMER")
                name = field->EditorText();
        EXPECT_EQ(name, "Nordwind Handel GmbH");
        EXPECT_TRUE(record->RenderImage().save(test::outputFolder() + "/demo_list_dblclick_record.png"));
        appl.Services.RunScript("call CloseForm(\"1\")", *appl.MainContext, record);

        // The chart of customers per city: the entry, a click on the city column, the entry.
        appl.Services.RunScript("call CreateChart()", *appl.MainContext, browse);
        mouse(grid, TAppMessageKind::MouseDown, 3, top + 1);
        mouse(grid, TAppMessageKind::MouseUp, 3, top + 1);
        appl.Services.RunScript("call CreateChart()", *appl.MainContext, browse);
        if (!list->LastChart()) {
            ADD_FAILURE() << "no chart";
            return 0;
        }
        const ListChartData& chart = list->LastChart()->Data();
        EXPECT_EQ(chart.categoryCaption, "City");
        EXPECT_EQ(chart.setNames, QStringList{"Records"});
        double total = 0;
        for (double v : chart.values.at(0))
            total += v;
        EXPECT_EQ(total, 10005);
        EXPECT_TRUE(list->LastChart()->Render(QSize(900, 520)).save(test::outputFolder() + "/demo_list_chart.png"));

        // The list to a workbook, every customer, opened with the spreadsheet program.
        appl.Services.RunScript("call CreateSheet()", *appl.MainContext, browse);
        if (opened.size() != 1) {
            ADD_FAILURE() << "the workbook was not opened";
            return 0;
        }
        EXPECT_EQ(QFileInfo(opened[0]).fileName(), "CUSTOMER_B.xlsx");
        const office::Workbook book = office::ReadXlsx(opened[0]);
        const office::Sheet& sheet = book.sheets.at(0);
        const auto text = [&](int row, int col) {
            const office::Cell* cell = sheet.Find(row, col);
            return cell ? office::CellValueText(*cell) : QString();
        };
        EXPECT_EQ(text(1, 1), "Customers");
        EXPECT_EQ(text(3, 1), "Code");
        EXPECT_EQ(text(3, 3), "City");
        EXPECT_EQ(text(6, 1), "C003");
        EXPECT_EQ(text(6, 2), "Nordwind Handel GmbH");
        EXPECT_EQ(text(4 + 10004, 1), "C10005");
        EXPECT_EQ(sheet.LastRow(), 4 + 10004);
        EXPECT_EQ(sheet.columnWidths.at(2), 290 / 8);
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
    if (appl.MainContext)
        appl.TerminateSession(*appl.MainContext);
    posting::Close();
}

}  // namespace
}  // namespace zentra
