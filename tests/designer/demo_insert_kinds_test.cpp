// The designer's insert menu, deletions and list columns in the running demo, driven by
// mouse and menu clicks as a developer would: each frame kind inserted into the customer
// panel can be pressed, dragged and saved; deleting the orders panel takes its whole detail
// group with it while the customer panel stays; a list column copied and another deleted
// on the customers' browse list. The saved files are opened again to see what they hold.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/element_component.h"
#include "controls/element_contract.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "core/menus/menu_item.h"
#include "designer/property_inspector.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/com_controls.h"
#include "shell/main_form.h"
#include "storage/schema/form_record_schema.h"
#include "storage/schema/metric_record_schema.h"
#include "tests/designer/demo_design_support.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_session.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::click;
using test::drag;
using test::findControl;
using test::widgetOf;
using test::widgetUnder;

TMenuItem* menuItem(TDAppl& appl, const char* menu, const char* caption)
{
    auto* main = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* top = main && main->Menu() ? main->Menu()->Items()->Find(menu) : nullptr;
    return top ? top->Find(caption) : nullptr;
}

// Opens a demo form and puts it into design mode through Developer > Form Designer.
TDForm* designForm(TDAppl& appl, const QString& open, const QString& resource)
{
    appl.Services.RunScript(open, *appl.MainContext, nullptr);
    TDForm* form = appl.Services.FindFormByResName(resource);
    if (!form || !widgetOf(form))
        return nullptr;
    test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
    QCoreApplication::processEvents();
    if (TMenuItem* designer = menuItem(appl, "Developer", "Form Designer"))
        designer->Click();
    QCoreApplication::processEvents();  // the designer's menus come after the click
    return form->Designing() ? form : nullptr;
}

// Ends the design (saving the form), closes it and opens it again.
TDForm* saveAndReopen(TDAppl& appl, TDForm* form, const QString& open, const QString& resource)
{
    appl.Services.RunScript("call design_end()", *appl.MainContext, nullptr);
    if (form->Designing())
        return nullptr;
    appl.Services.RunScript("call CloseForm(\"0\")", *appl.MainContext, form);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    appl.Services.RunScript(open, *appl.MainContext, nullptr);
    return appl.Services.FindFormByResName(resource);
}

TControl* elementOfKind(TControl* root, quint16 kind)
{
    return findControl<TControl>(root, [&](TControl& c) {
        const TDesignable* d = AsDesignable(&c);
        return d && d->RecordKind() == kind;
    });
}

struct InsertCase {
    const char* caption;
    quint16 kind;
};

// The frames of the Insert menu that go into the first selected control.
const InsertCase kInserted[] = {
    {"Note Frame", form_kind::Notes},
    {"Scheduler Frame", form_kind::Scheduler},
    {"Metric Chart Frame", form_kind::MetricChart},
    {"Dashboard", form_kind::MetricDashboard},
};

TEST(DemoDesignInsert, FramesInsertedIntoAPanelAreMovedAndSavedAndTheOrdersGroupIsDeletedWhole)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Insert-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const QString open = "call OpenFormTop(\"ptEdit\",\"CUSTOMER_E.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\","
                         "\"3=CUSTOMER\")";
    const auto scenario = [&](TDAppl& appl) {
        TDForm* form = designForm(appl, open, "CUSTOMER_E.FM");
        ASSERT_TRUE(form) << messages->shown.join('\n').toStdString();
        TDataPanel* customers = form->DataGroups().at(0);
        auto* panel = dynamic_cast<TDPanel*>(customers->View());
        ASSERT_TRUE(panel);
        ASSERT_EQ(customers->Children().size(), 1u);
        auto* orders = dynamic_cast<TDPanel*>(customers->Children()[0]->View());
        ASSERT_TRUE(orders);
        // Between the fields' columns, above the orders: the panel's own empty ground.
        const QPoint ground(450, orders->Top() - 10);

        int shift = 0;
        for (const InsertCase& c : kInserted) {
            SCOPED_TRACE(c.caption);
            click(widgetOf(panel), ground);
            TMenuItem* item = menuItem(appl, "Insert", c.caption);
            ASSERT_TRUE(item);
            item->Click();
            TControl* made = elementOfKind(panel, c.kind);
            ASSERT_TRUE(made) << "nothing inserted";
            EXPECT_EQ(made->Parent(), panel);
            EXPECT_EQ(QRect(made->Left(), made->Top(), made->Width(), made->Height()), QRect(0, 0, 100, 18));
            // Pressed where a pointer would hit it (its inner surface, for a frame that has
            // one) and dragged right and down: it is the inspector's element and moves.
            shift += 40;
            QWidget* surface = widgetUnder(widgetOf(made), {50, 9});
            drag(surface, surface->mapFrom(widgetOf(made), QPoint(50, 9)),
                 surface->mapFrom(widgetOf(made), QPoint(50 + shift, 9 + 300)));
            EXPECT_EQ(made->Left(), shift);
            EXPECT_EQ(made->Top(), 300);
            auto* inspector = widgetOf(form)->window()->findChild<design::PropertyInspector*>();
            ASSERT_TRUE(inspector);
            EXPECT_EQ(inspector->Inspected(), made);
        }

        // Insert > Components: a generic component of each class, 40 by 40 at the top left of
        // the panel selected first; a class that is none of the three is refused.
        for (const char* inner : {"TStringGrid", "TPanel", "TMemo"}) {
            SCOPED_TRACE(inner);
            click(widgetOf(panel), ground);
            TMenuItem* components = menuItem(appl, "Insert", "Components");
            ASSERT_TRUE(components);
            TMenuItem* item = components->Find(QString::fromLatin1(inner) == "TStringGrid" ? "TStringGrid1" : inner);
            ASSERT_TRUE(item);
            item->Click();
            auto* made = findControl<TZComponent>(panel, [&](TZComponent& c) { return c.InnerClass == inner; });
            ASSERT_TRUE(made) << messages->shown.join('\n').toStdString();
            EXPECT_EQ(made->Parent(), panel);
            EXPECT_EQ(QRect(made->Left(), made->Top(), made->Width(), made->Height()), QRect(0, 0, 40, 40));
            EXPECT_TRUE(made->Inner());
            auto* inspector = widgetOf(form)->window()->findChild<design::PropertyInspector*>();
            ASSERT_TRUE(inspector);
        }
        QString refusal;
        try {
            appl.Services.RunScript("call AddComponent(\"TButton\")", *appl.MainContext, nullptr);
        } catch (const std::exception& e) {
            refusal = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(refusal.contains("is not TStringGrid, TPanel or TMemo")) << refusal.toStdString();

        // The orders panel carries its detail group: deleting it takes the group, its
        // list and fields with it.
        click(widgetOf(orders), {orders->Width() - 10, 8});
        TMenuItem* remove = menuItem(appl, "Edit", "Delete element");
        ASSERT_TRUE(remove);
        remove->Click();
        EXPECT_TRUE(customers->Children().empty());
        EXPECT_FALSE(findControl<TEdit1>(form, [](TEdit1& f) { return f.Source().FieldName == "ORDER_NO"; }));
        // The customer panel carries the form's first group: it stays.
        click(widgetOf(panel), ground);
        menuItem(appl, "Edit", "Delete element")->Click();
        EXPECT_EQ(customers->View(), panel);
        EXPECT_TRUE(findControl<TEdit1>(form, [](TEdit1& f) { return f.Source().FieldName == "CITY"; }));

        TDForm* again = saveAndReopen(appl, form, open, "CUSTOMER_E.FM");
        ASSERT_TRUE(again) << messages->shown.join('\n').toStdString();
        shift = 0;
        for (const InsertCase& c : kInserted) {
            SCOPED_TRACE(c.caption);
            shift += 40;
            TControl* read = elementOfKind(again, c.kind);
            ASSERT_TRUE(read) << "not in the saved form";
            EXPECT_EQ(QRect(read->Left(), read->Top(), read->Width(), read->Height()), QRect(shift, 300, 100, 18));
        }
        for (const char* inner : {"TStringGrid", "TPanel", "TMemo"})
            EXPECT_TRUE(findControl<TZComponent>(again, [&](TZComponent& c) { return c.InnerClass == inner; }))
                << inner << " not in the saved form";
        EXPECT_EQ(elementOfKind(again, form_kind::MetricChart)->Name(), "_MCHART");
        EXPECT_EQ(elementOfKind(again, form_kind::MetricDashboard)->Name(), "_METRIC");
        ASSERT_FALSE(again->DataGroups().empty());
        EXPECT_TRUE(again->DataGroups()[0]->Children().empty());
        EXPECT_FALSE(findControl<TEdit1>(again, [](TEdit1& f) { return f.Source().FieldName == "ORDER_NO"; }));
        EXPECT_TRUE(findControl<TEdit1>(again, [](TEdit1& f) { return f.Source().FieldName == "CITY"; }));
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

TEST(DemoDesignInsert, AGroupOnAPageOfItsOwnIsDeletedWithItsPage)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Tabbed-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const QString open =
        "call OpenFormTop(\"ptEdit\",\"CUSTOMER_P.FM;CP=Customer\",\"WORK.CUSTOMER\",\"1\",\"1=CUSTOMER\")";
    const auto scenario = [&](TDAppl& appl) {
        appl.Services.RunScript(open, *appl.MainContext, nullptr);
        TDForm* form = appl.Services.FindFormByResName("CUSTOMER_P.FM");
        ASSERT_TRUE(form && widgetOf(form));
        test::SizeMainWindowAsOnAScreen(appl, 1920, 1080);
        QCoreApplication::processEvents();
        TPageControl* pager = form->TabPager();
        ASSERT_TRUE(pager);
        ASSERT_EQ(pager->PageCount(), 2);
        ASSERT_EQ(form->DataGroups().size(), 2u);
        // The user goes to the "Contact" page; on it the developer starts designing.
        const TRect tab = pager->TabRect(1);
        click(widgetOf(pager), {(tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2});
        ASSERT_EQ(pager->ActivePageIndex(), 1);
        menuItem(appl, "Developer", "Form Designer")->Click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form->Designing()) << messages->shown.join('\n').toStdString();
        TDataPanel* general = form->DataGroups()[0];
        auto* contact = dynamic_cast<TDPanel*>(form->DataGroups()[1]->View());
        ASSERT_TRUE(contact);

        // The contact panel's own ground pressed and deleted: its group, its page and its
        // fields go; the first group moves to nothing and keeps its page.
        click(widgetOf(contact), {contact->Width() - 20, contact->Height() - 20});
        menuItem(appl, "Edit", "Delete element")->Click();
        ASSERT_EQ(form->DataGroups().size(), 1u);
        EXPECT_EQ(form->DataGroups()[0], general);
        EXPECT_EQ(general->GroupIndex(), 0);
        EXPECT_EQ(pager->PageCount(), 1);
        EXPECT_EQ(pager->Pages(0)->Caption(), "General");
        EXPECT_FALSE(findControl<TEdit1>(form, [](TEdit1& f) { return f.Source().FieldName == "PHONE"; }));
        EXPECT_TRUE(findControl<TEdit1>(form, [](TEdit1& f) { return f.Source().FieldName == "CITY"; }));
        // The first group's own panel stays whatever is asked.
        click(widgetOf(general->View() ? dynamic_cast<TDPanel*>(general->View()) : nullptr), {700, 300});
        menuItem(appl, "Edit", "Delete element")->Click();
        EXPECT_EQ(form->DataGroups().size(), 1u);

        TDForm* again = saveAndReopen(appl, form, open, "CUSTOMER_P.FM");
        ASSERT_TRUE(again) << messages->shown.join('\n').toStdString();
        EXPECT_EQ(again->DataGroups().size(), 1u);
        EXPECT_FALSE(findControl<TEdit1>(again, [](TEdit1& f) { return f.Source().FieldName == "PHONE"; }));
        EXPECT_TRUE(findControl<TEdit1>(again, [](TEdit1& f) { return f.Source().FieldName == "CITY"; }));
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

// The list's columns as "field/caption" joined by "|", to compare and to read.
std::string columnFields(const TDList& list)
{
    QStringList out;
    for (const TListColumn& c : list.Desc.Columns)
        out << c.DataField + "/" + c.Caption;
    return out.join('|').toStdString();
}

TEST(DemoDesignInsert, ListColumnsAreCopiedAndDeletedAtTheColumnClicked)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Columns-Pw")));
    auto messages = std::make_shared<test::MessageKeeper>();
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    const QString open = "call OpenFormTop(\"ptBrowse\",\"CUSTOMER_B.FM;CP=Customers\",\"WORK.CUSTOMER\")";
    const auto scenario = [&](TDAppl& appl) {
        TDForm* form = designForm(appl, open, "CUSTOMER_B.FM");
        ASSERT_TRUE(form) << messages->shown.join('\n').toStdString();
        TDList* list = FirstDataList(*form);
        ASSERT_TRUE(list && list->Grid());
        const QStringList before = QString::fromStdString(columnFields(*list)).split('|');
        ASSERT_GE(before.size(), 3);
        // The list's column `col` is the grid's column after its fixed ones (the row marker).
        const auto pressColumn = [&](int col) {
            const int gridCol = col + list->Grid()->FixedCols();
            const TRect cell = list->Grid()->CellRect(gridCol, list->Grid()->FixedRows());
            ASSERT_FALSE(cell.IsEmpty());
            click(widgetOf(list->Grid()), {cell.Left + 3, cell.Top + 3});
            ASSERT_EQ(list->Grid()->Col(), gridCol);
        };
        const int gridColumns = list->Grid()->ColCount();

        // "Column" on the second column: a copy of it follows it.
        ASSERT_NO_FATAL_FAILURE(pressColumn(1));
        menuItem(appl, "Insert", "Column")->Click();
        QStringList expected = before;
        expected.insert(2, before[1]);
        EXPECT_EQ(columnFields(*list), expected.join('|').toStdString());
        EXPECT_EQ(list->Grid()->ColCount(), gridColumns + 1);

        // "Delete Column" on the first: the others move up one place.
        ASSERT_NO_FATAL_FAILURE(pressColumn(0));
        menuItem(appl, "Edit", "Delete Column")->Click();
        expected.removeFirst();
        EXPECT_EQ(columnFields(*list), expected.join('|').toStdString());

        TDForm* again = saveAndReopen(appl, form, open, "CUSTOMER_B.FM");
        ASSERT_TRUE(again) << messages->shown.join('\n').toStdString();
        TDList* read = FirstDataList(*again);
        ASSERT_TRUE(read);
        EXPECT_EQ(columnFields(*read), expected.join('|').toStdString());
    };
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        scenario(appl);
        return 0;
    });
}

}  // namespace
}  // namespace zentra
