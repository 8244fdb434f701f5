// Editing a list in place, its tree rows and its column filters, on the customer browse:
// a typed cell is written to the database or kept with the reason it was refused, Esc
// leaves the cell as it was, a tree list collapses and expands its records in code order,
// and every filter value reaches the database bound, whatever quotes it holds.

#include "controls/list_column_filter.h"
#include "controls/list_filter_dialog.h"
#include "controls/list_sql.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/ui/forms.h"
#include "platform/ui/keys.h"
#include "platform/ui/std_controls.h"
#include "script/script_error.h"
#include "tests/controls/list_fixture.h"
#include "tests/storage/schema_fixture.h"
#include "tests/support/test_support.h"

#include <QImage>

namespace zentra::test {
namespace {

// Grid columns count from 1 for the fields of the browse, in the order openCustomers lists them.
// SearchField and OpenColumnFilter count the same fields from 0, so CITY is column 2 in the grid
// but 1 there.
constexpr int kNameCol = 1, kCityCol = 2, kCountryCol = 3;

class ListEditing : public ListFixture {
protected:
    // The order of these fields fixes the column constants above; change the two together. The
    // result can be null, so each test asserts it before use.
    TDList* openCustomers() { return openBrowse({{"NAME", {}}, {"CITY", {}}, {"COUNTRY_ID", {}}}); }
    // Asks the database and not the grid, so a test can tell a stored value from one that is
    // merely shown. The name goes into the statement as it is, so it must not contain a single
    // quote.
    QString cityOf(const QString& name)
    {
        return value(QStringLiteral("SELECT CITY FROM CUSTOMER WHERE NAME = '%1'").arg(name));
    }
    // The names the list shows, top to bottom.
    static QStringList shownNames(TDList& list)
    {
        // Covers the filled rows of the current page only. With more records than fit on a page,
        // tests compare recordCount() instead.
        QStringList names;
        for (int row = list.TopDataRow(); row < list.TopDataRow() + list.FilledRows(); ++row)
            names << list.Grid()->Cells(kNameCol, row);
        return names;
    }
    // Sends the key to the field's own editor, so Enter and Esc take the path they take when
    // typed, instead of calling the commit or cancel method directly.
    static void press(TEdit1& field, quint16 key) { field.Editor()->KeyDown(key, 0); }
};

TEST_F(ListEditing, EnterWritesTheCellAndEscLeavesItAsItWas)
{
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    // The empty entry must not count as a match for other columns: NAME is still refused below.
    list->SetEditableFields({"CITY", ""});
    const int row = list->TopDataRow() + 1;  // Beta

    EXPECT_FALSE(list->BeginCellEdit(kNameCol, row));  // not among the editable fields
    // A refused start leaves no edit behind; -1 stands for no row being edited.
    EXPECT_EQ(list->Editing.EditRow, -1);

    ASSERT_TRUE(list->BeginCellEdit(kCityCol, row));
    TEdit1* field = list->InPlaceField();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(list->CellEditing());
    EXPECT_EQ(field->EditorText(), "Nicosia");
    field->SetEditorText(QStringLiteral("Limassol"));
    // Esc is checked in three places: the edit is closed, the record is unchanged, and the grid
    // shows the old text again instead of the typed one.
    press(*field, VK_ESCAPE);
    EXPECT_FALSE(list->CellEditing());
    EXPECT_EQ(cityOf("Beta"), "Nicosia");
    EXPECT_EQ(list->Grid()->Cells(kCityCol, row), "Nicosia");

    // The pointer taken before is used again without asking for it anew: the list keeps one
    // in-place field and reuses it for the next edit.
    ASSERT_TRUE(list->BeginCellEdit(kCityCol, row));
    field->SetEditorText(QStringLiteral("Limassol"));
    press(*field, VK_RETURN);
    EXPECT_FALSE(list->CellEditing());
    EXPECT_EQ(cityOf("Beta"), "Limassol");
    // Holds the values of the last commit, here the one city just written.
    EXPECT_EQ(list->Editing.Values, QStringList{"Limassol"});
    // The rows were read again: the value stays after the page moves away and back.
    list->Navigate(list_move::Last);
    list->Navigate(list_move::First);
    EXPECT_EQ(list->Grid()->Cells(kCityCol, row), "Limassol");
}

TEST_F(ListEditing, AValueWithQuotesIsWrittenAsTyped)
{
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    list->SetEditableFields({"CITY"});
    ASSERT_TRUE(list->BeginCellEdit(kCityCol, list->TopDataRow()));
    // The text holds both kinds of quote, a semicolon and a comment mark. Finding it whole in the
    // cell, with three customers still in the table, shows that it travelled as a value and not as
    // part of the statement.
    const QString typed = QStringLiteral("O'Neil\"); DELETE FROM CUSTOMER; --");
    list->InPlaceField()->SetEditorText(typed);
    ASSERT_TRUE(list->CommitCellEdit()) << list->LastEditError().toStdString();
    EXPECT_EQ(cityOf("Alpha"), typed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), "3");
}

TEST_F(ListEditing, ARefusedValueStaysInTheFieldWithTheReason)
{
    // `reason` is a fragment looked for both in LastEditError() and in the message the user was
    // shown, so the two must agree on the cause.
    struct Case {
        const char* name;
        int col;
        QString typed;
        QString uniqueTable;
        const char* reason;
    } cases[] = {
        {"not a number", kCountryCol, "abc", {}, "not a valid number"},
        {"a table the schema lacks", kCityCol, "Larissa", "NOWHERE", "NOWHERE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDList* list = openCustomers();
        ASSERT_NE(list, nullptr);
        list->SetEditableFields({"CITY", "COUNTRY_ID"});
        list->Group()->UniqueTable = c.uniqueTable;
        // Emptied on each round, so that the single message expected below can only come from this
        // commit.
        user->shown.clear();
        ASSERT_TRUE(list->BeginCellEdit(c.col, list->TopDataRow()));
        list->InPlaceField()->SetEditorText(c.typed);
        // A failed commit returns false and throws nothing. It leaves the edit open, so the user
        // can correct the text instead of typing it again.
        EXPECT_FALSE(list->CommitCellEdit());
        EXPECT_TRUE(list->CellEditing());
        EXPECT_EQ(list->InPlaceField()->EditorText(), c.typed);
        EXPECT_TRUE(list->LastEditError().contains(QLatin1String(c.reason))) << list->LastEditError().toStdString();
        ASSERT_EQ(user->shown.size(), 1);
        EXPECT_TRUE(user->shown[0].contains(QLatin1String(c.reason)));
        EXPECT_EQ(cityOf("Alpha"), "Athens");
        EXPECT_EQ(value("SELECT COUNTRY_ID FROM CUSTOMER WHERE NAME = 'Alpha'"), "1");
        // The edit is still open after the refusal, so it is dropped before the form is closed.
        // The next round opens a browse of its own, and `list` must not be used after this.
        list->CancelCellEdit();
        runtime->CloseForm(form, FormCloseRequest{});
    }
}

TEST_F(ListEditing, ARowWithoutARecordInsertsOne)
{
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    list->SetEditableFields({"NAME"});
    // Filled rows follow each other without gaps, so this is the first row below the last record.
    const int empty = list->TopDataRow() + list->FilledRows();
    ASSERT_FALSE(list->RowHoldsRecord(empty));
    ASSERT_TRUE(list->BeginCellEdit(kNameCol, empty));
    list->InPlaceField()->SetEditorText(QStringLiteral("Delta"));
    ASSERT_TRUE(list->CommitCellEdit()) << list->LastEditError().toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER WHERE NAME = 'Delta'"), "1");
    // The new record comes last although Delta sorts before Gamma: the browse is not ordered by
    // name.
    EXPECT_EQ(shownNames(*list), (QStringList{"Alpha", "Beta", "Gamma", "Delta"}));
}

TEST(ListStatements, NamesAreCheckedAndValuesBound)
{
    // A schema alone is enough here: these functions only build statement text and parameters, so
    // no database is opened.
    TRdb schema;
    BuildSchema(schema, {{"CUSTOMER", "CUST_ID", {{"CUST_ID", 14}, {"CITY", 1, 30}}, {{"CUSTOMER_KEY", "CUST_ID"}}}});
    // The table is given in lower case on purpose, as is "city" below. The statements come out
    // with the schema's spelling, [CUSTOMER] and [CITY].
    const list_sql::Target target{&schema, "customer", "CUST_ID"};
    const list_sql::Statement update = list_sql::Update(target, "city", {"O'Neil", false}, "17");
    EXPECT_EQ(update.lines, (QStringList{"UPDATE [CUSTOMER] SET [CITY] = ?", "WHERE ([CUST_ID] = ?)"}));
    // Parameters stand in the order of their question marks: the new value for SET first, the key
    // for WHERE second. Swapping them would address the wrong record.
    EXPECT_EQ(update.params, (QStringList{"O'Neil", "17"}));
    // The flag marks a null. It is written as the word NULL and adds no parameter, so the count of
    // parameters can be smaller than the count of columns.
    const list_sql::Statement insert = list_sql::Insert(target, {{"CITY", {{}, true}}});
    EXPECT_EQ(insert.lines, (QStringList{"INSERT INTO [CUSTOMER] ([CITY])", "VALUES (NULL)"}));
    // Names cannot be bound, so each must be found in the schema before it goes between brackets.
    // An unknown column raises, and so does an unknown table on the next line.
    EXPECT_THROW(list_sql::Update(target, "CITY]; --", {"x", false}, "1"), Exception);
    EXPECT_THROW(list_sql::Update({&schema, "NOWHERE", "ID"}, "CITY", {"x", false}, "1"), Exception);

    // Only the last group of the highest code counts: "00005-00007" gives 7 + 1, padded to
    // "00008". An empty code starts at "00001", and 99999 grows to six digits instead of starting
    // over.
    const struct {
        const char* highest;
        const char* next;
    } codes[] = {{"", "00001"}, {"00041", "00042"}, {"00005-00007", "00008"}, {"00002-00001-99999", "100000"}};
    for (const auto& c : codes)
        EXPECT_EQ(list_sql::NextTreeNumber(c.highest), c.next) << c.highest;
}

// --- Tree rows ---
// The customer table stands in for a tree: CITY holds the codes, COUNTRY_ID the levels.
class ListTree : public ListEditing {
protected:
    TDList* openTree()
    {
        // The customers the other tests rely on are removed, so only the six tree records below
        // exist.
        exec("DELETE FROM CUSTOMER");
        // A child's code is its parent's code, a dash and its own number, and the level is the
        // number of dashes. Sorting by code therefore puts each record directly ahead of its
        // descendants.
        const char* rows[][3] = {
            {"Root A", "00001", "0"},         {"Child A1", "00001-00001", "1"}, {"Leaf A1a", "00001-00001-00001", "2"},
            {"Child A2", "00001-00002", "1"}, {"Root B", "00002", "0"},         {"Child B1", "00002-00003", "1"}};
        for (const auto& r : rows)
            exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('%1', '%2', %3)")
                     .arg(r[0], r[1], r[2]));
        TDList* list = openCustomers();
        if (!list)
            return nullptr;
        // The list is already open when the tree is switched on, so table, code field and level
        // field must all be set before the reload, which reads the records again as a tree.
        list->Tree.On = true;
        list->Tree.Table = "CUSTOMER";
        list->Tree.CodeField = "CITY";
        list->Tree.LevelField = "COUNTRY_ID";
        list->Navigate(list_move::Reload);
        return list;
    }
    // Ask only for a name that is on show: for a hidden one indexOf gives -1 and the result is the
    // row above the data. Rows move with each toggle, so the tests call this anew every time.
    int rowOf(TDList& list, const QString& name) { return list.TopDataRow() + int(shownNames(list).indexOf(name)); }
};

TEST_F(ListTree, CollapsingHidesTheDescendantsAndExpandingBringsThemBack)
{
    TDList* list = openTree();
    ASSERT_NE(list, nullptr);
    const QStringList all{"Root A", "Child A1", "Leaf A1a", "Child A2", "Root B", "Child B1"};
    ASSERT_EQ(shownNames(*list), all);
    const int levels[] = {0, 1, 2, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list->RowLevel(list->TopDataRow() + i), levels[i]) << i;

    // Only Leaf A1a lies below Child A1. Child A2 has the same level and stays.
    list->ToggleTreeNode(rowOf(*list, "Child A1"));
    EXPECT_EQ(shownNames(*list), (QStringList{"Root A", "Child A1", "Child A2", "Root B", "Child B1"}));
    EXPECT_TRUE(list->RowCollapsed(rowOf(*list, "Child A1")));
    list->ToggleTreeNode(rowOf(*list, "Root A"));
    EXPECT_EQ(shownNames(*list), (QStringList{"Root A", "Root B", "Child B1"}));
    // Expanding the root shows its children as they were left: A1 still collapsed.
    list->ToggleTreeNode(rowOf(*list, "Root A"));
    EXPECT_EQ(shownNames(*list), (QStringList{"Root A", "Child A1", "Child A2", "Root B", "Child B1"}));
    list->ToggleTreeNode(rowOf(*list, "Child A1"));
    EXPECT_EQ(shownNames(*list), all);

    list->ToggleTreeNode(rowOf(*list, "Root A"));
    // Drawn with Root A collapsed, so the picture holds both an open and a closed node. The test
    // only checks that the file can be saved, not what it shows.
    const QImage image = list->Grid()->RenderImage();
    EXPECT_TRUE(image.save(outputFolder() + "/list_tree.png"));
}

TEST_F(ListTree, ANewChildTakesTheNextCodeOfItsLevel)
{
    TDList* list = openTree();
    ASSERT_NE(list, nullptr);
    // The selected record becomes the parent: its code 00002 is the first part of the new code,
    // and its level 0 gives the child level 1.
    list->SelectRow(rowOf(*list, "Root B"));
    list->Grid()->SetCol(kNameCol);
    ASSERT_TRUE(list->InsertTreeChild()) << list->LastEditError().toStdString();
    // Child numbers run over the whole level: 00002-00003 is the highest of level 1.
    EXPECT_EQ(value("SELECT NAME FROM CUSTOMER WHERE CITY = '00002-00004'"), "<new child>");
    EXPECT_EQ(value("SELECT COUNTRY_ID FROM CUSTOMER WHERE CITY = '00002-00004'"), "1");
    // The new record appears in the list without a reload by the caller.
    EXPECT_TRUE(shownNames(*list).contains("<new child>"));
}

// --- Column filters ---

TEST(ColumnConditions, TypedTextsBecomeBoundConditions)
{
    // The column expression goes into the condition as it stands; only what the user typed becomes
    // a parameter.
    const QString f = "[F]";
    // A bare text standing alone is wrapped in percent signs, Smi to %Smi%, or gets one only at
    // its end when searching from the start. A text with its own wildcard is left as the pattern:
    // Sm* becomes Sm%. Bare parts joined by OR are not wrapped either, so "x') OR 1=1 --" yields
    // two LIKE values without percent signs. Text without a leading operator is compared with
    // LIKE, hence "1=1 --" is a value and not a comparison.
    struct Case {
        QString text;
        int type;
        bool fromStart;
        QString sql;
        QStringList params;
    } cases[] = {
        {">=100 AND <200", 3, false, "([F] >= ?) AND ([F] < ?)", {"100", "200"}},
        {"=5 OR =7", 6, false, "([F] = ?) OR ([F] = ?)", {"5", "7"}},
        {"Smi", 1, false, "([F] LIKE ?)", {"%Smi%"}},
        {"Smi", 1, true, "([F] LIKE ?)", {"Smi%"}},
        {"Sm*", 1, false, "([F] LIKE ?)", {"Sm%"}},
        {"=\"O'Neil\" OR =\"A \"B\"\"", 1, false, "([F] = ?) OR ([F] = ?)", {"O'Neil", "A \"B\""}},
        {"x') OR 1=1 --", 1, false, "([F] LIKE ?) OR ([F] LIKE ?)", {"x')", "1=1 --"}},
        {"a_b[c]%", 1, false, "([F] LIKE ?)", {"a_b[c]%"}},
        {"<>Athens ΟΡ =Patras", 1, false, "([F] <> ?) OR ([F] = ?)", {"Athens", "Patras"}},
        {"", 1, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TColumnFilterSettings settings;
        settings.searchFromStart = c.fromStart;
        const TColumnCondition condition = ColumnCondition({c.text, f, c.type, false}, settings);
        EXPECT_EQ(condition.sql, c.sql);
        EXPECT_EQ(condition.params, c.params);
        EXPECT_FALSE(condition.stop);
    }
    // A bare text that is no date stops a date column's filter.
    EXPECT_TRUE(ColumnCondition({"soon", f, 9, true}, {}).stop);
    // Eleven parts are too many.
    EXPECT_THROW(ColumnCondition({QStringList(11, "=1").join(" OR "), f, 3, false}, {}), ERangeError);
    // A long text must arrive uncut: 5000 characters plus the two percent signs.
    const QString longText(5000, u'x');
    EXPECT_EQ(ColumnCondition({longText, f, 1, false}, {}).params, QStringList{u'%' + longText + u'%'});
}

// How each kind of column reads what was typed: numbers in the C locale, dates as the
// database compares them (a part of a date column that is no date adds nothing), Greek
// conjunctions, a search anywhere or from the start, and ten parts at most.
TEST(ColumnConditions, EachKindOfColumnReadsItsValues)
{
    const QString f = "[F]";
    // A part that is dropped takes its conjunction with it, whichever side it stands on: "<soon"
    // leaves no trailing AND, and "=soon" no leading OR. With the second setting on, a text is
    // wrapped on both sides even if it has a percent sign of its own, so Sm% becomes %Sm%%. In a
    // text column a date is converted, day first, only after an operator: =01/02/2024 gives
    // 2024-02-01, while the bare text is searched as typed.
    struct Case {
        QString text;
        int type;
        TColumnFilterSettings settings;
        QString sql;
        QStringList params;
    } cases[] = {
        {">=1.50 ΑΝΔ <2", 6, {}, "([F] >= ?) AND ([F] < ?)", {"1.5", "2"}},
        {"12", 3, {}, "([F] LIKE ?)", {"12"}},
        {">=01/02/2024 AND <soon", 9, {}, "([F] >= ?)", {"2024-02-01"}},
        {"=soon OR =03/02/2024", 11, {}, "([F] = ?)", {"2024-02-03"}},
        {"01/02/2024", 1, {}, "([F] LIKE ?)", {"%01/02/2024%"}},
        {"=01/02/2024", 1, {}, "([F] = ?)", {"2024-02-01"}},
        {"Sm%", 1, {false, true}, "([F] LIKE ?)", {"%Sm%%"}},
        {"Smi", 1, {true, true}, "([F] LIKE ?)", {"%Smi%"}},
        {"=\"x\"", 1, {}, "([F] = ?)", {"x"}},
        {QStringList(10, "=1").join(" OR "), 3, {}, QStringList(10, "([F] = ?)").join(" OR "), QStringList(10, "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TColumnCondition condition = ColumnCondition({c.text, f, c.type, false}, c.settings);
        EXPECT_EQ(condition.sql, c.sql);
        EXPECT_EQ(condition.params, c.params);
    }
    // A date compares as a date wherever it stands; a text as a text.
    const TColumnFilterParts parts = ColumnFilterParts({"=01/02/2024 OR =Smith", f, 1, false}, {});
    // Asserted and not merely expected, because the lines below index into the parts.
    ASSERT_EQ(parts.parts.size(), 2u);
    EXPECT_TRUE(parts.parts[0].isDate);
    EXPECT_FALSE(parts.parts[1].isDate);
    // A conjunction is stored with the part that follows it, so OR belongs to Smith.
    EXPECT_EQ(parts.parts[1].conjunction, "OR");
}

TEST_F(ListEditing, SearchFieldsFilterTheRowsWithBoundValues)
{
    // Fills the table up to 30 records, the three standing customers included; with O'Neil it
    // holds 31.
    addCustomers(30);
    exec("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('O''Neil', 'Cork', 2)");
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    // Name and city filters apply together. Customer n lives in City n modulo 7, so of the names
    // beginning with "Customer 1" only 10 and 17 are in City 3.
    const struct {
        QString name, city;
        QStringList shown;
    } cases[] = {
        {"=\"O'Neil\"", {}, {"O'Neil"}},
        {"O'N*", {}, {"O'Neil"}},
        {"x\" OR 1=1 --", {}, {}},
        {"Customer 1*", "=City 3", {"Customer 10", "Customer 17"}},
        {"Alpha OR Gamma", {}, {"Alpha", "Gamma"}},
        {{}, {}, {}},  // every row again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Both fields are set on every round, or the city of one case would still narrow the next.
        list->SearchField(0)->SetText(c.name);
        list->SearchField(1)->SetText(c.city);
        ASSERT_TRUE(list->ApplyColumnFilters({}, list_move::First));
        // All 31 records need not fit on one page, so the last case compares the count instead of
        // the names on show.
        if (c.name.isEmpty())
            EXPECT_EQ(list->Rows()->recordCount(), 31);
        else
            EXPECT_EQ(shownNames(*list), c.shown);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM CUSTOMER"), "31");
}

TEST_F(ListEditing, TheFilterDialogOffersTheColumnsValuesAndFiltersByTheChoice)
{
    addCustomers(30);
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    QStringList offered;
    QImage shot;
    // The handler captures these by reference, so changing `answer` and `choose` before a call to
    // OpenColumnFilter steers what the next dialog does.
    int answer = mrOk;
    QList<int> choose;
    // Takes the place of the user: it is called with each modal form and its return value is the
    // dialog's answer. Any form other than the filter dialog is cancelled.
    ui::SetModalHandler([&](TCustomForm* form) {
        auto* dialog = dynamic_cast<TListFilterDialog*>(form);
        if (!dialog)
            return mrCancel;
        // Copied out here because the checks run only after OpenColumnFilter has returned and the
        // dialog is done with.
        offered = dialog->List()->Items()->List();
        for (int i : choose)
            dialog->List()->SetSelected(i, true);
        shot = dialog->RenderImage();
        // The handler stands in for the OK button, so it has to call Accept itself before
        // answering mrOk.
        if (answer == mrOk)
            dialog->Accept();
        return answer;
    });
    // The cities: Athens, City 0 … City 6, Nicosia, Patras, after the "all" item.
    choose = {1, 4};
    // Column 1 is CITY, counted from 0. Items 1 and 4 are Athens and City 2, since City 0 and City
    // 1 lie between them.
    list->OpenColumnFilter(1);
    ASSERT_EQ(offered.size(), 11);
    EXPECT_EQ(offered.mid(0, 3), (QStringList{"(Ολα)", "Athens", "City 0"}));
    EXPECT_TRUE(shot.save(outputFolder() + "/list_filter_dialog.png"));
    EXPECT_EQ(list->SearchField(1)->Text(), "=\"Athens\" OR =\"City 2\"");
    EXPECT_EQ(list->Rows()->recordCount(), 1 + 4);  // Alpha; customers 9, 16, 23, 30

    // Cancel leaves the filter as it was; "all" clears it.
    answer = mrCancel;
    // City 0 is marked and then cancelled, so the five rows of the earlier choice must remain.
    choose = {2};
    list->OpenColumnFilter(1);
    EXPECT_EQ(list->Rows()->recordCount(), 5);
    answer = mrOk;
    // "All" is marked together with City 0 and wins: the search field is emptied and the 30
    // records are back.
    choose = {0, 2};
    list->OpenColumnFilter(1);
    EXPECT_EQ(list->SearchField(1)->Text(), "");
    EXPECT_EQ(list->Rows()->recordCount(), 30);
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope.
    ui::SetModalHandler({});
}

TEST_F(ListEditing, TheFilterDialogOffersTheValuesOfEveryRecord)
{
    // 35 names among the first 500 records and one more after them: the dialog offers
    // every one, asked of the database, not only those of the records read so far.
    for (int i = 0; i < 600; ++i)
        exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY, COUNTRY_ID) VALUES ('N%1', 'Same', 1)")
                 .arg(i < 500 ? 34 - i % 35 : 99, 2, 10, QLatin1Char('0')));
    TDList* list = openCustomers();
    ASSERT_NE(list, nullptr);
    QStringList offered;
    ui::SetModalHandler([&](TCustomForm* form) {
        if (auto* dialog = dynamic_cast<TListFilterDialog*>(form))
            offered = dialog->List()->Items()->List();
        // Cancelling leaves the browse unfiltered, which the checks on its rows further down rely
        // on.
        return mrCancel;
    });
    list->OpenColumnFilter(0);
    ui::SetModalHandler({});
    // The "all" item, the three standing customers, N00 to N34, and N99.
    ASSERT_EQ(offered.size(), 1 + 3 + 35 + 1);
    EXPECT_EQ(offered.mid(0, 3), (QStringList{"(Ολα)", "Alpha", "Beta"}));
    EXPECT_EQ(offered.back(), "N99");

    // Rows the database cannot be asked about are read one by one, and stay where they were.
    db::Dataset& rows = *list->Rows();
    // Any position away from the start will do: reading the values walks through all rows, and the
    // check on recNo() shows that the position is put back.
    rows.setRecNo(7);
    EXPECT_EQ(DistinctColumnValues(rows, "CITY"), (QStringList{"Athens", "Nicosia", "Patras", "Same"}));
    EXPECT_EQ(DistinctColumnValues(rows, "NAME").back(), "N99");
    EXPECT_EQ(rows.recNo(), 7);

    // The day is passed in, so the result does not depend on when the test runs. Item 3 counts
    // back six days, which with today makes seven.
    const double today = 46000;
    EXPECT_EQ(FilterChoiceText(DateRangeItems(), {3}, false, true, today),
              ">= " + DateToStr(today - 6, AppFormatSettings()));
    // Numbers are joined without quotes, unlike the cities above, and item 0 is the "all" entry,
    // so 1 and 2 pick 5 and 7. No choice at all gives an empty filter.
    EXPECT_EQ(FilterChoiceText({"(Ολα)", "5", "7"}, {1, 2}, false, false, today), "=5 OR =7");
    EXPECT_EQ(FilterChoiceText({"(Ολα)", "a"}, {}, true, false, today), "");
}

}  // namespace
}  // namespace zentra::test
