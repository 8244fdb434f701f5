// The data-frame wizard on a form of customers: the child tables and the fields offered
// from the schema, the dialog's captions filled from the chosen fields, and the frame of
// orders added to the customer's panel with its captions, its fields in columns and rows,
// its navigator and the link to the parent's key; the form file written and read again
// keeps the frame. The tabbed frame of the same record and the grid of a query the form's
// code made, each through its dialog by keys and mouse.

#include "controls/dlist.h"
#include "controls/element_label.h"
#include "controls/element_nav.h"
#include "devtools/data_frame_wizard.h"
#include "devtools/query_frame_wizard.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/form_file.h"
#include "platform/ui/com_controls.h"
#include "storage/query/zquery.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/screen_text.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zentra::test {
namespace {

// Adds to FormFixture what these tests share: finding the customer's panel in a built form,
// working a modal dialog from outside, and taking a form through its file and back.
class DataFrameWizardTest : public FormFixture {
protected:
    TDPanel* customerPanel(TDForm& form)
    {
        // The view of the form's first data group, or null when there is no group or its view is
        // of another type; the tests assert on the result before they use it.
        return form.GroupCount() > 0 ? dynamic_cast<TDPanel*>(form.DataGroups()[0]->View()) : nullptr;
    }
    // Once the modal dialog of type D shows, `drive` works it as the developer does.
    template <class D>
    void whenShown(std::function<void(D&)> drive)
    {
        // A modal dialog holds its caller in an event loop of its own, so the steps have to be
        // queued before the call that opens it. The timer ticks inside that loop every 10 ms until
        // a visible top-level widget of type D turns up. Each call serves one dialog.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, drive] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<D*>(widget); dialog && dialog->isVisible()) {
                    // Stopped before `drive` runs, since its key and mouse events may let the loop
                    // turn and a further tick would drive the dialog again. The timer is only
                    // marked for deletion because this lambda, which holds `drive`, is still
                    // running from its signal.
                    poll->stop();
                    poll->deleteLater();
                    drive(*dialog);
                    // `drive` may have closed the dialog, so the rest of the widget list is not
                    // looked at any more.
                    return;
                }
        });
        poll->start(10);
    }
    void save(TDForm& form, const QString& name) { SaveFormResource(form, dir.filePath(name), false); }
    std::unique_ptr<TDForm> reload(const QString& name)
    {
        // A fresh form on the same runtime: what the tests find in it can only have come from the
        // file.
        std::unique_ptr<TDForm> read(new TDForm(nullptr, runtime.get()));
        FormFileLocation location;
        location.ResourceName = name;
        location.Folder = dir.path();
        LoadFormResource(*read, location);
        return read;
    }
};

TEST_F(DataFrameWizardTest, ChildTablesAndTheirFieldsAreOfferedFromTheSchema)
{
    // A choice is written as child table, dot, foreign key. ORDERS points to CUSTOMER by CUST_ID,
    // CUSTOMER points to COUNTRY by COUNTRY_ID, and no table points to ORDERS, which therefore has
    // no choices.
    EXPECT_EQ(ChildTableChoices(*schema, "CUSTOMER"), QStringList{"ORDERS.CUST_ID"});
    EXPECT_EQ(ChildTableChoices(*schema, "COUNTRY"), QStringList{"CUSTOMER.COUNTRY_ID"});
    EXPECT_TRUE(ChildTableChoices(*schema, "ORDERS").isEmpty());
    QStringList texts;
    for (const FrameFieldChoice& c : FrameFieldChoices(*schema, "ORDERS"))
        texts << c.text;
    // The order's own fields, then the customer's through the order's foreign key, named by
    // the key's description (the fixture describes each field as "<name> caption").
    EXPECT_EQ(texts.mid(0, 3), (QStringList{"ORDERS.ORDER_ID", "ORDERS.CUST_ID", "ORDERS.NOTE"}));
    EXPECT_TRUE(texts.contains("ORDERS.CUST_ID caption.NAME")) << texts.join(", ").toStdString();
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(FrameFieldChoices(*schema, "NO_SUCH_TABLE").empty());
}

TEST(DetailFrameLayout, ThreeRowsOfTwoFieldsStandInTwoColumns)
{
    // Columns first, then rows. Column c starts at x = 10 + 100 * c and row r at y = 40 + 20 * r,
    // under a caption at y = 10; the last field, column 1 and row 2, is therefore at (110, 80).
    const FrameLayout layout = DetailFrameLayout(2, 3);
    ASSERT_EQ(layout.captions.size(), 2u);
    EXPECT_EQ(layout.captions[0], QRect(10, 10, 100, 18));
    EXPECT_EQ(layout.captions[1], QRect(110, 10, 100, 18));
    ASSERT_EQ(layout.fields.size(), 2u);
    EXPECT_EQ(layout.fields[0], (std::vector<QRect>{{10, 40, 100, 18}, {10, 60, 100, 18}, {10, 80, 100, 18}}));
    EXPECT_EQ(layout.fields[1], (std::vector<QRect>{{110, 40, 100, 18}, {110, 60, 100, 18}, {110, 80, 100, 18}}));
    // A number of rows that is none is one row.
    EXPECT_EQ(DetailFrameLayout(1, 0).fields[0].size(), 1u);
}

TEST_F(DataFrameWizardTest, TheDialogFillsEmptyCaptionsAndEndsTheColumnsAtTheFirstGap)
{
    // Shown without a modal loop, so the test works the widgets directly and asks chosen() without
    // pressing a button.
    DataGroupWizard wizard(*schema, "CUSTOMER");
    wizard.show();
    // The child table comes first: the part after the dot becomes the foreign key.
    wizard.childBox->setCurrentText("ORDERS.CUST_ID");
    EXPECT_EQ(wizard.foreignKeyLabel->text(), "CUST_ID");
    const auto choose = [&](int column, const QString& text) { test::screen::Choose(wizard.fieldBoxes[column], text); };
    // Typed before the column's field is chosen, so that the choice finds a caption already there
    // and has to leave it alone.
    QTest::keyClicks(wizard.captionEdits[1], "Customer");
    choose(0, "ORDERS.NOTE");
    choose(1, "ORDERS.CUST_ID caption.NAME");
    choose(3, "ORDERS.ORDER_ID");  // after a gap: not a column
    EXPECT_EQ(wizard.captionEdits[0]->text(), "ORDERS.NOTE");
    EXPECT_EQ(wizard.captionEdits[1]->text(), "Customer");
    // keyClicks types into whatever the edit holds, so the starting text is cleared or the 3 would
    // be joined to it.
    wizard.rowsEdit->clear();
    QTest::keyClicks(wizard.rowsEdit, "3");
    const DetailFrame frame = wizard.chosen();
    EXPECT_EQ(frame.childTable, "ORDERS");
    EXPECT_EQ(frame.foreignKey, "CUST_ID");
    EXPECT_EQ(frame.rows, 3);
    // Columns 0, 1 and 3 were chosen and 2 was left empty, so two fields remain and not three.
    ASSERT_EQ(frame.fields.size(), 2u);
    // The customer's name is not a field of ORDERS: `table` says where it lives and `via` which
    // key of the order leads there.
    EXPECT_EQ(frame.fields[1].via, "CUST_ID");
    EXPECT_EQ(frame.fields[1].table, "CUSTOMER");
    EXPECT_EQ(frame.captions, (QStringList{"ORDERS.NOTE", "Customer"}));
}

TEST_F(DataFrameWizardTest, TheFrameOfOrdersJoinsTheCustomersPanelAndIsSavedWithTheForm)
{
    std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
    TDPanel* panel = customerPanel(*form);
    ASSERT_NE(panel, nullptr);
    DetailFrame frame;
    frame.childTable = "ORDERS";
    frame.foreignKey = "CUST_ID";
    frame.rows = 3;
    // The fields are taken in the order they are offered, the order's own NOTE before the
    // customer's NAME, and the captions below rely on that order.
    for (const FrameFieldChoice& c : FrameFieldChoices(*schema, "ORDERS"))
        if (c.text == "ORDERS.NOTE" || c.text == "ORDERS.CUST_ID caption.NAME")
            frame.fields.push_back(c);
    frame.captions = QStringList{"Note", "Customer"};
    TDPanel* added = AddDetailFrame(*form, *panel, *schema, frame);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Parent(), panel);
    EXPECT_EQ(QRect(added->Left(), added->Top(), added->Width(), added->Height()), QRect(0, 0, 300, 200));
    TDataPanel* group = added->Group;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Table, "ORDERS");
    EXPECT_EQ(group->Task, TTask::ptBrowseEdit);
    // The parent's key stands on the left and the child's foreign key on the right.
    EXPECT_EQ(group->LinkExpression, "CUSTOMER.CUSTOMER.CUST_ID=CUST_ID");
    // The frame's group goes under the customer's group; it is not a further group of the form.
    ASSERT_EQ(form->DataGroups()[0]->Children().size(), 1u);

    QStringList captions;
    QList<QRect> fields;
    int navigators = 0;
    for (int i = 0; i < added->ControlCount(); ++i) {
        TControl* c = added->Controls(i);
        if (auto* label = dynamic_cast<TLabel1*>(c))
            captions << label->CaptionText;
        else if (auto* field = dynamic_cast<TEdit1*>(c))
            fields << QRect(field->Left(), field->Top() + field->Source().LineNumber * 1000, field->Width(),
                            field->Height());
        else if (dynamic_cast<TNav*>(c))
            ++navigators;
    }
    EXPECT_EQ(captions, (QStringList{"Note", "Customer"}));
    EXPECT_EQ(navigators, 1);
    // Two columns of three rows, each field on its own record line.
    EXPECT_EQ(fields, (QList<QRect>{{10, 40, 100, 18},
                                    {10, 1060, 100, 18},
                                    {10, 2080, 100, 18},
                                    {110, 40, 100, 18},
                                    {110, 1060, 100, 18},
                                    {110, 2080, 100, 18}}));

    const QString path = dir.filePath("CUSTOMER_FRAME.FM");
    SaveFormResource(*form, path, false);
    std::unique_ptr<TDForm> read(new TDForm(nullptr, runtime.get()));
    FormFileLocation location;
    location.ResourceName = "CUSTOMER_FRAME.FM";
    location.Folder = dir.path();
    LoadFormResource(*read, location);
    // The counts are asserted before the lists are indexed, so a frame lost in the file fails here
    // and does not read past the end.
    ASSERT_EQ(read->GroupCount(), 1);
    ASSERT_EQ(read->DataGroups()[0]->Children().size(), 1u);
    const TDataPanel* readChild = read->DataGroups()[0]->Children()[0];
    EXPECT_EQ(readChild->Table, "ORDERS");
    EXPECT_EQ(readChild->LinkExpression, "CUSTOMER.CUSTOMER.CUST_ID=CUST_ID");
}

}  // namespace
}  // namespace zentra::test

namespace zentra::test {
namespace {

TEST_F(DataFrameWizardTest, ATabbedFrameShowsTheFirstRecordOnAPageOfItsOwn)
{
    std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
    TDPanel* panel = customerPanel(*form);
    ASSERT_NE(panel, nullptr);
    TControl* field = panel->ControlCount() > 0 ? panel->Controls(0) : nullptr;
    QString third;
    // Starts as true, so the check below also fails if the dialog never showed.
    bool childShown = true;
    whenShown<DataGroupWizard>([&](DataGroupWizard& wizard) {
        for (QLabel* label : wizard.findChildren<QLabel*>())
            if (label->text().startsWith("At this time"))
                third = label->text();
        // Asks whether the box is hidden within the dialog, whatever the state of the dialog
        // itself on the screen.
        childShown = wizard.childBox->isVisibleTo(&wizard);
        QTest::mouseClick(wizard.findChild<QPushButton*>("create"), Qt::LeftButton);
    });
    // Any element that is not a data panel asks for a tabbed frame.
    auto* added = dynamic_cast<TDPanel*>(RunDataFrameWizard(2, *form, field, schema.get()));
    EXPECT_EQ(third, "At this time you have selected to create a new tabbed Frame");
    EXPECT_FALSE(childShown);
    ASSERT_NE(added, nullptr);
    // Unlike the frame of a child table, this one is a second group of the form itself, on the
    // same table as the first.
    ASSERT_EQ(form->GroupCount(), 2);
    TDataPanel* group = form->DataGroups()[1];
    EXPECT_EQ(added->Group, group);
    EXPECT_EQ(group->GroupIndex(), 1);
    EXPECT_EQ(group->Table, "CUSTOMER");
    EXPECT_EQ(added->Caption(), panel->Caption() + "2");
    EXPECT_TRUE(added->PanelDesigning);
    // A form built this way has no pager at first, as the next test shows. Adding the frame makes
    // one and moves the existing panel to page 0, with the new panel on page 1, which becomes the
    // active one.
    TPageControl* pager = form->TabPager();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->PageCount(), 2);
    EXPECT_EQ(pager->ActivePageIndex(), 1);
    EXPECT_EQ(added->Parent(), pager->Pages(1));
    EXPECT_EQ(panel->Parent(), pager->Pages(0));

    save(*form, "CUSTOMER_TABS.FM");
    std::unique_ptr<TDForm> read = reload("CUSTOMER_TABS.FM");
    ASSERT_EQ(read->GroupCount(), 2);
    EXPECT_EQ(read->DataGroups()[1]->Table, "CUSTOMER");
}

TEST_F(DataFrameWizardTest, CancelledOrRefusedFramesAddNothing)
{
    std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
    TDPanel* panel = customerPanel(*form);
    ASSERT_NE(panel, nullptr);
    // The grid of a query needs a data panel: the form itself only beeps, no dialog.
    EXPECT_EQ(RunDataFrameWizard(16, *form, form.get(), schema.get()), nullptr);
    // Queued only now because the call above must open no dialog; one that did would wait with
    // nothing to close it.
    whenShown<DataGroupWizard>([](DataGroupWizard& wizard) { QTest::keyClick(&wizard, Qt::Key_Escape); });
    EXPECT_EQ(RunDataFrameWizard(2, *form, form.get(), schema.get()), nullptr);
    // "Create Data Group" before any "Run Query" has no query to show.
    whenShown<QueryFrameWizard>(
        [](QueryFrameWizard& wizard) { QTest::mouseClick(wizard.findChild<QPushButton*>("create"), Qt::LeftButton); });
    // The dialog was accepted with its own button here and not cancelled, yet without a query the
    // result is still null.
    EXPECT_EQ(RunDataFrameWizard(16, *form, panel, schema.get()), nullptr);
    // Checked after the three attempts together: one group, no child and no pager, as the form was
    // built.
    EXPECT_EQ(form->GroupCount(), 1);
    EXPECT_TRUE(form->DataGroups()[0]->Children().empty());
    EXPECT_EQ(form->TabPager(), nullptr);
}

TEST_F(DataFrameWizardTest, AGridFrameListsTheRowsOfTheFormsQuery)
{
    exec("INSERT INTO ORDERS (ORDER_ID, CUST_ID, NOTE) VALUES (1, 1, 'first'), (2, 1, 'second')");
    // The query the form's code made with a named "start_sql" block.
    TZQuery orders(ctx);
    orders.SQL = QStringList{"SELECT ORDER_ID, NOTE, CUST_ID FROM ORDERS ORDER BY ORDER_ID"};
    orders.Activate(true);
    // The wizard takes its fields from this dataset, so there is no point in going on if it did
    // not open.
    ASSERT_TRUE(orders.IsOpen()) << orders.LastError.toStdString();
    std::unique_ptr<TDForm> form(BuildForm(*runtime, customerForm(TTask::ptEdit, {})));
    form->SetSession(ctx);  // the session the form under design was opened in
    TDPanel* panel = customerPanel(*form);
    ASSERT_NE(panel, nullptr);
    // The runtime is asked for a form's query by name. The hook knows one form and one name and
    // answers null for the rest, which is what NO_QUERY runs into. The dataset stays owned by the
    // test.
    runtime->FormQueries = [&](TDForm& f, const QString& name) -> db::Dataset* {
        return &f == form.get() && name == "ORDERS_OF" ? &orders : nullptr;
    };
    // A scope guard: the deleter of a shared_ptr runs even for a null pointer, so the hook is
    // cleared also when an ASSERT leaves the test early. It is declared after `form` and `orders`,
    // which the hook refers to, and so runs before they are destroyed.
    const std::shared_ptr<void> forget(nullptr, [this](void*) { runtime->FormQueries = nullptr; });

    QStringList offered;
    whenShown<QueryFrameWizard>([&](QueryFrameWizard& wizard) {
        // A name the form does not know fills nothing.
        QTest::keyClicks(wizard.queryEdit, "NO_QUERY");
        QTest::mouseClick(wizard.runButton, Qt::LeftButton);
        EXPECT_EQ(wizard.fieldBoxes[0]->count(), 0);
        wizard.queryEdit->clear();
        QTest::keyClicks(wizard.queryEdit, "ORDERS_OF");
        QTest::mouseClick(wizard.runButton, Qt::LeftButton);
        for (int i = 0; i < wizard.fieldBoxes[0]->count(); ++i)
            offered << wizard.fieldBoxes[0]->itemText(i);
        QTest::keyClicks(wizard.captionEdits[1], "Order note");
        // Column 2 is skipped on purpose, so CUST_ID in column 3 falls behind the gap and must not
        // become a column of the grid.
        for (const auto& [column, text] : {std::pair<int, QString>{0, "ORDER_ID"}, {1, "NOTE"}, {3, "CUST_ID"}}) {
            test::screen::Choose(wizard.fieldBoxes[column], text);
        }
        EXPECT_EQ(wizard.captionEdits[0]->text(), "ORDER_ID");
        QTest::mouseClick(wizard.findChild<QPushButton*>("create"), Qt::LeftButton);
    });
    auto* added = dynamic_cast<TDPanel*>(RunDataFrameWizard(16, *form, panel, schema.get()));
    // A blank entry, then the fields in the order of the SELECT, where NOTE comes before CUST_ID,
    // and not in the order of the table.
    EXPECT_EQ(offered, (QStringList{"", "ORDER_ID", "NOTE", "CUST_ID"}));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Parent(), panel);
    EXPECT_EQ(QRect(added->Left(), added->Top(), added->Width(), added->Height()), QRect(0, 0, 300, 200));
    TDataPanel* group = added->Group;
    ASSERT_NE(group, nullptr);
    // For a query the group's Table holds the query's name, and SourceKind tells it from a real
    // table.
    EXPECT_EQ(group->Table, "ORDERS_OF");
    EXPECT_EQ(group->SourceKind, TGroupSource::Query);
    EXPECT_EQ(group->DisplayType, 1);
    // The grid only browses, where the frame of a child table got ptBrowseEdit.
    EXPECT_EQ(group->Task, TTask::ptBrowse);
    ASSERT_EQ(form->DataGroups()[0]->Children().size(), 1u);
    TDList* list = nullptr;
    for (int i = 0; i < added->ControlCount() && !list; ++i)
        list = dynamic_cast<TDList*>(added->Controls(i));
    ASSERT_NE(list, nullptr);
    // The columns end at the gap after the second; the caption typed before stays.
    QStringList columns;
    // Field, caption and width are joined into one text per column, so a single comparison covers
    // the three and the number of columns.
    for (const TListColumn& c : list->Desc.Columns)
        columns << c.DataField + "/" + c.Caption + "/" + QString::number(c.Width);
    EXPECT_EQ(columns, (QStringList{"ORDER_ID/ORDER_ID/100", "NOTE/Order note/100"}));
    EXPECT_EQ(list->Desc.SearchFields, 0);
    EXPECT_EQ(list->Desc.GroupBox, 0);
    // The list works on the very dataset the hook returned. `orders` is declared before `form`, so
    // the form and its list are destroyed first.
    EXPECT_EQ(list->Rows(), &orders);
    EXPECT_EQ(list->FilledRows(), 2);

    save(*form, "CUSTOMER_GRID.FM");
    std::unique_ptr<TDForm> read = reload("CUSTOMER_GRID.FM");
    ASSERT_EQ(read->DataGroups()[0]->Children().size(), 1u);
    const TDataPanel* readChild = read->DataGroups()[0]->Children()[0];
    EXPECT_EQ(readChild->Table, "ORDERS_OF");
    // The name alone would not say that ORDERS_OF is a query, so the kind has to come back from
    // the file as well.
    EXPECT_EQ(readChild->SourceKind, TGroupSource::Query);
    EXPECT_EQ(readChild->DisplayType, 1);
}

}  // namespace
}  // namespace zentra::test
