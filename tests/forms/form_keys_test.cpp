// Keys and focus on a shown run-time form, clicked and typed through its window: Tab, Enter
// and the arrows step between fields by tab number and between record lines, a drop-down
// selection list takes its own keys, the mouse wheel scrolls, and a drop-down list is
// placed around its field.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/group_list.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "tests/forms/form_fixture.h"
#include "tests/forms/shown_forms.h"
#include "tests/support/form_keys.h"

#include <QApplication>

#include <optional>

namespace zentra::test {
namespace {

class FormKeys : public ShownFormsFixture<FormFixture> {
protected:
    // The form opened and its window shown in front, as the running program shows it.
    TDForm* openShown(const QStringList& arguments) { return show(open(arguments)); }
    // A key pressed in the window, where the focus is.
    static void press(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NO_FATAL_FAILURE(test::key(code, modifiers));
    }
    static TEdit1* field(TDForm& form, const QString& name, int line = -1)
    {
        for (TEdit1* f : form.DataFields())
            if (f->Source().FieldName == name && f->Source().LineNumber == line)
                return f;
        return nullptr;
    }
    static QString nameOf(const TEdit1* f)
    {
        return f ? f->Source().FieldName + QStringLiteral("@") + QString::number(f->Source().LineNumber)
                 : QStringLiteral("none");
    }
};

TEST_F(FormKeys, EnterTabAndArrowsStepByTabNumber)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    // The open service puts the focus on the first field.
    EXPECT_EQ(nameOf(form->CurrentEdit()), "NAME@-1");
    EXPECT_TRUE(holdsFocus(form->CurrentEdit()));

    const struct {
        const char* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* reached;
    } cases[] = {
        {"NAME", Qt::Key_Tab, Qt::NoModifier, "CITY"},
        {"NAME", Qt::Key_Return, Qt::NoModifier, "CITY"},
        {"CITY", Qt::Key_Down, Qt::NoModifier, "CNAME"},
        {"CITY", Qt::Key_Up, Qt::NoModifier, "NAME"},
        {"CNAME", Qt::Key_Backtab, Qt::ShiftModifier, "CITY"},
        {"CNAME", Qt::Key_Tab, Qt::NoModifier, "CNAME"},  // no field after the last one: the focus stays
        {"NAME", Qt::Key_Up, Qt::NoModifier, "NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        TEdit1* start = field(*form, QString::fromLatin1(c.from));
        ASSERT_TRUE(start);
        ASSERT_NO_FATAL_FAILURE(clickInto(*start));
        press(c.key, c.modifiers);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QString::fromLatin1(c.reached) + QStringLiteral("@-1"));
        EXPECT_EQ(form->ActiveControl(), form->CurrentEdit()->Editor());
        EXPECT_TRUE(holdsFocus(form->CurrentEdit()));
    }

    // A field whose editor is hidden is not a target: Tab leaves the focus where it is.
    field(*form, QStringLiteral("CITY"))->Editor()->SetVisible(false);
    ASSERT_NO_FATAL_FAILURE(clickInto(*field(*form, QStringLiteral("NAME"))));
    press(Qt::Key_Tab);
    EXPECT_EQ(nameOf(form->CurrentEdit()), "NAME@-1");
    EXPECT_TRUE(holdsFocus(form->CurrentEdit()));
}

TEST_F(FormKeys, ArrowsAndTabMoveBetweenRecordLines)
{
    for (int i = 1; i <= 5; ++i)
        exec(QStringLiteral("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'note %1')").arg(i));
    // The orders of a customer on three record lines of a nested panel.
    FormSpec spec = customerForm(TTask::ptEdit, {});
    FormGroupSpec orderLines;
    orderLines.Table = QStringLiteral("ORDERS");
    orderLines.Key = QStringLiteral("ORDER_ID");
    orderLines.Mode = TTask::ptBrowseEdit;
    orderLines.Link = QStringLiteral("1=CUST_ID");
    orderLines.Top = 100;
    orderLines.Height = 150;
    for (int line = 0; line < 3; ++line)
        orderLines.Fields.push_back(
            {QStringLiteral("NOTE"), {}, {}, {}, line, 100, 10 + 30 * line, 200, 21, 0, 10 + line});
    spec.Groups.front().Children.push_back(orderLines);
    writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
    TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
    ASSERT_TRUE(form);
    ASSERT_EQ(form->DataGroups().front()->Children().size(), 1u);
    TDataPanel* orders = form->DataGroups().front()->Children().front();
    auto shown = [&](int line) { return field(*form, QStringLiteral("NOTE"), line)->EditorText(); };
    // The interactive program shows a child group's lines with its parent's; this run has
    // no main window.
    orders->ResetFields(1);
    ASSERT_EQ(shown(0), "note 1");

    const struct {
        int fromLine;
        Qt::Key key;
        int reachedLine;
        int topLine;  // the group's first shown record afterwards
        const char* lastLineShows;
    } cases[] = {
        {0, Qt::Key_Down, 1, 0, "note 3"}, {1, Qt::Key_Up, 0, 0, "note 3"},
        {0, Qt::Key_Up, 0, 0, "note 3"},    // the first line of the first record: nothing above
        {2, Qt::Key_Down, 2, 1, "note 4"},  // the last line: the records move up by one
        {2, Qt::Key_Tab, 2, 2, "note 5"},   // Tab after the last field of the last line: likewise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.fromLine << " key " << c.key);
        ASSERT_NO_FATAL_FAILURE(clickInto(*field(*form, QStringLiteral("NOTE"), c.fromLine)));
        press(c.key);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QStringLiteral("NOTE@%1").arg(c.reachedLine));
        EXPECT_TRUE(holdsFocus(form->CurrentEdit()));
        EXPECT_EQ(orders->TopLine(), c.topLine);
        EXPECT_EQ(shown(2), QString::fromLatin1(c.lastLineShows));
    }
}

// A detail zone grows by the record lines its records need, each new line the designed
// distance below the last; the keys then reach every record without scrolling.
TEST_F(FormKeys, ADetailZoneGrowsToShowEveryRecord)
{
    const struct {
        int records;
        int fields;  // record-line fields on the panel after opening
        int extraHeight;
    } cases[] = {{2, 3, 0}, {3, 3, 0}, {5, 5, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        exec("DELETE FROM ORDERS");
        for (int i = 1; i <= c.records; ++i)
            exec(QStringLiteral("INSERT INTO ORDERS (CUST_ID, NOTE) VALUES (1, 'note %1')").arg(i));
        FormSpec spec = customerForm(TTask::ptEdit, {});
        FormGroupSpec orderLines;
        orderLines.Table = QStringLiteral("ORDERS");
        orderLines.Key = QStringLiteral("ORDER_ID");
        orderLines.Mode = TTask::ptBrowseEdit;
        orderLines.Link = QStringLiteral("1=CUST_ID");
        orderLines.Top = 100;
        orderLines.Height = 150;
        orderLines.DetailZone = true;
        for (int line = 0; line < 3; ++line)
            orderLines.Fields.push_back(
                {QStringLiteral("NOTE"), {}, {}, {}, line, 100, 10 + 30 * line, 200, 21, 0, 10 + line});
        spec.Groups.front().Children.push_back(orderLines);
        writeForm(QStringLiteral("CUSTOMER_E.FM"), spec);
        TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
        ASSERT_TRUE(form);
        TDataPanel* orders = form->DataGroups().front()->Children().front();
        auto* panel = dynamic_cast<TDPanel*>(orders->View());
        ASSERT_TRUE(panel);
        const int designedHeight = panel->Height();
        orders->ResetFields(1);
        std::vector<TEdit1*> lines = panel->Fields();
        ASSERT_EQ(int(lines.size()), c.fields);
        EXPECT_EQ(panel->Height() - designedHeight, c.extraHeight);
        for (int line = 0; line < c.fields; ++line) {
            TEdit1* shown = field(*form, QStringLiteral("NOTE"), line);
            ASSERT_TRUE(shown) << "line " << line;
            EXPECT_EQ(shown->Top(), 10 + 30 * line) << "line " << line;
            EXPECT_EQ(shown->EditorText(), line < c.records ? QStringLiteral("note %1").arg(line + 1) : QString())
                << "line " << line;
        }
        // Down from the first line to the last record: the lines do not move.
        ASSERT_NO_FATAL_FAILURE(clickInto(*field(*form, QStringLiteral("NOTE"), 0)));
        for (int step = 1; step < c.records; ++step)
            press(Qt::Key_Down);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QStringLiteral("NOTE@%1").arg(c.records - 1));
        EXPECT_TRUE(holdsFocus(form->CurrentEdit()));
        EXPECT_EQ(orders->TopLine(), 0);
        runtime->CloseForm(form, {});
        ui::ProcessReleases();
    }
}

// A list that notes what the panel asks of it.
class RecordingList : public TGroupList {
public:
    QStringList calls;
    std::vector<int> widths = {100, 300};
    void Navigate(int code) override { calls << QStringLiteral("navigate %1").arg(code); }
    void RefreshColumnEdits() override { calls << QStringLiteral("refresh"); }
    void ReturnSelection(bool accepted) override { calls << (accepted ? "accept" : "cancel"); }
    int TabPosition() const override { return 7; }
    void FocusList() override { calls << QStringLiteral("focus"); }
    TEdit1* InPlaceField() override { return nullptr; }
    int Col() const override { return 0; }
    void SetCol(int) override {}
    int ColCount() const override { return 2; }
    int Row() const override { return 0; }
    void SetRow(int) override {}
    bool RowShowsRecord(int) const override { return true; }
    int ColumnCount() const override { return 2; }
    QString ColumnFieldName(int column) const override { return column == 0 ? "CODE" : "NAME"; }
    int ColumnWidth(int column) const override { return widths[std::size_t(column)]; }
    void SetColumnWidth(int column, int width) override { widths[std::size_t(column)] = width; }
};

TEST_F(FormKeys, ADropDownListTakesItsKeysAndGivesTypingBackToTheField)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TEdit1* country = field(*form, QStringLiteral("CNAME"));
    ASSERT_NO_FATAL_FAILURE(clickInto(*country));
    auto* selection = new TDataPanel(form, *form, -1);
    selection->Task = TTask::ptSelect;
    auto* listPanel = new TDPanel(form);
    listPanel->SetParent(form);
    listPanel->Group = selection;
    RecordingList list;
    listPanel->List = &list;
    // The list dropped from the country field, open over the form.
    form->SetSelectionListPanel(listPanel);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList calls;
        const char* typed;  // what the key leaves in the field's editor
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, {"refresh", "accept"}, "Cyprus"},
        {Qt::Key_Tab, Qt::NoModifier, {"refresh", "accept"}, "Cyprus"},
        {Qt::Key_Escape, Qt::NoModifier, {"cancel"}, "Cyprus"},
        {Qt::Key_Down, Qt::NoModifier, {"navigate 1"}, "Cyprus"},
        {Qt::Key_PageUp, Qt::NoModifier, {"navigate 2"}, "Cyprus"},
        {Qt::Key_PageDown, Qt::NoModifier, {"navigate 3"}, "Cyprus"},  // the list's, not the pager's
        {Qt::Key_End, Qt::NoModifier, {"navigate 7"}, "Cyprus"},
        {Qt::Key_A, Qt::NoModifier, {}, "Cyprusa"},  // typing goes on in the field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        list.calls.clear();
        if (c.key == Qt::Key_A)
            ASSERT_NO_FATAL_FAILURE(test::key(c.key, c.modifiers, QStringLiteral("a")));
        else
            press(c.key, c.modifiers);
        EXPECT_EQ(list.calls, c.calls);
        EXPECT_EQ(country->EditorText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(form->CurrentEdit(), country);
        EXPECT_TRUE(holdsFocus(country));
    }
    // Shift+Tab is not the list's.
    list.calls.clear();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(list.calls, QStringList());
    form->SetSelectionListPanel(nullptr);
    listPanel->List = nullptr;
}

// A grid over a browse group's rows: three columns, a row per record.
class GridList : public RecordingList {
public:
    explicit GridList(TDataPanel& group) : m_group(group) {}
    TEdit1* cell = nullptr;
    int col = 0, row = 1;
    void Navigate(int code) override
    {
        RecordingList::Navigate(code);
        if (code == 1) {
            m_group.Next();
            ++row;
        } else if (code == 7) {
            m_group.Last();
        }
    }
    TEdit1* InPlaceField() override { return cell; }
    int Col() const override { return col; }
    void SetCol(int c) override { col = c; }
    int ColCount() const override { return 3; }
    int Row() const override { return row; }
    void SetRow(int r) override { row = r; }
    bool RowShowsRecord(int r) const override { return r <= 3; }

private:
    TDataPanel& m_group;
};

TEST_F(FormKeys, TabWalksAGridCellByCellAndLeavesItAfterItsLastRow)
{
    writeForm(QStringLiteral("CUSTOMER_B.FM"), customerForm(TTask::ptBrowse, {}));
    TDForm* form = openShown({"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER"});
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    TDataPanel* group = form->DataGroups().front();
    ASSERT_TRUE(group->BrowseLike());
    group->First();
    ASSERT_TRUE(form->CurrentEdit());
    TEdit1* current = form->CurrentEdit();
    GridList grid(*group);
    TEdit1 cell(form);
    grid.cell = &cell;
    panel->List = &grid;
    // Tab pressed in the window, the current field's editor holding the focus.
    auto tab = [&] {
        ASSERT_NO_FATAL_FAILURE(clickInto(*current));
        press(Qt::Key_Tab);
    };
    const struct {
        int col, row;
        int colAfter, rowAfter;
        QStringList calls;
    } cases[] = {
        {0, 1, 1, 1, {}},                            // the next column
        {2, 1, 0, 2, {"navigate 1"}},                // the last column: the first one of the next row
        {2, 3, 0, 5, {"navigate 1", "navigate 7"}},  // the last record: past the bottom row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        grid.col = c.col;
        grid.row = c.row;
        if (c.row == 3)
            group->Last();
        ASSERT_NO_FATAL_FAILURE(tab());
        EXPECT_EQ(grid.col, c.colAfter);
        EXPECT_EQ(grid.row, c.rowAfter);
        EXPECT_EQ(grid.calls.filter(QStringLiteral("navigate")), c.calls);
        EXPECT_EQ(form->CurrentEdit(), current) << "the grid keeps the focus";
        grid.calls.clear();
    }
    // A column of the list's own fields takes Tab and stays.
    cell.Source().InListColumn = true;
    grid.col = 0;
    ASSERT_NO_FATAL_FAILURE(tab());
    EXPECT_EQ(grid.col, 0);
    EXPECT_EQ(form->CurrentEdit(), current);
    cell.Source().InListColumn = false;
    // A row without a record: the focus leaves the grid for the field after the current one.
    grid.col = 2;
    grid.row = 4;
    const int before = current->TabNumber;
    ASSERT_NO_FATAL_FAILURE(tab());
    ASSERT_TRUE(form->CurrentEdit());
    EXPECT_EQ(form->CurrentEdit()->TabNumber, before + 1);
    EXPECT_TRUE(holdsFocus(form->CurrentEdit()));
    panel->List = nullptr;
}

TEST_F(FormKeys, ADropDownListIsPlacedAroundItsFieldAndKeepsItsColumnWidths)
{
    TDForm form(nullptr, runtime.get());
    form.SetBounds(0, 0, 600, 400);
    auto* container = new TDPanel(&form);
    container->SetParent(&form);
    container->SetBounds(10, 20, 580, 360);
    auto* edit = new TEdit1(container);
    edit->SetParent(container);
    edit->Font()->SetSize(8);
    app.Settings.GridRows = 10;  // 8 × 2 × 10 = 160 pixels of rows
    auto* list = new TDPanel(&form);
    list->SetParent(&form);
    RecordingList columns;
    list->List = &columns;

    const struct {
        int left, top, width, fieldWidth;
        int listWidth;
        TRect bounds;
    } cases[] = {
        // Room below: under the field.
        {100, 30, 200, 150, 250, Bounds(110, 71, 250, 130)},
        // Too little room below: above the field.
        {100, 300, 200, 150, 250, Bounds(110, 160, 250, 130)},
        // Wider than the form: the form's width less 10, from the left edge.
        {100, 30, 200, 150, 700, Bounds(1, 71, 590, 130)},
        // Past the right edge: it ends 10 pixels inside the form.
        {450, 30, 100, 100, 250, Bounds(340, 71, 250, 130)},
    };
    for (const auto& c : cases) {
        edit->SetBounds(c.left, c.top, c.fieldWidth, 21);
        list->PlaceDropDownList(*edit, *container, c.listWidth);
        EXPECT_EQ(list->BoundsRect(), c.bounds) << c.left << "," << c.top << " width " << c.listWidth;
    }

    // The first time the list's own widths become the field's format (percent of 250)…
    edit->SetBounds(100, 30, 150, 21);
    edit->SelectionColumns.clear();
    list->PlaceDropDownList(*edit, *container, 250);
    EXPECT_EQ(edit->SelectionColumns, QStringList({"CODE", "NAME"}));
    EXPECT_EQ(edit->SelectionWidths, std::vector<qint32>({40, 120}));
    // … and a format the field keeps gives the widths; a column it does not name gets 0.
    edit->SelectionColumns = QStringList{"NAME"};
    edit->SelectionWidths = {60};
    list->PlaceDropDownList(*edit, *container, 250);
    EXPECT_EQ(columns.widths, std::vector<int>({0, 150}));
    list->List = nullptr;
}

TEST_F(FormKeys, TheWheelScrollsAPanelAPageAtATime)
{
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, {}));
    TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    panel->SetBounds(0, 0, 400, 50);
    panel->ContentHeight = 0;
    panel->UpdateScrollBars();
    ASSERT_TRUE(panel->VertBar);
    const int start = panel->VertBar->Position();
    // The wheel turned with the pointer over the panel, left of its fields.
    const auto wheel = [panel](int notches) {
        ASSERT_NO_FATAL_FAILURE(screen::Wheel(widgetOf(panel), notches, Qt::NoModifier, QPoint(10, 10)));
    };
    wheel(-1);                                // towards the user: a page down,
    EXPECT_EQ(panel->VOffset(), start + 10);  // a fifth of the panel's height
    wheel(1);
    EXPECT_EQ(panel->VOffset(), start);
    // While a modal dialog is up, nothing scrolls.
    app.WheelScrolling = false;
    wheel(-1);
    EXPECT_EQ(panel->VOffset(), start);
    app.WheelScrolling = true;
}

// Leaving a field by Tab checks it: its validation routine runs with the binding's table,
// field and value; a required field that no schema column backs holds the focus while
// empty (once: leaving again without typing lets it go, typing checks it again); a
// browse group's fields are not checked.
TEST_F(FormKeys, LeavingAFieldRunsItsValidationRoutineAndHoldsAnEmptyRequiredOne)
{
    const QStringList code{"lib",
                           "proc CheckField(tbl, fld, value, ref)",
                           "  call Note(tbl)",
                           "  call Note(fld)",
                           "  call Note(value)",
                           "  call Note(ref)",
                           "end"};
    writeForm(QStringLiteral("CUSTOMER_E.FM"), customerForm(TTask::ptEdit, code));
    TDForm* form = openShown({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TEdit1* name = field(*form, QStringLiteral("NAME"));
    TEdit1* city = field(*form, QStringLiteral("CITY"));
    name->BeforeExit = city->BeforeExit = QStringLiteral("CheckField");

    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *name, QStringLiteral("Zed")));
    events.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(events, (QStringList{"CUSTOMER", "NAME", "Zed", "0"}));
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CITY@-1");
    EXPECT_TRUE(holdsFocus(city));

    // CITY stands for a field of the form's own (no schema column) that must be filled.
    city->Source().SchemaField = nullptr;
    city->Source().Required = 1;
    events.clear();
    ASSERT_NO_FATAL_FAILURE(clickInto(*city));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Delete);
    ASSERT_EQ(city->EditorText(), "");
    press(Qt::Key_Tab);
    EXPECT_EQ(events, (QStringList{"CUSTOMER", "CITY", "", "0"}));  // the routine runs either way
    EXPECT_EQ(form->ActiveControl(), city->Editor());
    EXPECT_TRUE(holdsFocus(city));
    press(Qt::Key_Tab);  // not typed since: the field lets the user go
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CNAME@-1");
    EXPECT_EQ(events.size(), 4);

    // Typed into and emptied again: held again.
    ASSERT_NO_FATAL_FAILURE(typeInto(*form, *city, QStringLiteral("x")));
    press(Qt::Key_Backspace);
    ASSERT_EQ(city->EditorText(), "");
    press(Qt::Key_Tab);
    EXPECT_EQ(form->ActiveControl(), city->Editor());
    EXPECT_TRUE(holdsFocus(city));
    ASSERT_NO_FATAL_FAILURE(test::type(QStringLiteral("Patras")));
    press(Qt::Key_Tab);
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CNAME@-1");
    EXPECT_EQ(events.mid(events.size() - 4), (QStringList{"CUSTOMER", "CITY", "Patras", "0"}));

    // In a browse group leaving a field checks nothing.
    form->DataGroups().front()->Task = TTask::ptBrowse;
    ASSERT_NO_FATAL_FAILURE(clickInto(*name));
    events.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CITY@-1");
    EXPECT_TRUE(events.isEmpty());
}

}  // namespace
}  // namespace zentra::test
