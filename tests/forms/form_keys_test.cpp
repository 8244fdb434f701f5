// Keys and focus on a run-time form, through the application's real message hook: Tab,
// Enter and the arrows step between fields by tab number and between record lines, a
// drop-down selection list takes its own keys, the mouse wheel scrolls, and a drop-down
// list is placed around its field.

#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/edit_field.h"
#include "forms/field_source.h"
#include "forms/group_list.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "shell/appl_hook.h"
#include "tests/forms/form_fixture.h"

namespace zentra::test {
namespace {

class FormKeys : public FormFixture {
protected:
    // Presses a key as the user would: the message goes through the application's hook.
    bool press(quint16 key, TShiftState shift = 0)
    {
        TAppMessage m;
        m.Kind = TAppMessageKind::KeyDown;
        m.Key = key;
        m.Shift = shift;
        bool handled = false;
        HandleAppMessage(app, m, handled);
        return handled;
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
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    // The open service puts the focus on the first field.
    EXPECT_EQ(nameOf(form->CurrentEdit()), "NAME@-1");

    const struct {
        const char* from;
        quint16 key;
        TShiftState shift;
        const char* reached;
    } cases[] = {
        {"NAME", VK_TAB, 0, "CITY"},
        {"NAME", VK_RETURN, 0, "CITY"},
        {"CITY", VK_DOWN, 0, "CNAME"},
        {"CITY", VK_UP, 0, "NAME"},
        {"CNAME", VK_TAB, ShiftBit(ssShift), "CITY"},
        {"CNAME", VK_TAB, 0, "CNAME"},  // no field after the last one: the focus stays
        {"NAME", VK_UP, 0, "NAME"},
    };
    for (const auto& c : cases) {
        TEdit1* start = field(*form, QString::fromLatin1(c.from));
        ASSERT_TRUE(start && form->FocusField(*start)) << c.from;
        press(c.key, c.shift);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QString::fromLatin1(c.reached) + QStringLiteral("@-1"))
            << c.from << " key " << c.key;
        EXPECT_EQ(form->ActiveControl(), form->CurrentEdit()->Editor()) << c.from << " key " << c.key;
    }

    // A field whose editor is hidden is not a target: Tab leaves the focus where it is.
    field(*form, QStringLiteral("CITY"))->Editor()->SetVisible(false);
    form->FocusField(*field(*form, QStringLiteral("NAME")));
    press(VK_TAB);
    EXPECT_EQ(nameOf(form->CurrentEdit()), "NAME@-1");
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
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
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
        quint16 key;
        int reachedLine;
        int topLine;  // the group's first shown record afterwards
        const char* lastLineShows;
    } cases[] = {
        {0, VK_DOWN, 1, 0, "note 3"}, {1, VK_UP, 0, 0, "note 3"},
        {0, VK_UP, 0, 0, "note 3"},    // the first line of the first record: nothing above
        {2, VK_DOWN, 2, 1, "note 4"},  // the last line: the records move up by one
        {2, VK_TAB, 2, 2, "note 5"},   // Tab after the last field of the last line: likewise
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(form->FocusField(*field(*form, QStringLiteral("NOTE"), c.fromLine)));
        press(c.key);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QStringLiteral("NOTE@%1").arg(c.reachedLine))
            << "line " << c.fromLine << " key " << c.key;
        EXPECT_EQ(orders->TopLine(), c.topLine) << "line " << c.fromLine << " key " << c.key;
        EXPECT_EQ(shown(2), QString::fromLatin1(c.lastLineShows)) << "line " << c.fromLine << " key " << c.key;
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
        TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "1=CUST_ID"});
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
        ASSERT_TRUE(form->FocusField(*field(*form, QStringLiteral("NOTE"), 0)));
        for (int step = 1; step < c.records; ++step)
            press(VK_DOWN);
        EXPECT_EQ(nameOf(form->CurrentEdit()), QStringLiteral("NOTE@%1").arg(c.records - 1));
        EXPECT_EQ(orders->TopLine(), 0);
        delete form;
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
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TEdit1* country = field(*form, QStringLiteral("CNAME"));
    ASSERT_TRUE(form->FocusField(*country));
    auto* selection = new TDataPanel(form, *form, -1);
    selection->Task = TTask::ptSelect;
    auto* listPanel = new TDPanel(form);
    listPanel->SetParent(form);
    listPanel->Group = selection;
    RecordingList list;
    listPanel->List = &list;

    const struct {
        quint16 key;
        TShiftState shift;
        bool handled;
        QStringList calls;
    } cases[] = {
        {VK_RETURN, 0, true, {"refresh", "accept"}},
        {VK_TAB, 0, true, {"refresh", "accept"}},
        {VK_ESCAPE, 0, true, {"cancel"}},
        {VK_DOWN, 0, true, {"navigate 1"}},
        {VK_PRIOR, 0, true, {"navigate 2"}},
        {VK_END, 0, true, {"navigate 7"}},
        {quint16('A'), 0, false, {}},
        {VK_TAB, ShiftBit(ssShift), false, {}},  // Shift+Tab is not the panel's
    };
    for (const auto& c : cases) {
        list.calls.clear();
        TAppMessage m;
        m.Key = c.key;
        m.Shift = c.shift;
        bool handled = false;
        listPanel->HandleKeyMessage(m, handled);
        EXPECT_EQ(handled, c.handled) << c.key;
        EXPECT_EQ(list.calls, c.calls) << c.key;
        EXPECT_EQ(form->CurrentEdit(), country) << c.key;
    }
    // While a list is open, PageDown is not the pager's.
    form->SetSelectionListPanel(listPanel);
    TAppMessage pageDown;
    pageDown.Key = VK_NEXT;
    bool handled = false;
    form->HandleKeyMessage(pageDown, handled);
    EXPECT_FALSE(handled);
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
    TDForm* form = open({"ptBrowse", "CUSTOMER_B.FM", "WORK.CUSTOMER"});
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    TDataPanel* group = form->DataGroups().front();
    ASSERT_TRUE(group->BrowseLike());
    group->First();
    GridList grid(*group);
    TEdit1 cell(form);
    grid.cell = &cell;
    panel->List = &grid;
    auto tab = [&] {
        TAppMessage m;
        m.Key = VK_TAB;
        bool handled = false;
        panel->HandleKeyMessage(m, handled);
        return handled;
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
        grid.col = c.col;
        grid.row = c.row;
        grid.calls.clear();
        if (c.row == 3)
            group->Last();
        EXPECT_TRUE(tab()) << c.col << "," << c.row;
        EXPECT_EQ(grid.col, c.colAfter) << c.col << "," << c.row;
        EXPECT_EQ(grid.row, c.rowAfter) << c.col << "," << c.row;
        EXPECT_EQ(grid.calls, c.calls) << c.col << "," << c.row;
    }
    // A column of the list's own fields takes Tab and stays.
    cell.Source().InListColumn = true;
    grid.col = 0;
    EXPECT_TRUE(tab());
    EXPECT_EQ(grid.col, 0);
    cell.Source().InListColumn = false;
    // A row without a record: the focus leaves the grid for the field after the current one.
    grid.col = 2;
    grid.row = 4;
    ASSERT_TRUE(form->CurrentEdit());
    const int before = form->CurrentEdit()->TabNumber;
    tab();
    EXPECT_EQ(form->CurrentEdit()->TabNumber, before + 1);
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
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TDPanel* panel = form->GroupPanel(0);
    panel->SetBounds(0, 0, 400, 50);
    panel->ContentHeight = 0;
    panel->UpdateScrollBars();
    ASSERT_TRUE(panel->VertBar);
    const int start = panel->VertBar->Position();
    // The wheel as the application's message hook hands it to the panel.
    const auto wheel = [panel](int delta) {
        TAppMessage m;
        m.Kind = TAppMessageKind::MouseWheel;
        m.Target = panel;
        m.WheelDelta = delta;
        m.X = m.Y = 10;
        return DeliverInput(m);
    };
    EXPECT_TRUE(wheel(-120));                 // towards the user: a page down,
    EXPECT_EQ(panel->VOffset(), start + 10);  // a fifth of the panel's height
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(panel->VOffset(), start);
    // While a modal dialog is up, nothing scrolls.
    app.WheelScrolling = false;
    EXPECT_TRUE(wheel(-120));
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
    TDForm* form = open({"ptEdit", "CUSTOMER_E.FM", "WORK.CUSTOMER", "1", "2=CUST_ID"});
    ASSERT_TRUE(form);
    TEdit1* name = field(*form, QStringLiteral("NAME"));
    TEdit1* city = field(*form, QStringLiteral("CITY"));
    name->BeforeExit = city->BeforeExit = QStringLiteral("CheckField");
    const auto typeInto = [this](TEdit1& f, const QString& text) {
        f.Editor()->SetText(text);
        TAppMessage up;
        up.Kind = TAppMessageKind::KeyUp;
        up.Key = 'A';
        bool handled = false;
        HandleAppMessage(app, up, handled);
    };

    ASSERT_TRUE(form->FocusField(*name));
    events.clear();
    typeInto(*name, QStringLiteral("Zed"));
    press(VK_TAB);
    EXPECT_EQ(events, (QStringList{"CUSTOMER", "NAME", "Zed", "0"}));
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CITY@-1");

    // CITY stands for a field of the form's own (no schema column) that must be filled.
    city->Source().SchemaField = nullptr;
    city->Source().Required = 1;
    events.clear();
    typeInto(*city, QString());
    press(VK_TAB);
    EXPECT_EQ(events, (QStringList{"CUSTOMER", "CITY", "", "0"}));  // the routine runs either way
    EXPECT_EQ(form->ActiveControl(), city->Editor());
    press(VK_TAB);  // not typed since: the field lets the user go
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CNAME@-1");
    EXPECT_EQ(events.size(), 4);

    ASSERT_TRUE(form->FocusField(*city));
    typeInto(*city, QString());
    press(VK_TAB);
    EXPECT_EQ(form->ActiveControl(), city->Editor());
    typeInto(*city, QStringLiteral("Patras"));
    press(VK_TAB);
    EXPECT_EQ(nameOf(form->CurrentEdit()), "CNAME@-1");
    EXPECT_EQ(events.mid(events.size() - 4), (QStringList{"CUSTOMER", "CITY", "Patras", "0"}));

    // In a browse group leaving a field checks nothing.
    form->DataGroups().front()->Task = TTask::ptBrowse;
    events.clear();
    ASSERT_TRUE(form->FocusField(*name));
    press(VK_TAB);
    EXPECT_TRUE(events.isEmpty());
}

}  // namespace
}  // namespace zentra::test
