// The demo's lists edited, filtered and shown as a tree the way a user works with them, in
// process and offscreen: the customer browse lets the user retype a city in its cell
// (written to the database at Enter, left alone at Esc), its filter dialog filters the
// customers by cities, and the menu's "Product categories" opens a tree of categories
// that collapses and expands; "Customers in memory" filters and sorts the customers it holds.
// Pictures of each are kept in the test output folder.

#include "app/start_application.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_filter_dialog.h"
#include "controls/list_grid.h"
#include "core/context/gui_mode.h"
#include "core/context/session_pool.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "storage/tables/flat_table.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zentra {
namespace {

QStringList shownColumn(TDList& list, int col)
{
    QStringList texts;
    for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
        texts << list.Grid()->Cells(col, row);
    return texts;
}

void press(TEdit1& field, quint16 key)
{
    field.Editor()->KeyDown(key, 0);
}

TEST(DemoListEditing, AUserEditsFiltersAndFoldsTheDemosLists)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Lists-Pw")));
    const QString database = demo.root.filePath("demo/DEMO.sqlite");

    SetGuiMode(true);
    const std::shared_ptr<void> restoreGui(nullptr, [](void*) { SetGuiMode(false); });
    TDAppl appl;
    TSessionPool sessions(appl);
    const AgentServicesPtr agents = RegisterAllServices(appl, sessions);
    auto messages = std::make_shared<test::MessageKeeper>();
    appl.User = messages;

    bool ran = false;
    appl.Services.RunMessageLoop = [&] {
        ran = true;
        QCoreApplication::processEvents();
        appl.Services.RunScript("call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")",
                                *appl.MainContext, nullptr);
        TDForm* browse = appl.Services.FindFormByResName("CUSTOMER_B.FM");
        TDList* list = browse ? FirstDataList(*browse) : nullptr;
        if (!list || !list->Grid()) {
            ADD_FAILURE() << "the customer browse shows no list";
            return 0;
        }
        TListGrid& grid = *list->Grid();
        // The form's start made the city and the phone editable.
        EXPECT_EQ(list->Editing.Fields, (QStringList{"CITY", "PHONE"}));
        const int second = list->TopDataRow() + 1;  // C002

        // F2 on the code does nothing; on the city it opens the field over the cell.
        grid.SetCol(1);
        grid.SetRow(second);
        grid.DefaultKeyDown(VK_F1 + 1, 0);
        EXPECT_FALSE(list->CellEditing());
        grid.SetCol(3);
        grid.DefaultKeyDown(VK_F1 + 1, 0);
        TEdit1* field = list->InPlaceField();
        if (!list->CellEditing() || !field) {
            ADD_FAILURE() << "the city's cell did not open for editing";
            return 0;
        }
        EXPECT_EQ(field->EditorText(), "Θεσσαλονίκη");
        field->SetEditorText("Καβάλα");
        EXPECT_TRUE(browse->RenderImage().save(test::outputFolder() + "/demo_list_editing.png"));
        press(*field, VK_ESCAPE);
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CITY FROM CUSTOMER WHERE CODE = 'C002'"), "Θεσσαλονίκη");
        grid.DefaultKeyDown(VK_F1 + 1, 0);
        field->SetEditorText("Καβάλα");
        press(*field, VK_RETURN);
        EXPECT_FALSE(list->CellEditing());
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CITY FROM CUSTOMER WHERE CODE = 'C002'"), "Καβάλα");
        EXPECT_EQ(grid.Cells(3, second), "Καβάλα");
        EXPECT_TRUE(browse->RenderImage().save(test::outputFolder() + "/demo_list_edited.png"));

        // F3 on the city opens the filter dialog; the user takes two cities.
        QStringList offered;
        ui::SetModalHandler([&](TCustomForm* form) {
            auto* dialog = dynamic_cast<TListFilterDialog*>(form);
            if (!dialog)
                return mrCancel;
            offered = dialog->List()->Items()->List();
            dialog->List()->SetSelected(int(offered.indexOf("Cork")), true);
            dialog->List()->SetSelected(int(offered.indexOf("Dublin")), true);
            EXPECT_TRUE(dialog->RenderImage().save(test::outputFolder() + "/demo_list_filter_dialog.png"));
            dialog->Accept();
            return mrOk;
        });
        grid.DefaultKeyDown(VK_F1 + 2, 0);
        ui::SetModalHandler({});
        EXPECT_TRUE(offered.contains("Cork"));
        EXPECT_EQ(list->SearchField(2)->Text(), "=\"Cork\" OR =\"Dublin\"");
        const QStringList cities = shownColumn(*list, 3);
        EXPECT_EQ(cities.size(), list->RowsPerPage());
        for (const QString& city : cities)
            EXPECT_TRUE(city == "Cork" || city == "Dublin") << city.toStdString();
        EXPECT_TRUE(browse->RenderImage().save(test::outputFolder() + "/demo_list_filtered.png"));
        // F4 with the filter field emptied shows every customer again.
        list->SearchField(2)->SetText("");
        grid.DefaultKeyDown(VK_F1 + 3, 0);
        EXPECT_EQ(list->Rows()->recordCount(), 10005);

        // The category tree, in code order with its levels.
        appl.Services.RunScript(
            "call OpenFormTop(\"ptBrowse\",\"CATEGORY_T.FM;CP=Product categories\",\"WORK.CATEGORY\")",
            *appl.MainContext, nullptr);
        TDForm* categories = appl.Services.FindFormByResName("CATEGORY_T.FM");
        TDList* tree = categories ? FirstDataList(*categories) : nullptr;
        if (!tree || !tree->Grid() || !tree->IsTree()) {
            ADD_FAILURE() << "the categories show no tree";
            return 0;
        }
        EXPECT_EQ(shownColumn(*tree, 1), (QStringList{"Ποτά", "Coffee", "Espresso", "Τσάι", "Food", "Bakery",
                                                      "Γαλακτοκομικά", "Office", "Paper", "Printer paper"}));
        EXPECT_EQ(tree->RowLevel(tree->TopDataRow() + 2), 2);
        EXPECT_TRUE(categories->RenderImage().save(test::outputFolder() + "/demo_list_tree.png"));
        // "-" on "Ποτά" folds its branch, "+" opens it again.
        tree->Grid()->SetRow(tree->TopDataRow());
        tree->Grid()->DefaultKeyDown(0x6D, 0);
        EXPECT_EQ(shownColumn(*tree, 1),
                  (QStringList{"Ποτά", "Food", "Bakery", "Γαλακτοκομικά", "Office", "Paper", "Printer paper"}));
        EXPECT_TRUE(categories->RenderImage().save(test::outputFolder() + "/demo_list_tree_folded.png"));
        // A new child of "Food" takes the next code of level 1.
        tree->SelectRow(tree->TopDataRow() + 1);
        appl.Services.RunScript("call TreeNewChild(TopForm())", *appl.MainContext, categories);
        EXPECT_EQ(test::DemoDatabaseValue(database, "SELECT CODE FROM CATEGORY WHERE NAME = '<new child>'"),
                  "00002-00006");
        tree->Grid()->SetRow(tree->TopDataRow());
        tree->Grid()->DefaultKeyDown(0x6B, 0);
        EXPECT_EQ(tree->Rows()->recordCount(), 11);

        // "Customers in memory" holds every customer: F4 filters and a title click sorts the
        // held rows, the database not asked again.
        appl.Services.RunScript(
            "call OpenFormTop(\"ptBrowse\",\"CUSTOMER_L.FM;CP=Customers in memory\",\"QRY.CUSTLOCAL\")",
            *appl.MainContext, nullptr);
        TDForm* local = appl.Services.FindFormByResName("CUSTOMER_L.FM");
        TDList* held = local ? FirstDataList(*local) : nullptr;
        if (!held || !held->Grid() || !dynamic_cast<TZFlatTable*>(held->Rows())) {
            ADD_FAILURE() << "the customers in memory show no list over held rows";
            return 0;
        }
        EXPECT_EQ(held->Rows()->recordCount(), 10005);
        held->SearchField(2)->SetText("Cork");
        held->Grid()->DefaultKeyDown(VK_F1 + 3, 0);
        const int corks = held->Rows()->recordCount();
        EXPECT_GT(corks, 0);
        EXPECT_LT(corks, 10005);
        for (const QString& city : shownColumn(*held, 3))
            EXPECT_EQ(city, "Cork");
        held->SortByColumn(1);  // by name
        const QStringList names = shownColumn(*held, 2);
        EXPECT_FALSE(names.isEmpty());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        })) << names.join(", ").toStdString();
        EXPECT_EQ(held->Rows()->recordCount(), corks);
        EXPECT_TRUE(local->RenderImage().save(test::outputFolder() + "/demo_list_local.png"));
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join('\n').toStdString();
        return 0;
    };
    EXPECT_EQ(appl.Start({"DEMO"}), 0);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zentra
