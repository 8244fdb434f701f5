// The demo's customer forms the way a user works with them, in process and offscreen:
// logged in (dialog-free), the "Customers" item of the main window's new menu opens the
// browse, a list paging through more than 10,000 customers; the user scrolls, searches and
// sorts it, opens one customer, changes the city,
// saves, and sees the change in the browse and in the SQLite database. Pictures of the
// browse (sorted, and with the cell its script frames) and the record form are kept in the
// test output folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/config/translations.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "core/users/user_interaction.h"
#include "forms/command_button.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/sql_dataset.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "shell/main_form.h"
#include "shell/main_form_menu_item.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace zentra {
namespace {

// The texts a panel's fields show, by record line and field name ("CITY" …).
std::map<int, std::map<QString, QString>> shownLines(TDPanel& panel)
{
    std::map<int, std::map<QString, QString>> lines;
    for (TEdit1* field : panel.Fields()) {
        const TDSource& source = field->Source();
        const QString name =
            source.TableName == panel.Group->Table ? source.FieldName : source.TableName + u'.' + source.FieldName;
        lines[source.LineNumber][name] = field->EditorText();
    }
    return lines;
}

TEdit1* fieldNamed(TDPanel& panel, const QString& name)
{
    for (TEdit1* field : panel.Fields())
        if (field->Source().FieldName == name && field->Source().TableName == panel.Group->Table)
            return field;
    return nullptr;
}

TEST(DemoForms, AUserBrowsesOpensEditsAndSavesACustomer)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Forms-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");

    auto messages = std::make_shared<test::MessageKeeper>();
    // The user's session runs where the message loop would.
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
        if (!window) {
            ADD_FAILURE() << "no main window";
            return 0;
        }
        // The main window's new menu holds the demo's "Customers" action.
        TCommandMenuItem* customers = nullptr;
        for (int i = 0; i < window->ComponentCount(); ++i)
            if (auto* item = dynamic_cast<TCommandMenuItem*>(window->Components(i));
                item && item->Caption() == u"Customers")
                customers = item;
        if (!customers) {
            ADD_FAILURE() << "no \"Customers\" item in the main window";
            return 0;
        }
        customers->Click();
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        if (!browse || !browse->GroupPanel(0)) {
            ADD_FAILURE() << "the browse did not open";
            return 0;
        }
        EXPECT_TRUE(browse->Visible());
        EXPECT_EQ(browse->Mode(), TTask::ptBrowse);
        // The caption names the form's mode in words, and every question a form asks the
        // user has its text in the demo's translations (not its message key).
        EXPECT_EQ(browse->Caption(), "Customers : Records");
        if (TZThread* session = browse->Session(); session && session->Translations && session->Translations->Get())
            for (const char* code :
                 {"QUESTION_TO_CLOSE_FORM", "QUESTION_TO_SAVE_DATA", "QUESTION_TO_PROCEED_DELETION",
                  "FORM_HAS_UPDATED_DATABASE", "USE_LIST_TO_UPDATE_FIELD", "ERROR_IN_DATA_LOADING", "WRONG_DATA_GIVEN",
                  "frm_modify", "frm_new_record", "frm_delete", "frm_record_editing"})
                EXPECT_FALSE(session->Translations->Get()->Translate(code, {"x"}).startsWith(code)) << code;
        else
            ADD_FAILURE() << "the browse's session has no translations";
        TDList* list = FirstDataList(*browse);
        if (!list || !list->Grid()) {
            ADD_FAILURE() << "the browse shows no list";
            return 0;
        }
        TListGrid& grid = *list->Grid();
        const auto topCode = [&] { return grid.Cells(1, list->TopDataRow()); };
        EXPECT_EQ(grid.Cells(0, 0), "");
        EXPECT_EQ(grid.Cells(1, 0), "Code");
        EXPECT_EQ(topCode(), "C001");
        EXPECT_EQ(grid.Cells(2, 3), "Nordwind Handel GmbH");
        EXPECT_EQ(grid.Cells(4, 3), "+49 40 5550303");
        EXPECT_EQ(grid.Cells(3, 5), "Dublin");
        QCoreApplication::processEvents();               // the counter counts once the event loop runs
        EXPECT_EQ(list->Counter()->Caption(), "10005");  // five described customers and the generated ones
        const int page = list->RowsPerPage();
        EXPECT_GT(page, 5);

        // The form's "Form_DrawCell" frames Dublin in red; alternate rows are tinted.
        const QImage browseShot = browse->RenderImage();
        EXPECT_TRUE(browseShot.save(test::outputFolder() + "/demo_customers_browse.png"));
        const QImage gridShot = grid.RenderImage();
        const TRect dublin = grid.CellRect(3, 5);
        EXPECT_EQ(gridShot.pixelColor(dublin.Left + 2, (dublin.Top + dublin.Bottom) / 2), QColor(255, 0, 0));
        const TRect plain = grid.CellRect(3, 4);
        EXPECT_NE(gridShot.pixelColor(plain.Left + 2, (plain.Top + plain.Bottom) / 2), QColor(255, 0, 0));
        EXPECT_EQ(grid.DrawCellLookups(), 1);

        // Line, page, end, home and the thumb move the page; the list holds one page only.
        for (int i = 0; i < page; ++i)
            grid.DefaultKeyDown(VK_DOWN, 0);
        EXPECT_EQ(topCode(), "C002");
        grid.DefaultKeyDown(VK_NEXT, 0);
        EXPECT_EQ(grid.Cells(1, list->CursorRow()), QStringLiteral("C%1").arg(page + 1 + page - 1, 5, 10, QChar('0')));
        grid.DefaultKeyDown(VK_END, 0);
        EXPECT_EQ(grid.Cells(1, list->LastRow()), "C10005");
        EXPECT_EQ(list->Rows()->recNo(), 10005);
        grid.DefaultKeyDown(VK_HOME, 0);
        EXPECT_EQ(topCode(), "C001");
        list->VertBar()->SetPosition(5000);
        EXPECT_EQ(topCode(), "C05000");

        // Typing in the search field above the code finds the customer.
        list->SearchField(0)->SetText("c0077");
        EXPECT_EQ(topCode(), "C00770");
        EXPECT_EQ(list->Rows()->fieldByName("CODE").asString(), "C00770");
        list->SearchField(0)->SetText("");

        // The user stands on customer 3 before opening it.
        grid.DefaultKeyDown(VK_HOME, 0);
        grid.DefaultKeyDown(VK_DOWN, 0);
        grid.DefaultKeyDown(VK_DOWN, 0);
        EXPECT_EQ(list->CursorRow(), list->TopDataRow() + 2);

        // Customer 3 opened from the browse, as a button's command would.
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            *appl.MainContext, browse);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        if (!record || !record->GroupPanel(0)) {
            ADD_FAILURE() << "the record form did not open";
            return 0;
        }
        EXPECT_EQ(record->Caller(), browse);
        TDPanel& fields = *record->GroupPanel(0);
        auto values = shownLines(fields);
        EXPECT_EQ(values[-1]["NAME"], "Nordwind Handel GmbH");
        EXPECT_EQ(values[-1]["CITY"], "Hamburg");
        EXPECT_EQ(values[-1]["COUNTRY.NAME"], "Deutschland");
        TDataPanel* ordersGroup =
            record->DataGroups()[0]->Children().empty() ? nullptr : record->DataGroups()[0]->Children()[0];
        auto* orders = ordersGroup ? dynamic_cast<TDPanel*>(ordersGroup->View()) : nullptr;
        if (orders) {
            auto orderLines = shownLines(*orders);
            EXPECT_EQ(orderLines[0]["ORDER_NO"], "ORD-0002");
            EXPECT_EQ(orderLines[1]["ORDER_NO"], "");
            EXPECT_FALSE(orderLines[0]["ODATE"].isEmpty());
            // The order's date has a date editor, blank on a line without an order.
            TEdit1* date = nullptr;
            for (TEdit1* field : orders->Fields())
                if (field->Source().FieldName == "ODATE" && field->Source().LineNumber == 1)
                    date = field;
            if (date) {
                EXPECT_EQ(date->Typ, TEdType::etDate);
                EXPECT_EQ(date->EditorText(), "");
            } else {
                ADD_FAILURE() << "no ODATE field on the second order line";
            }
        } else {
            ADD_FAILURE() << "the record form has no detail zone of orders";
        }

        // The user types a new city and saves the form.
        TEdit1* city = fieldNamed(fields, "CITY");
        if (!city) {
            ADD_FAILURE() << "no CITY field";
            return 0;
        }
        record->FocusControl(city->Editor());
        city->SetEditorText("Bremen");
        record->FocusControl(fieldNamed(fields, "PHONE")->Editor());  // the user moves on
        EXPECT_TRUE(record->IsModified());
        // Scripts read the top form's fields by table: the main table's and a related one's.
        appl.Services.RunScript("call SetThrVal(\"city\", CUSTOMER!CITY)\ncall SetThrVal(\"country\", COUNTRY!NAME)",
                                *appl.MainContext, record);
        EXPECT_EQ(GetThrVal(appl.MainContext, "city"), "Bremen");
        EXPECT_EQ(GetThrVal(appl.MainContext, "country"), "Deutschland");
        const QImage recordShot = record->RenderImage();
        EXPECT_TRUE(recordShot.save(test::outputFolder() + "/demo_customer_record.png"));
        // The form's "Save" button saves the record and closes the form.
        auto* save = dynamic_cast<TCommandBtn*>(record->FindComponent(QStringLiteral("SaveButton")));
        if (!save) {
            ADD_FAILURE() << "the customer form has no Save button";
            return 0;
        }
        save->Click();
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('\n').toStdString();
        EXPECT_EQ(appl.Services.FindFormByResName("CUSTOMER_E.FM"), nullptr) << "the record form stayed open";
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CITY FROM CUSTOMER WHERE CODE = 'C003'"), "Bremen");
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CITY FROM CUSTOMER WHERE CODE = 'C001'"),
                  "Αθήνα");  // the other rows stay as they were
        // The browse shows the saved city, on the row the user stood on.
        EXPECT_EQ(grid.Cells(3, list->TopDataRow() + 2), "Bremen");
        EXPECT_EQ(list->CursorRow(), list->TopDataRow() + 2);
        // A title click sorts: ascending, then descending. The user's record stays
        // current; Home shows the first in the new order.
        list->SortByColumn(1);
        EXPECT_EQ(grid.Cells(1, list->CursorRow()), "C003");
        grid.DefaultKeyDown(VK_HOME, 0);
        EXPECT_EQ(grid.Cells(2, list->TopDataRow()).left(5), "Atlan");
        list->SortByColumn(0);
        list->SortByColumn(0);
        grid.DefaultKeyDown(VK_HOME, 0);
        EXPECT_EQ(topCode(), "C10005");
        EXPECT_TRUE(grid.RenderImage().save(test::outputFolder() + "/demo_customers_browse_sorted.png"));
        list->SortByColumn(0);
        grid.DefaultKeyDown(VK_HOME, 0);
        EXPECT_EQ(topCode(), "C00006");  // codes compare as texts

        EXPECT_TRUE(browse->RenderImage().save(test::outputFolder() + "/demo_customers_browse_saved.png"));
        return 0;
    });
}

}  // namespace
}  // namespace zentra
