// The demo's customer record as a user types into its lookup field, in process after the
// dialog-free login: the country's drop-down opens as the data list's grid under the
// field (the control the program's start-up registers), and Enter takes the row, as does a
// click of the mouse on it.

#include "app/start_application.h"
#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/gui_mode.h"
#include "core/context/posting.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_lookup_list.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/application.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/form_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zentra {
namespace {

TEdit1* countryField(TDForm& form)
{
    for (TEdit1* field : form.DataFields())
        if (field->Source().TableName == u"COUNTRY" && field->Source().FieldName == u"NAME")
            return field;
    return nullptr;
}

// The demo's customer 3 in its record form, shown (so the keys and clicks go in as a user's
// do), and `scenario` on its country field; the form is closed after it.
void onCustomersCountry(const std::function<void(TDForm&, TEdit1&)>& scenario)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Lists-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) { ui::SetInteractive(false); });
    test::RunInstalledDemoClient(nullptr, nullptr, [&](TDAppl& appl) {
        test::SizeMainWindowAsOnAScreen(appl);
        appl.Services.RunScript(
            "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"3=CUSTOMER\")",
            *appl.MainContext, nullptr);
        TDForm* record = appl.Services.FindFormByResName("CUSTOMER_E.FM");
        TEdit1* country = record ? countryField(*record) : nullptr;
        if (!country) {
            ADD_FAILURE() << "the record form or its country field did not open";
            return 0;
        }
        scenario(*record, *country);
        appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, record);
        return 0;
    });
}

TEST(DemoFieldLists, TheCountryDropDownIsAGridUnderTheField)
{
    onCustomersCountry([](TDForm& record, TEdit1& country) {
        EXPECT_EQ(country.EditorText(), "Deutschland");
        test::typeInto(record, country, QStringLiteral("Ir"));
        auto* list =
            record.FieldUi().OpenList ? dynamic_cast<TDList*>(record.FieldUi().OpenList->ListControl()) : nullptr;
        if (!list || !list->Grid()) {
            ADD_FAILURE() << "the drop-down is not the data list's grid";
            return;
        }
        EXPECT_EQ(list->Grid()->Cells(1, list->TopDataRow()), "Ireland");
        EXPECT_EQ(list->FilledRows(), 1);
        EXPECT_TRUE(record.RenderImage().save(test::outputFolder() + "/demo_customer_dropdown.png"));
        test::key(Qt::Key_Return);
        EXPECT_FALSE(record.FieldUi().ListOpen());
        EXPECT_EQ(country.EditorText(), "Ireland");
        EXPECT_EQ(country.Source().GetFieldText(), "3");
    });
}

// The list opened by the field's drop-down button and a row clicked with the mouse: the
// row is chosen (the field shows it, the record holds its key), the list closes and the
// field has the focus again.
TEST(DemoFieldLists, ARowClickedInTheDropDownIsChosen)
{
    onCustomersCountry([](TDForm& record, TEdit1& country) {
        test::clickInto(country);
        QWidget* dropDown = test::widgetOf(record.FieldUi().DropDownButton.get());
        if (!dropDown || !dropDown->isVisible()) {
            ADD_FAILURE() << "the field shows no drop-down button";
            return;
        }
        test::screen::Click(dropDown);
        auto* list =
            record.FieldUi().OpenList ? dynamic_cast<TDList*>(record.FieldUi().OpenList->ListControl()) : nullptr;
        if (!list || !list->Grid()) {
            ADD_FAILURE() << "the drop-down button opened no list";
            return;
        }
        int row = -1;
        for (int r = list->TopDataRow(); r < list->Grid()->RowCount() && row < 0; ++r)
            if (list->Grid()->Cells(1, r) == u"Ireland")
                row = r;
        if (row < 0) {
            ADD_FAILURE() << "no row of Ireland in the list";
            return;
        }
        const TRect cell = list->Grid()->CellRect(1, row);
        test::screen::Click(test::widgetOf(list->Grid()),
                            QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
        EXPECT_FALSE(record.FieldUi().ListOpen());
        EXPECT_EQ(country.EditorText(), "Ireland");
        EXPECT_EQ(country.Source().GetFieldText(), "3");
        QWidget* focused = QApplication::focusWidget();
        QWidget* editor = test::editorOf(&country);
        EXPECT_TRUE(focused && editor && (focused == editor || editor->isAncestorOf(focused)))
            << "the focus went to " << (focused ? focused->metaObject()->className() : "nothing");
    });
}

}  // namespace
}  // namespace zentra
