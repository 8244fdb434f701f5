// What a list does beyond paging a query: a "Local Data" group's rows filtered and sorted
// in memory (whatever the typed text holds, it is compared, never made into an
// expression), the lines of a record form edited in their list as the form file lays them
// out, the form's script offering a column's filter items (and an ordinary field's
// multi-select items), and the browse's right-click menu.

#include "builtins/forms/form_command_families.h"
#include "builtins/forms/form_field_values.h"
#include "controls/list_drag_drop.h"
#include "controls/list_filter_dialog.h"
#include "controls/list_local_filter.h"
#include "forms/data_list_port.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_interaction.h"
#include "forms/field_multi_select.h"
#include "forms/form_file.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/menus.h"
#include "platform/ui/std_controls.h"
#include "storage/tables/flat_table.h"
#include "tests/controls/list_fixture.h"
#include "tests/support/form_keys.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace zentra::test {
namespace {

class ListLocal : public ListFixture {
protected:
    // A browse over the saved query CUSTQ whose rows the group copies into memory.
    TDList* openLocalBrowse()
    {
        QFile query(dir.filePath(QStringLiteral("CUSTQ.qr")));
        EXPECT_TRUE(query.open(QIODevice::WriteOnly));
        query.write("SELECT CUST_ID, NAME, CITY FROM CUSTOMER ORDER BY CUST_ID\n");
        query.close();
        FormSpec spec;
        spec.Title = QStringLiteral("Local customers");
        spec.Width = 600;
        spec.Height = 500;
        FormGroupSpec group;
        group.Table = QStringLiteral("CUSTQ");
        group.Mode = TTask::ptBrowse;
        group.DisplayType = 1;
        group.Width = 560;
        group.Height = 460;
        spec.Groups.push_back(group);
        {
            const std::unique_ptr<TDForm> built(BuildForm(*runtime, spec));
            built->DataGroups()[0]->LocalData = 1;
            auto* panel = dynamic_cast<TDPanel*>(built->DataGroups()[0]->View());
            auto* list = static_cast<TDList*>(runtime->Lists(*built->DataGroups()[0], *panel));
            list->Desc.FixedRowCount = 11;
            for (const char* field : {"NAME", "CITY", "CUST_ID"}) {
                TListColumn column;
                column.DataField = QLatin1String(field);
                column.Caption = column.DataField;
                column.Width = 120;
                list->Desc.Columns.push_back(column);
            }
            SaveFormResource(*built, dir.filePath(QStringLiteral("CUSTL.FM")), false);
        }
        form = open({QStringLiteral("ptBrowse"), QStringLiteral("CUSTL.FM"), QStringLiteral("QRY.CUSTQ")});
        return form ? FirstDataList(*form) : nullptr;
    }
    // Customer 1's record form, whose orders (two of them; a third is another
    // customer's) are edited as lines of a list: a child group of display type 1.
    TDList* openCustomerWithLines()
    {
        exec("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'first')");
        exec("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'second')");
        exec("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (2, 'someone else''s')");
        FormSpec spec = customerForm(TTask::ptEdit, {});
        FormGroupSpec orders;
        orders.Table = QStringLiteral("ORDERS");
        orders.Key = QStringLiteral("ORDER_ID");
        orders.Mode = TTask::ptBrowseEdit;
        orders.Link = QStringLiteral("CUSTOMER.CUSTOMER.CUST_ID=CUST_ID");
        orders.Top = 110;
        orders.Width = 500;
        orders.Height = 300;
        orders.DisplayType = 1;
        spec.Groups.front().Children.push_back(orders);
        writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
        form = open({QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_E.FM"), QStringLiteral("WORK.CUSTOMER"),
                     QStringLiteral("1"), QStringLiteral("1=CUST_ID")});
        if (!form || form->DataGroups()[0]->Children().size() != 1)
            return nullptr;
        auto* panel = dynamic_cast<TDPanel*>(form->DataGroups()[0]->Children()[0]->View());
        return panel ? dynamic_cast<TDList*>(FindGroupList(*panel)) : nullptr;
    }
    static QStringList shownNames(TDList& list)
    {
        QStringList names;
        for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
            names << list.Grid()->Cells(1, row);
        return names;
    }
};

TEST_F(ListLocal, ALocalDataListFiltersTheRowsItHoldsWithoutReadingThemAgain)
{
    addCustomers(12);
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('O''Neil', 'Cork [IE]', 2)");
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('100% pure_x', 'Cork', 2)");
    TDList* list = openLocalBrowse();
    ASSERT_NE(list, nullptr);
    auto* rows = dynamic_cast<TZFlatTable*>(list->Rows());
    ASSERT_NE(rows, nullptr) << "the group holds its rows in memory";
    // Rows added to the database after the group read its rows do not appear: the filter
    // works on what the group holds.
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('Late', 'Athens', 1)");
    const struct {
        QString name, city, id;
        QStringList shown;
    } cases[] = {
        {"Customer 1*", {}, {}, {"Customer 10", "Customer 11", "Customer 12"}},
        {"=\"O'Neil\"", {}, {}, {"O'Neil"}},
        {"O'N", {}, {}, {"O'Neil"}},
        {{}, "Cork [IE]", {}, {"O'Neil"}},  // brackets are plain characters
        {"100%", {}, {}, {"100% pure_x"}},  // "%" typed is a wildcard, as in the query filter
        {"pure_", {}, {}, {"100% pure_x"}},
        {"x\" OR 1=1 --", {}, {}, {}},  // nothing is spliced: no row has that text
        {"Alpha OR Gamma", {}, {}, {"Alpha", "Gamma"}},
        {{}, "=Athens", {}, {"Alpha"}},
        {{}, {}, ">=4 AND <6", {"Customer 04", "Customer 05"}},
        {{}, {}, "<2 OR >13", {"Alpha", "100% pure_x"}},
        {QString(5000, u'x'), {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString() + " | " + c.city.toStdString() + " | " + c.id.toStdString());
        list->SearchField(0)->SetText(c.name);
        list->SearchField(1)->SetText(c.city);
        list->SearchField(2)->SetText(c.id);
        ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
        EXPECT_TRUE(rows->rowFiltered());
        EXPECT_EQ(shownNames(*list), c.shown);
        EXPECT_EQ(rows->recordCount(), c.shown.size());
    }
    // Cleared, every row the group read shows again, and none it did not read.
    for (int c = 0; c < 3; ++c)
        list->SearchField(c)->SetText({});
    ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
    EXPECT_FALSE(rows->rowFiltered());
    EXPECT_EQ(rows->recordCount(), 3 + 9 + 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), "15");
}

// The user types a condition above a column and presses F4 right there: the key in the
// filter field applies the typed filters as it does in the list.
TEST_F(ListLocal, F4InAFilterFieldAppliesTheTypedFilters)
{
    addCustomers(12);
    showForms();
    TDList* list = openLocalBrowse();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(showFormWindow(form));
    TEdit* field = list->SearchField(0);
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(screen::Click(widgetOf(field)));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Customer 1*")));
    ASSERT_NO_FATAL_FAILURE(key(Qt::Key_F4));
    EXPECT_EQ(shownNames(*list), (QStringList{"Customer 10", "Customer 11", "Customer 12"}));
    EXPECT_EQ(field->Text(), "Customer 1*");
}

TEST_F(ListLocal, ALocalDataListSortsInMemoryKeepingTheCurrentRecordAndTheFilter)
{
    addCustomers(12);
    TDList* list = openLocalBrowse();
    ASSERT_NE(list, nullptr);
    list->SearchField(1)->SetText(QStringLiteral("City*"));
    ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
    const int filtered = list->Rows()->recordCount();
    ASSERT_EQ(filtered, 9);
    list->SelectRow(list->TopDataRow() + 2);  // Customer 06 (City 6)
    const QString current = list->Rows()->findField("NAME")->asString();
    ASSERT_EQ(current, "Customer 06");
    list->SortByColumn(1);  // CITY, ascending
    EXPECT_EQ(list->Desc.Columns[1].SortState, 1);
    EXPECT_EQ(list->Rows()->recordCount(), filtered);
    QStringList cities;
    for (int row = list->TopDataRow(); row < list->TopDataRow() + list->FilledRows(); ++row)
        cities << list->Grid()->Cells(2, row);
    EXPECT_EQ(cities.size(), 3) << "the page keeps the current record on its screen row";
    EXPECT_TRUE(std::is_sorted(cities.begin(), cities.end())) << cities.join(", ").toStdString();
    EXPECT_EQ(cities.last(), "City 6");
    EXPECT_EQ(list->Rows()->findField("NAME")->asString(), current);
    EXPECT_EQ(list->Grid()->Cells(1, list->CursorRow()), current);
    // A second click on a "Local Data" list sorts ascending again.
    list->SortByColumn(1);
    EXPECT_EQ(list->Desc.Columns[1].SortState, 1);
}

// The lines of a record (a child group of display type 1 in the form file) are edited in
// their list: a typed cell goes to the group's rows, which the form saves with its record,
// and the form's recomputing stores a computed column of the current line.
TEST_F(ListLocal, TheLinesOfARecordFormAreEditedInTheirListFromTheFormFile)
{
    TDList* list = openCustomerWithLines();
    ASSERT_NE(list, nullptr) << "the child group shows its rows as a grid";
    TDataPanel* lines = list->Group();
    EXPECT_EQ(lines->DisplayType, 1);
    ASSERT_EQ(list->FilledRows(), 2);
    int note = 0;
    for (int c = 0; c < list->ColCount(); ++c)
        if (list->Desc.Columns[size_t(c)].DataField == u"NOTE")
            note = c + 1;
    ASSERT_GT(note, 0);
    const int top = list->TopDataRow();
    EXPECT_EQ(list->Grid()->Cells(note, top), "first");

    ASSERT_TRUE(list->BeginCellEdit(note, top));
    TEdit1* field = list->InPlaceField();
    ASSERT_NE(field, nullptr);
    field->SetEditorText(QStringLiteral("first, changed"));
    quint16 enter = VK_RETURN;
    field->Editor()->KeyDown(enter, 0);
    EXPECT_FALSE(list->CellEditing());
    EXPECT_EQ(list->Grid()->Cells(note, top), "first, changed");
    EXPECT_TRUE(form->IsModified());
    db::Dataset* rows = list->Rows();
    ASSERT_EQ(rows, lines->OfflineRows());
    rows->setRecNo(list->RecordOfRow(top));
    EXPECT_EQ(rows->findField("NOTE")->asString(), "first, changed");
    EXPECT_EQ(value("SELECT NOTE FROM ORDERS WHERE ORDER_ID = 1"), "first") << "written when the form saves";

    // A computed column: recomputing the form's fields stores it on the current line only.
    list->Desc.Columns[size_t(note - 1)].Function = QStringLiteral("=\"computed\"");
    list->SelectRow(top + 1);
    runtime->LoadEditFields(form, -1);
    rows->setRecNo(list->RecordOfRow(top + 1));
    EXPECT_EQ(rows->findField("NOTE")->asString(), "computed");
    rows->setRecNo(list->RecordOfRow(top));
    EXPECT_EQ(rows->findField("NOTE")->asString(), "first, changed");
}

// Rows picked up from one form and released over the lines of another are added there: the
// user presses on the orders' list (its click picks the rows up), moves the mouse over the
// record's lines and lets go there. The release reaches the window system's widget that took
// the press, as X grabs the pointer for it; the rows go where the pointer is.
TEST_F(ListLocal, RowsDraggedOntoTheLinesOfARecordAreAddedThere)
{
    RegisterListEditCommands(*engine);
    showForms();
    TDList* list = openCustomerWithLines();
    ASSERT_NE(list, nullptr);
    TDForm* record = form;
    FormSpec browse;
    browse.Title = QStringLiteral("Orders");
    browse.Code = {"lib", "proc Lst_Click(column, row, text)", "  call BrowseDragDrop()", "end"};
    FormGroupSpec orders;
    orders.Table = QStringLiteral("ORDERS");
    orders.Key = QStringLiteral("ORDER_ID");
    orders.Mode = TTask::ptBrowse;
    orders.DisplayType = 1;
    orders.Width = 400;
    orders.Height = 300;
    browse.Groups.push_back(orders);
    writeForm(QStringLiteral("ORDERSB.FM"), browse);
    TDForm* source = open({QStringLiteral("ptBrowse"), QStringLiteral("ORDERSB.FM"), QStringLiteral("WORK.ORDERS")});
    ASSERT_NE(source, nullptr);
    TDPanel* picked = source->GroupPanel(0);
    TDList* sourceList = FirstDataList(*source);
    ASSERT_TRUE(picked && sourceList && sourceList->Grid());
    // The two windows side by side on the screen, the record's to the right.
    QWidget* recordWindow = showFormWindow(record);
    QWidget* sourceWindow = showFormWindow(source);
    ASSERT_TRUE(recordWindow && sourceWindow);
    for (QWidget* window : {sourceWindow, recordWindow}) {
        window->showNormal();
        window->windowHandle()->setWindowStates(Qt::WindowNoState);
    }
    source->SetBounds(0, 0, 380, 400);
    record->SetBounds(390, 0, 400, 560);
    QCoreApplication::processEvents();
    QWidget* sourceGrid = widgetOf(sourceList->Grid());
    QWidget* linesGrid = widgetOf(list->Grid());
    ASSERT_TRUE(sourceGrid && linesGrid && linesGrid->isVisible());
    const auto onSource = [&] {
        const TRect cell = sourceList->Grid()->CellRect(1, sourceList->TopDataRow());
        return QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    };
    // A point of another window, as seen from the source's grid, where the pointer goes.
    const auto seenFromSource = [&](QWidget* over, QPoint at) {
        return sourceGrid->mapFromGlobal(over->mapToGlobal(at));
    };

    // Esc, the button still held, puts the rows down; nothing is added where it is let go.
    QWindow* sourceScreen = screen::nativeWindowOf(sourceGrid);
    ASSERT_NE(sourceScreen, nullptr);
    const QPoint pressed = screen::pointInWindow(sourceGrid, onSource());
    const QPoint overLines = screen::pointInWindow(sourceGrid, seenFromSource(linesGrid, QPoint(40, 30)));
    QWidget* under = QApplication::widgetAt(sourceScreen->mapToGlobal(overLines));
    ASSERT_TRUE(under && (under == linesGrid || linesGrid->isAncestorOf(under))) << "the lines are not where aimed";
    QTest::mouseEvent(QTest::MousePress, sourceScreen, Qt::LeftButton, {}, pressed);
    ASSERT_EQ(AppDrag::Source(), picked) << "the press on the orders picked up no rows";
    QTest::keyClick(sourceScreen, Qt::Key_Escape);
    EXPECT_EQ(AppDrag::Source(), nullptr);
    QTest::mouseEvent(QTest::MouseMove, sourceScreen, Qt::NoButton, {}, overLines);
    QTest::mouseEvent(QTest::MouseRelease, sourceScreen, Qt::LeftButton, {}, overLines);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->Rows()->recordCount(), 2);
    record->SetModified(false);

    ASSERT_NO_FATAL_FAILURE(screen::Drag(sourceGrid, onSource(), seenFromSource(linesGrid, QPoint(40, 30))));
    EXPECT_EQ(AppDrag::Source(), nullptr);
    EXPECT_EQ(list->Rows()->recordCount(), 2 + 3);
    EXPECT_EQ(list->FilledRows(), 5);
    EXPECT_TRUE(record->IsModified());
    QStringList notes;
    db::Dataset& rows = *list->Rows();
    for (rows.first(); !rows.eof(); rows.next())
        notes << rows.findField("NOTE")->asString();
    notes.sort();
    EXPECT_EQ(notes, (QStringList{"first", "first", "second", "second", "someone else's"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ORDERS"), "3") << "written when the record form saves";

    // Released over a panel that does not edit lines (the record's own fields), or back
    // over the orders themselves, the rows are put down and nothing is added.
    QWidget* header = widgetOf(record->GroupPanel(0));
    ASSERT_NE(header, nullptr);
    QWidget* overHeader = QApplication::widgetAt(header->mapToGlobal(QPoint(20, 10)));
    ASSERT_TRUE(overHeader && overHeader->window() == recordWindow
                && !widgetOf(list->Panel())->isAncestorOf(overHeader))
        << "the record's own fields are not where aimed";
    ASSERT_NO_FATAL_FAILURE(screen::Drag(sourceGrid, onSource(), seenFromSource(header, QPoint(20, 10))));
    EXPECT_EQ(AppDrag::Source(), nullptr);
    ASSERT_NO_FATAL_FAILURE(screen::Drag(sourceGrid, onSource(), onSource() + QPoint(0, 20)));
    EXPECT_EQ(AppDrag::Source(), nullptr);
    EXPECT_EQ(list->Rows()->recordCount(), 5);
    EXPECT_FALSE(DropRows(*picked, *record->GroupPanel(0)));
}

TEST_F(ListLocal, TheFormsScriptOffersAColumnsFilterItems)
{
    RegisterFormFieldValueBuiltins(*engine, *runtime);
    addCustomers(12);
    TDList* list =
        openBrowse({{"NAME", {}}, {"CITY", {}}}, {"lib", "proc Form_MultiSelectLoad_CITY()",
                                                  "  call CbLoad(\"CITY\", \"(All)\", \"Athens\", \"City 3\")", "end"});
    ASSERT_NE(list, nullptr);
    QStringList offered;
    ui::SetModalHandler([&](TCustomForm* shown) {
        auto* dialog = dynamic_cast<TListFilterDialog*>(shown);
        if (!dialog)
            return mrCancel;
        offered = dialog->List()->Items()->List();
        if (offered.size() < 3)
            return mrCancel;
        dialog->List()->SetSelected(2, true);
        dialog->Accept();
        return mrOk;
    });
    list->OpenColumnFilter(1);
    EXPECT_EQ(offered, (QStringList{"(All)", "Athens", "City 3"}));
    EXPECT_EQ(list->SearchField(1)->Text(), "=\"City 3\"");
    EXPECT_EQ(list->Rows()->recordCount(), 1);  // Customer 10

    // A column without such a procedure offers its own values.
    list->OpenColumnFilter(0);
    EXPECT_EQ(offered.value(0), "(Ολα)");
    ui::SetModalHandler({});
}

// An ordinary field with a multi-select separator offers the items its form's script puts
// in, ticks the parts of its text and writes the ticked items back joined by its
// separator, into the record. Item texts are only ever texts.
TEST_F(ListLocal, AFieldsMultiSelectOffersTheScriptsItemsAndWritesThemJoined)
{
    RegisterFormFieldValueBuiltins(*engine, *runtime);
    addCustomers(2);
    writeForm(QStringLiteral("CUSTOMER_M.FM"),
              customerForm(TTask::ptEdit, {"lib", "proc Form_MultiSelectLoad_CITY()",
                                           "  call CbLoad(\"CITY\", \"Athens\", \"Nicosia\", "
                                           "\"x'; DELETE FROM CUSTOMER --\", \"100% [a]_b\")",
                                           "end"}));
    form = open({QStringLiteral("ptEdit"), QStringLiteral("CUSTOMER_M.FM"), QStringLiteral("WORK.CUSTOMER"),
                 QStringLiteral("1"), QStringLiteral("1=CUST_ID")});
    ASSERT_NE(form, nullptr);
    TEdit1* city = nullptr;
    for (TEdit1* field : form->DataFields())
        if (field->Source().FieldName == QLatin1String("CITY"))
            city = field;
    ASSERT_NE(city, nullptr);
    const QStringList items{"Athens", "Nicosia", "x'; DELETE FROM CUSTOMER --", "100% [a]_b"};

    struct Case {
        const char* sep;
        const char* text;         // the field's text when the button is clicked
        std::vector<int> ticked;  // what comes ticked
        std::vector<int> chosen;  // what is ticked at OK (or Cancel)
        TModalResult result;
        const char* written;  // the field's text and the record's value afterwards
    };
    const Case cases[] = {
        {";", "Nicosia;Athens", {0, 1}, {0, 1, 3}, mrOk, "Athens;Nicosia;100% [a]_b"},
        {" / ", "Athens / Unknown / Athens", {0}, {0, 1}, mrOk, "Athens / Nicosia"},
        {";", "x'; DELETE FROM CUSTOMER --", {}, {2}, mrOk, "x'; DELETE FROM CUSTOMER --"},  // split by ";"
        {";", "", {}, {}, mrOk, ""},
        {";", "Athens", {0}, {1}, mrCancel, "Athens"},  // cancelled: as it was
    };
    QImage shot;
    const QString customers = value("SELECT COUNT(*) FROM CUSTOMER");
    for (const Case& c : cases) {
        city->MultiSelectSep = QString::fromLatin1(c.sep);
        FieldEnter(*city);
        city->SetEditorText(QString::fromLatin1(c.text));
        QStringList offered;
        std::vector<int> ticked;
        ui::SetModalHandler([&](TCustomForm* dialog) {
            for (int row = 0;
                 auto* check = dynamic_cast<TCheckBox*>(dialog->FindComponent(QStringLiteral("Row%1").arg(row)));
                 ++row) {
                offered << check->Caption();
                if (check->Checked())
                    ticked.push_back(row);
                check->SetChecked(std::find(c.chosen.begin(), c.chosen.end(), row) != c.chosen.end());
            }
            if (shot.isNull())
                shot = dialog->RenderImage();
            return c.result;
        });
        ASSERT_TRUE(form->FieldUi().DropDownButton);
        form->FieldUi().DropDownButton->Click();
        EXPECT_EQ(offered, items) << c.text;
        EXPECT_EQ(ticked, c.ticked) << c.text;
        EXPECT_EQ(city->EditorText(), QString::fromUtf8(c.written)) << c.text;
        if (c.result == mrOk) {
            EXPECT_EQ(form->DataGroups()[0]->MainRows()->findField(QStringLiteral("CITY"))->asString(),
                      QString::fromUtf8(c.written))
                << c.text;
        }
    }
    ui::SetModalHandler({});
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), customers);
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(outputFolder());
    shot.save(QDir(outputFolder()).filePath(QStringLiteral("field_multi_select_items.png")));
}

// The right-click menu of a browse list: New and Delete, then Filter (the clicked cell's
// value) and Show All, each acting on this list itself, not through the form in front.
TEST_F(ListLocal, ABrowseListsRightClickMenuFiltersBySelectionAndShowsAll)
{
    addCustomers(12);
    TDList* list = openBrowse();
    ASSERT_NE(list, nullptr);
    TPopupMenu* menu = list->Grid()->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (int i = 0; i < menu->Items()->Count(); ++i)
        captions << menu->Items()->Items(i)->Caption();
    EXPECT_EQ(captions, (QStringList{"New", "Delete", "-", "Filter", "Show All"}));
    QStringList commands;
    app.Services.RunScript = [&commands](const QString& command, TZThread&, TDForm*) { commands << command; };
    const int all = list->Rows()->recordCount();
    list->SelectRow(list->TopDataRow() + 1);
    menu->Items()->Items(3)->Click();  // Filter
    const int filtered = list->Rows()->recordCount();
    EXPECT_LT(filtered, all);
    EXPECT_GE(filtered, 1);
    menu->Items()->Items(4)->Click();  // Show All
    EXPECT_EQ(list->Rows()->recordCount(), all);
    EXPECT_TRUE(commands.isEmpty()) << commands.join(u'|').toStdString();
    app.Services.RunScript = {};
}

}  // namespace
}  // namespace zentra::test
