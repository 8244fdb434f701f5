// Opening a data group: its sources, the SELECT of an editing group with the joins of the
// lookup fields it shows, the form data it refuses, and its record in the form file.

#include "platform/base/exception.h"
#include "storage/query/zquery.h"
#include "storage/resources/res_stream.h"
#include "storage/tables/ztable.h"
#include "tests/forms/data_fixture.h"

#include <functional>

namespace zentra::test {
namespace {

using DataGroup = DataFixture;

// Follows one open from the fields on the panel to the SELECT text, then runs that text. Six
// fields give three extra columns and two joins, because lookups through the same entry field
// share a join and repeated columns are dropped.
TEST_F(DataGroup, EditingGroupSelectsItsRecordWithOneJoinPerShownLookupTable)
{
    FakeView view;
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), view);
    // A column of the group's own table, already covered by [ORDERS].*, so it adds nothing to the
    // SELECT.
    addField(orders, view, QStringLiteral("NOTE"), QStringLiteral("ORDER_ID"));
    addField(orders, view, QStringLiteral("NAME"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"));
    addField(orders, view, QStringLiteral("CITY"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"));
    addField(orders, view, QStringLiteral("DESCR"), QStringLiteral("ITEM_ID"), QStringLiteral("ITEMS"));
    // The same column shown twice, and a lookup on a later record line: neither adds a column.
    addField(orders, view, QStringLiteral("NAME"), QStringLiteral("CUSTOMER_ID"), QStringLiteral("CUSTOMER"));
    addField(orders, view, QStringLiteral("DESCR"), QStringLiteral("ITEM_ID"), QStringLiteral("ITEMS"), 1);

    // The link reads value=field: 17=ORDER_ID becomes the condition [ORDERS].[ORDER_ID] = 17. The
    // source argument names the table after its WORK prefix.
    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("17=ORDER_ID"), {QStringLiteral("WORK.ORDERS")}, {}));

    ASSERT_TRUE(orders->SqlQuery());
    // One opening bracket stands before the main table for each join, and each join line closes
    // one, so two joins need two. Aliases are built from the entry field, not from the joined
    // table: CUSTOMER_ID gives TALIAS_CUSTOMER_ID, and its CITY column F_CUSTOMER_ID_CITY. Two
    // entry fields leading to one table would therefore keep separate names.
    EXPECT_EQ(
        orders->SqlQuery()->SQL,
        (QStringList{
            "SELECT [ORDERS].*, ",
            "[TALIAS_CUSTOMER_ID].[NAME] AS [F_CUSTOMER_ID_NAME], ",
            "[TALIAS_CUSTOMER_ID].[CITY] AS [F_CUSTOMER_ID_CITY], ",
            "[TALIAS_ITEM_ID].[DESCR] AS [F_ITEM_ID_DESCR]",
            "FROM",
            "(",
            "(",
            "[ORDERS]",
            " LEFT JOIN [CUSTOMER] AS [TALIAS_CUSTOMER_ID] ON [ORDERS].[CUSTOMER_ID] = [TALIAS_CUSTOMER_ID].[CUST_ID])",
            " LEFT JOIN [ITEMS] AS [TALIAS_ITEM_ID] ON [ORDERS].[ITEM_ID] = [TALIAS_ITEM_ID].[ITEM_ID])",
            "WHERE",
            "([ORDERS].[ORDER_ID] = 17)",
        }));
    EXPECT_EQ(host.events, QStringList{"Panel_ORDERS_BeforeLoad"});
    // The main table works offline, with the joined columns beside its own.
    ASSERT_TRUE(orders->OfflineRows());
    EXPECT_TRUE(orders->OfflineRows()->findField(QStringLiteral("F_CUSTOMER_ID_CITY")));
    EXPECT_EQ(orders->KeyFieldName(), "ORDER_ID");
    // The SELECT runs on the database as it is.
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Acme', 'Patra')"));
    // Customer 1 is the row just added, its key given by the counter. Item 5 has no row in ITEMS,
    // so the order comes back only because the joins are LEFT joins.
    exec(QStringLiteral("INSERT INTO ORDERS (ORDER_ID, CUSTOMER_ID, ITEM_ID, NOTE) VALUES (17, 1, 5, 'n')"));
    orders->SqlQuery()->Activate(true);
    // The query's own error text is printed on failure, since a SELECT the database refuses would
    // otherwise show only as a query that is not open.
    ASSERT_TRUE(orders->SqlQuery()->IsOpen()) << orders->SqlQuery()->LastError.toStdString();
    EXPECT_EQ(orders->SqlQuery()->FieldByName(QStringLiteral("F_CUSTOMER_ID_CITY")).asString(), "Patra");
}

// The detail group is never opened directly: opening its master opens it too. No ORDERS row exists
// in this test, so the 17 in the detail's condition comes from the master's link and not from a
// record that was read.
TEST_F(DataGroup, DetailGridSelectsTheRowsOfItsMastersKeyInKeyOrder)
{
    // FakeHost finds linked groups only when interactive; otherwise the detail's link to ORDERS
    // would find no master.
    host.interactive = true;
    FakeView masterView, linesView;
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), masterView);
    // Made by hand and not with addGroup, because a nested group has index -1 and must stay out of
    // host.groups; it is reached through AddChild.
    auto* lines = new TDataPanel(&host.form, host, -1);
    lines->Task = TTask::ptBrowseEdit;
    lines->Table = QStringLiteral("ORDER_LINES");
    // The left side names the master's field and the right side the detail's own, which ends up in
    // OwnLinkField.
    lines->LinkExpression = QStringLiteral("ORDERS.ORDERS.ORDER_ID=ORDER_ID");
    lines->SetView(&linesView);
    linesView.parentGroup = orders;
    orders->AddChild(lines);

    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("17=ORDER_ID"), {QStringLiteral("WORK.ORDERS")}, {}));

    ASSERT_TRUE(lines->SqlQuery());
    EXPECT_EQ(lines->SqlQuery()->SQL,
              (QStringList{"SELECT [ORDER_LINES].*", "FROM [ORDER_LINES] ", "WHERE ", "([ORDER_LINES].[ORDER_ID] = 17)",
                           "ORDER BY [ORDER_LINES].[LINE_ID]"}));
    EXPECT_EQ(lines->LinkValue, "17");
    // The link was also matched to a relation of the schema, beyond being parsed as text.
    ASSERT_TRUE(lines->LinkRelation);
    EXPECT_EQ(lines->OwnLinkField, "ORDER_ID");
}

// A new record has nothing to read, so no query is built, but the offline rows must still exist to
// hold what the user enters.
TEST_F(DataGroup, AppendingGroupBuildsNoSelectButWorksOffline)
{
    host.mode = TTask::ptAppend;
    FakeView view;
    TDataPanel* customers = addGroup(TTask::ptAppend, QStringLiteral("CUSTOMER"), view);
    ASSERT_TRUE(customers->OpenData(true, false, {}, {QStringLiteral("CUSTOMER")}, {}));
    EXPECT_FALSE(customers->SqlQuery());
    EXPECT_TRUE(customers->OfflineRows());
    // The same name as in the argument, which has no WORK prefix here; the view is told it as
    // well.
    EXPECT_EQ(customers->Table, "CUSTOMER");
    EXPECT_EQ(view.sourceName, "CUSTOMER");
}

// Calls BuildGroupSelect without any group, so that the treatment of values and names can be
// checked for each dialect by itself.
TEST_F(DataGroup, SelectValuesAreQuotedOrNumbersAndNamesBracketed)
{
    struct Case {
        const char* dialect;
        const char* value;
        bool text;
        const char* condition;  // the condition line, or null when building raises
    };
    // A text value is quoted with its inner quote doubled, so O'Brien becomes 'O''Brien'. A value
    // that is not text must read as a number: 17 goes in bare, while "1) OR (1=1" raises. OTHER
    // writes its names without brackets.
    const Case cases[] = {
        {"MSACCESS", "O'Brien", true, "([T].[K] = 'O''Brien')"},
        {"MSACCESS", "17", false, "([T].[K] = 17)"},
        {"MSACCESS", "", false, "([T].[K] = 0)"},
        {"MSACCESS", "1) OR (1=1", false, nullptr},
        {"ORACLE", "5", false, "([T].[K] = 5)"},
        {"OTHER", "5", false, "(T.K = 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TSelectSpec spec;
        spec.dialect = QString::fromLatin1(c.dialect);
        spec.table = spec.keyField = spec.conditionField = QStringLiteral("K");
        spec.table = QStringLiteral("T");
        spec.value = QString::fromLatin1(c.value);
        spec.valueIsText = c.text;
        spec.orderByKey = true;
        // A null condition marks a value that must be refused, so there are no lines to look at.
        if (!c.condition) {
            EXPECT_THROW(BuildGroupSelect(spec), Exception);
            continue;
        }
        const QStringList lines = BuildGroupSelect(spec);
        // Guards the index below. Without joins the lines are SELECT, FROM, WHERE and then the
        // condition, which puts it at index 3; joins would push it further down.
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[3], QString::fromLatin1(c.condition));
        // Only the bracketed dialects order by the key.
        EXPECT_EQ(lines.last().startsWith(QStringLiteral("ORDER BY")), QString::fromLatin1(c.dialect) != "OTHER");
    }
    // The value and the other names are plain here, so the closing bracket inside the table name
    // is the one reason to raise. Such a name is refused, not escaped.
    TSelectSpec closing;
    closing.dialect = QStringLiteral("MSACCESS");
    closing.table = QStringLiteral("T] ; DROP TABLE X --");
    closing.keyField = closing.conditionField = QStringLiteral("K");
    closing.value = QStringLiteral("1");
    EXPECT_THROW(BuildGroupSelect(closing), Exception);
}

// A name that would end the statement is refused in every dialect, the unbracketed ones
// too, wherever it stands in the SELECT.
TEST_F(DataGroup, EveryNameOfTheSelectIsCheckedInEveryDialect)
{
    const QString hostile = QStringLiteral("T] ; DROP TABLE X --");
    // Returns a new spec at each call, so a name spoiled in one case cannot carry over into the
    // next.
    const auto good = [] {
        TSelectSpec spec;
        spec.table = QStringLiteral("T");
        spec.keyField = spec.conditionField = QStringLiteral("K");
        spec.value = QStringLiteral("1");
        spec.orderByKey = true;
        // One looked-up column and the join it needs, tied together by the alias TALIAS_L, so that
        // the names of both lists appear in the SELECT.
        spec.columns.push_back(
            {QStringLiteral("TALIAS_L"), QStringLiteral("F_L_NAME"), QStringLiteral("NAME"), QStringLiteral("U"), 0});
        spec.joins.push_back(
            {QStringLiteral("U"), QStringLiteral("UK"), QStringLiteral("TALIAS_L"), QStringLiteral("L")});
        return spec;
    };
    // Each entry spoils exactly one name, so an exception can be put down to that place. A name
    // newly added to the SELECT needs an entry here to be covered.
    const struct {
        const char* where;
        std::function<void(TSelectSpec&)> spoil;
    } places[] = {
        {"table", [&](TSelectSpec& s) { s.table = hostile; }},
        {"condition field", [&](TSelectSpec& s) { s.conditionField = hostile; }},
        {"key field", [&](TSelectSpec& s) { s.keyField = hostile; }},
        {"looked-up field", [&](TSelectSpec& s) { s.columns[0].fieldName = hostile; }},
        {"column alias", [&](TSelectSpec& s) { s.columns[0].columnAlias = hostile; }},
        {"joined table", [&](TSelectSpec& s) { s.joins[0].tableName = hostile; }},
        {"join field", [&](TSelectSpec& s) { s.joins[0].entryField = hostile; }},
    };
    for (const char* dialect : {"MSACCESS", "MSSQLSERVER", "ORACLE", "OTHER"}) {
        TSelectSpec spec = good();
        spec.dialect = QString::fromLatin1(dialect);
        // The unspoiled spec has to build in this dialect first; if it raised as well, the
        // exceptions expected below would prove nothing.
        EXPECT_NO_THROW(BuildGroupSelect(spec)) << dialect;
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(dialect) + ", " + p.where);
            TSelectSpec spoiled = good();
            spoiled.dialect = QString::fromLatin1(dialect);
            p.spoil(spoiled);
            // The key field is named only where the rows are ordered by it.
            if (QLatin1String(p.where) == QLatin1String("key field")
                && QLatin1String(dialect) == QLatin1String("OTHER"))
                continue;
            EXPECT_THROW(BuildGroupSelect(spoiled), Exception);
        }
    }
}

// A form that asks for a table, field or entry field the schema lacks must fail at opening, with a
// message that names both the form file and the missing item.
TEST_F(DataGroup, FormNamingWhatTheSchemaLacksDoesNotOpen)
{
    struct Case {
        const char* source;
        const char* field;  // shown through ORDER_ID, or null
        const char* via;
        const char* named;  // what the message names
    };
    // In the last case CUSTOMER does have a NAME column, but ORDERS has no entry field NOT_A_LINK,
    // so the message has to name the link and not the column.
    const Case cases[] = {
        {"WORK.NO_SUCH", nullptr, nullptr, "NO_SUCH"},
        {"WORK.ORDERS", "NO_FIELD", "ORDER_ID", "NO_FIELD"},
        {"WORK.ORDERS", "NAME", "NOT_A_LINK", "NOT_A_LINK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // A new host for each case keeps the field of one failed open out of the list that the
        // next open reads.
        FakeHost fresh;
        fresh.session = ctx;
        auto* group = new TDataPanel(&fresh.form, fresh, 0);
        group->Task = TTask::ptEdit;
        FakeView view;
        group->SetView(&view);
        // Without a field, the source itself is what the schema lacks.
        if (c.field) {
            auto* edit = new TEdit1(&fresh.form);
            edit->Source().Group = group;
            edit->Source().FieldName = QString::fromLatin1(c.field);
            edit->Source().GroupFieldName = QString::fromLatin1(c.via);
            fresh.fields.push_back(edit);
        }
        // Caught by hand, since EXPECT_THROW would not give access to the message. Another
        // exception type would pass this catch and fail the test.
        try {
            group->OpenData(true, false, QStringLiteral("1=ORDER_ID"), {QString::fromLatin1(c.source)}, {});
            ADD_FAILURE() << "opened";
        } catch (const EFormData& error) {
            // ORDERS_E.FM is the resource name a FakeHost starts with.
            EXPECT_TRUE(error.message().contains(QStringLiteral("ORDERS_E.FM"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.named))) << error.message().toStdString();
        }
    }
}

TEST_F(DataGroup, SourceArgumentsChooseTheSourceKind)
{
    struct Case {
        TTask mode;
        const char* argument;
        const char* table;
        TGroupSource kind;
    };
    // The WORK prefix is optional, and both spellings must end as the bare table name with the
    // Application kind, whether the form browses or edits.
    const Case cases[] = {
        {TTask::ptBrowse, "WORK.CUSTOMER", "CUSTOMER", TGroupSource::Application},
        {TTask::ptEdit, "WORK.CUSTOMER", "CUSTOMER", TGroupSource::Application},
        {TTask::ptEdit, "CUSTOMER", "CUSTOMER", TGroupSource::Application},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        FakeHost fresh;
        fresh.session = ctx;
        fresh.mode = c.mode;
        // Declared after its host, so it is destroyed before the host whose reference it was
        // given.
        TDataPanel group(&fresh.form, fresh, 0);
        group.Task = c.mode;
        group.OpenData(true, false, QStringLiteral("1=CUST_ID"), {QString::fromLatin1(c.argument)}, {});
        EXPECT_EQ(group.Table, QString::fromLatin1(c.table));
        EXPECT_EQ(group.SourceKind, c.kind);
        EXPECT_TRUE(group.MainRows());
    }
}

// Three opens by a QRY source: a query the form holds, a selection whose query takes a parameter,
// and a name that leads to no query.
TEST_F(DataGroup, QuerySourceReadsTheFormsQueryOrItsSavedFile)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (NAME, CITY) VALUES ('Acme', 'Patra')"));
    host.mode = TTask::ptBrowse;
    TZQuery formQuery(ctx);
    formQuery.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUSTOMER")};
    // The host looks datasets up by the name after the QRY prefix, here DATA.
    host.datasets.insert(QStringLiteral("DATA"), &formQuery);
    FakeView view;
    TDataPanel* group = addGroup(TTask::ptBrowse, {}, view);
    ASSERT_TRUE(group->OpenData(true, false, {}, {QStringLiteral("QRY.DATA")}, {}));
    EXPECT_EQ(group->SourceKind, TGroupSource::Query);
    // The group works on the form's own query object and not on a copy, so moving in one moves the
    // other.
    EXPECT_EQ(group->MainRows(), &formQuery);
    EXPECT_EQ(group->GetFieldText(QStringLiteral("NAME")), "Acme");

    // A selection over a query with parameters asks the form's code for them.
    FakeHost select;
    select.session = ctx;
    select.interactive = true;
    select.mode = TTask::ptSelect;
    TZQuery withParameter(ctx);
    withParameter.SQL = QStringList{QStringLiteral("SELECT NAME FROM CUSTOMER WHERE CITY = :CITY")};
    // The fake host only records events, so no form code answers the request for parameters. The
    // value is therefore set beforehand, and the event list shows that the request was made.
    withParameter.ParamValues = QStringList{QStringLiteral("Patra")};
    select.datasets.insert(QStringLiteral("CITIES"), &withParameter);
    TDataPanel selecting(&select.form, select, 0);
    selecting.Task = TTask::ptSelect;
    selecting.SourceKind = TGroupSource::Query;
    selecting.Table = QStringLiteral("CITIES");
    ASSERT_TRUE(selecting.OpenData(true, false, {}, {QStringLiteral("QRY.CITIES")}, {}));
    EXPECT_EQ(select.events, QStringList{"Select_CITIES_Params"});
    EXPECT_EQ(selecting.GetFieldText(QStringLiteral("NAME")), "Acme");

    FakeHost other;
    other.session = ctx;
    other.mode = TTask::ptBrowse;
    TDataPanel missing(&other.form, other, 0);
    // The host has no dataset of this name and no file was saved for it, so the open raises
    // instead of showing an empty group.
    EXPECT_THROW(missing.OpenData(true, false, {}, {QStringLiteral("QRY.NOT_SAVED")}, {}), EFormData);
}

// A query named after a table of the schema is keyed as that table when its rows carry the
// table's key column, so its current record has a key; any other query has none.
TEST_F(DataGroup, AQueryNamedAfterATableIsKeyedByItsKeyColumn)
{
    exec(QStringLiteral("INSERT INTO CUSTOMER (CUST_ID, NAME, CITY) VALUES (7, 'Acme', 'Patra')"));
    const struct {
        const char* name;
        const char* sql;
        const char* key;
    } cases[] = {
        {"CUSTOMER", "SELECT CUST_ID, NAME FROM CUSTOMER", "CUST_ID"},
        {"CUSTOMER", "SELECT NAME FROM CUSTOMER", ""},
        {"NAMES", "SELECT CUST_ID, NAME FROM CUSTOMER", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.sql);
        FakeHost browse;
        browse.session = ctx;
        browse.mode = TTask::ptBrowse;
        TZQuery query(ctx);
        query.SQL = QStringList{QString::fromLatin1(c.sql)};
        browse.datasets.insert(QString::fromLatin1(c.name), &query);
        TDataPanel group(&browse.form, browse, 0);
        ASSERT_TRUE(group.OpenData(true, false, {}, {QStringLiteral("QRY.") + QLatin1String(c.name)}, {}));
        // The group has a main table for any query it opens, so this must not be null even in the
        // cases without a key; it is the keyField that may be null.
        const TSTable* main = group.TableAt(0);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->keyField ? main->keyField->name : QString(), QLatin1String(c.key));
        // Where there is a key, the current record must yield its value, which is the 7 inserted
        // above.
        if (main->keyField) {
            EXPECT_EQ(group.GetFieldText(main->keyField->name), "7");
        }
    }
}

// A parent without a source returns true with no table of its own, so a true result does not mean
// that TableCount is above 0.
TEST_F(DataGroup, FirstGroupWithoutSourceOpensOnlyItsChildren)
{
    FakeView view, childView;
    TDataPanel* first = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), view);
    auto* child = new TDataPanel(&host.form, host, -1);
    child->Task = TTask::ptBrowseEdit;
    child->Table = QStringLiteral("ORDER_LINES");
    child->SetView(&childView);
    // The child has an argument of its own, while its parent is opened with a blank one.
    child->SetOpenArguments({QStringLiteral("x")});
    first->AddChild(child);
    EXPECT_TRUE(first->OpenData(true, false, {}, {QString()}, {}));
    EXPECT_EQ(first->TableCount(), 0);
    EXPECT_GT(child->TableCount(), 0);

    // With "Save a Form(1/0)" no group opens data, children neither, and the group says so.
    FakeHost off;
    off.session = ctx;
    // Here the source is a valid table, so the false result comes from the switch alone.
    off.dataOff = true;
    TDataPanel quiet(&off.form, off, 0);
    quiet.Task = TTask::ptEdit;
    EXPECT_FALSE(quiet.OpenData(true, false, {}, {QStringLiteral("ORDERS")}, {}));
    EXPECT_EQ(quiet.TableCount(), 0);
}

// The caption is the form's title, a separator and the translated mode; the fake Translate puts
// the key in angle brackets, so the texts show which key was asked for.
TEST_F(DataGroup, CaptionFollowsTheFormsMode)
{
    struct Case {
        TTask mode;
        const char* title;
        int index;
        const char* caption;  // the form's caption afterwards
    };
    // With a title, appending gives "Orders : <frm_new_record>". Without one, the first group
    // falls back to its main table's caption, but a group with index -1 does not. Report shows the
    // table name and no mode, even though a title is set.
    const Case cases[] = {
        {TTask::ptAppend, "Orders", 0, "Orders : <frm_new_record>"},
        {TTask::ptEdit, "", 0, "ORDERS table : <frm_modify>"},  // the main table's caption
        {TTask::ptDelete, "", -1, " : <frm_delete>"},           // a nested group: always the title
        {TTask::ptReport, "Orders", 0, "ORDERS"},               // a mode without a caption of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        FakeHost fresh;
        fresh.session = ctx;
        fresh.mode = c.mode;
        fresh.title = QString::fromLatin1(c.title);
        FakeView view;
        TDataPanel group(&fresh.form, fresh, c.index);
        group.Task = c.mode;
        group.Table = QStringLiteral("ORDERS");
        group.SetView(&view);
        // Opening has to come first, because the fallback caption belongs to the main table that
        // this call sets up.
        group.OpenData(true, false, QStringLiteral("1=ORDER_ID"), {QStringLiteral("ORDERS")}, {});
        group.ShowData(true, false);
        EXPECT_EQ(fresh.caption, QString::fromLatin1(c.caption));
        // None of the cases is a browse, so the flag is expected to be true in all of them.
        EXPECT_EQ(group.EditFlag(), c.mode != TTask::ptBrowse);
    }
}

// A second top-level group opens no data of its own; when shown, it takes over the table, task,
// link value and rows of the first group.
TEST_F(DataGroup, FurtherGroupsShowTheFirstGroupsData)
{
    host.interactive = true;
    FakeView firstView, secondView;
    firstView.caption = QStringLiteral("Order");
    TDataPanel* first = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), firstView);
    // Table and task deliberately differ from the first group's, so the checks below can tell that
    // both were replaced.
    TDataPanel* second = addGroup(TTask::ptBrowse, QStringLiteral("ANYTHING"), secondView);
    ASSERT_TRUE(first->OpenData(true, false, QStringLiteral("3=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    second->OpenData(true, false, {}, {QStringLiteral("ORDERS")}, {});
    EXPECT_EQ(second->TableCount(), 0);  // opens nothing of its own
    // The first group is shown before the second, which copies from it.
    first->ShowData(true, false);
    second->ShowData(true, true);
    EXPECT_EQ(second->Table, "ORDERS");
    EXPECT_EQ(second->Task, TTask::ptEdit);
    // The same table object, not an equal one. Both groups point at it, so only the group that
    // opened it may release it.
    EXPECT_EQ(second->TableAt(0), first->TableAt(0));
    EXPECT_EQ(second->LinkValue, "3");
    EXPECT_EQ(second->MainRows(), first->MainRows());
    // The first group's caption with the second group's number appended.
    EXPECT_EQ(secondView.caption, "Order2");
    // Only borrowed data is held here, so closing must leave the first group's offline rows in
    // place, as the next line checks.
    second->CloseData();  // closes nothing of the first group's
    EXPECT_TRUE(first->OfflineRows());
}

// Groups hold plain pointers to their children and to the group they are linked to. Deleting
// either must clear those pointers, or a later open or close would follow one that dangles.
TEST_F(DataGroup, FreedChildOrLinkedGroupIsForgotten)
{
    host.interactive = true;
    FakeView view, childView;
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), view);
    auto* child = new TDataPanel(&host.form, host, -1);
    child->Task = TTask::ptBrowseEdit;
    child->Table = QStringLiteral("ORDER_LINES");
    child->SetView(&childView);
    orders->AddChild(child);
    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("3=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    auto* other = new TDataPanel(&host.form, host, -1);
    other->Table = QStringLiteral("ORDER_LINES");
    other->Task = TTask::ptBrowseEdit;
    // Resolves ORDERS through the host's list of groups, so orders has to be in that list and the
    // host interactive at this moment.
    other->ParseLink(QStringLiteral("ORDERS.ORDERS.ORDER_ID=ORDER_ID"), {});
    ASSERT_EQ(other->LinkedGroup(), orders);
    // The parent is still open here, and its list of children must lose the entry at once.
    delete child;
    EXPECT_TRUE(orders->Children().empty());
    orders->CloseData();
    // TearDown calls CloseData on whatever is in this list, so orders must be taken off before it
    // is deleted.
    host.groups.clear();
    delete orders;
    EXPECT_EQ(other->LinkedGroup(), nullptr);
}

// A panel that is a control, as the form's panels are: generated fields lie on it.
class PanelView : public TCustomControl, public FakeView {
public:
    using TCustomControl::TCustomControl;
    // Collects the fields from the control's components, because generated fields are created on
    // the panel and never pushed to FakeView's list. They come in the order of creation, which the
    // test below relies on.
    std::vector<TEdit1*> Fields() override
    {
        std::vector<TEdit1*> fields;
        for (int i = 0; i < ComponentCount(); ++i)
            if (auto* field = dynamic_cast<TEdit1*>(Components(i)))
                fields.push_back(field);
        return fields;
    }
};

// Opens a group with no fields prepared and checks what is generated: which fields, in what order,
// and the place, size and kind of each.
TEST_F(DataGroup, GeneratedFormHasAFieldForEveryFieldOfItsTables)
{
    PanelView panel(&host.form);
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), panel);
    // The flags are the reverse of those in the other tests, and this is the open that generates
    // fields.
    ASSERT_TRUE(orders->OpenData(false, true, QStringLiteral("1=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    // The font height is negative here, so the factor -17/10 makes a positive row height. With a
    // height of -11 it is 187 / 10 = 18, cut to a whole number.
    const int h = panel.Font()->Height() * -17 / 10;
    ASSERT_GT(h, 0);
    struct Expected {
        const char* field;
        const char* table;
        int top, width, height;
        TEdType kind;
        int lookupKind;
    };
    // Rows are h + 2 apart from 5 down: with h = 18 the tops are 5, 25, 45 and so on, and the memo
    // is 90 high. The key ORDER_ID gets no field. CUSTOMER adds NAME, which has an index, but not
    // CITY; ITEMS has no index besides its key and adds nothing. NOTE, with size 40, is 400 wide,
    // and CODE, with size 10, is 100.
    const Expected expected[] = {
        {"NAME", "CUSTOMER", 5, 400, h, TEdType::etEdit, 1},  // lookup fields with an index first
        {"CUSTOMER_ID", "ORDERS", 5 + (h + 2), 100, h, TEdType::etEdit, 0},
        {"ITEM_ID", "ORDERS", 5 + 2 * (h + 2), 100, h, TEdType::etEdit, 0},
        {"NOTE", "ORDERS", 5 + 3 * (h + 2), 400, h, TEdType::etEdit, 0},
        {"CODE", "ORDERS", 5 + 4 * (h + 2), 100, h, TEdType::etEdit, 0},
        {"REMARKS", "ORDERS", 5 + 5 * (h + 2), 500, 5 * h, TEdType::etMemo, 0},  // a memo of size 10
    };
    const std::vector<TEdit1*> fields = panel.Fields();
    // Must stop the test on a mismatch, because the loop indexes both lists together.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].field);
        const TEdit1& f = *fields[i];
        EXPECT_EQ(f.Source().FieldName, QString::fromLatin1(expected[i].field));
        EXPECT_EQ(f.Source().TableName, QString::fromLatin1(expected[i].table));
        // The left edge is the same for each field, and the tab number is its place in the order
        // of creation.
        EXPECT_EQ((std::array{f.Left(), f.Top(), f.Width(), f.Height(), f.TabNumber}),
                  (std::array{230, expected[i].top, expected[i].width, expected[i].height, int(i)}));
        EXPECT_EQ(f.Typ, expected[i].kind);
        EXPECT_EQ(f.Source().LookupKind, expected[i].lookupKind);
        EXPECT_TRUE(f.Source().SchemaField);
        EXPECT_EQ(f.LCaption, QString::fromLatin1(expected[i].field) + " caption");
    }
    EXPECT_EQ(fields[0]->Source().IndexName, "CUSTOMER_NAME");
    QString index;
    // The group's own key field is found with its index name; the key of CUSTOMER is not, although
    // ORDERS links to that table.
    EXPECT_TRUE(orders->FindRelation(*schema->FindTable("ORDERS")->keyField, index));
    EXPECT_EQ(index, "ORDERS_KEY");
    EXPECT_FALSE(orders->FindRelation(*schema->FindTable("CUSTOMER")->keyField, index));  // another table's
}

// The inspector reads a group as a list of texts by row number and changes it through the same
// numbers, so a row that moves breaks both directions.
TEST_F(DataGroup, InspectorRowsShowAndChangeTheGroup)
{
    host.interactive = true;
    FakeView ordersView, linesView;
    TDataPanel* orders = addGroup(TTask::ptEdit, QStringLiteral("ORDERS"), ordersView);
    TDataPanel* lines = addGroup(TTask::ptBrowseEdit, QStringLiteral("ORDER_LINES"), linesView);
    ASSERT_TRUE(orders->OpenData(true, false, QStringLiteral("3=ORDER_ID"), {QStringLiteral("ORDERS")}, {}));
    // Links the detail without opening it; rows 1 and 3 below show the parent and the relation
    // found here.
    lines->ParseLink(QStringLiteral("ORDERS.ORDERS.ORDER_ID=ORDER_ID"), {});
    lines->DisplayType = 1;
    const QStringList values = lines->FillPropertyList();
    ASSERT_EQ(values.size(), 13);
    EXPECT_EQ(values.mid(0, 5), (QStringList{"0", "1", "0", "2", "5"}));  // parent 1, link: the 2nd relation
    EXPECT_EQ(values[9], "1");
    EXPECT_EQ(orders->FillPropertyList()[2], "2");  // ORDERS is the schema's third table
    // Choices count from <Empty> as 0, which explains the values above: parent 1 is ORDERS.
    EXPECT_EQ(lines->GetPickList(1), (QStringList{"<Empty>", "ORDERS", "ORDER_LINES"}));
    // Counted the same way, link 2 is ORDER_ID, after <Empty> and LINE_ID.
    EXPECT_EQ(lines->GetPickList(3), (QStringList{"<Empty>", "LINE_ID caption", "ORDER_ID caption"}));

    struct Case {
        int row;
        const char* value;
        std::function<bool(const TDataPanel&)> holds;
    };
    // The changes are applied in this order to one group and are not undone between cases. The
    // 36-character name in row 5 is cut to 30, and a text that is no number gives 0 in row 12.
    const Case cases[] = {
        {4, "Delete Record", [](const TDataPanel& g) { return g.Task == TTask::ptDelete; }},
        {9, "Tree", [](const TDataPanel& g) { return g.DisplayType == 2; }},
        {3, "<Empty>", [](const TDataPanel& g) { return g.LinkRelation == nullptr; }},
        {5, "A_NAME_LONGER_THAN_THIRTY_CHARACTERS", [](const TDataPanel& g) { return g.DefaultValues.size() == 30; }},
        {12, "x", [](const TDataPanel& g) { return g.LocalData == 0; }},
        {0, "Query", [](const TDataPanel& g) { return g.SourceKind == TGroupSource::Query; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        lines->SetProperty(c.row, QString::fromLatin1(c.value));
        EXPECT_TRUE(c.holds(*lines));
    }
    // One fewer than the 13 values of FillPropertyList, so the two lists must not be taken to have
    // the same length.
    EXPECT_EQ(TDataPanel::DisplayedRows().size(), 12u);
}

// Without a user interface, a browse group prepares its query but does not run it.
TEST_F(DataGroup, HeadlessBrowseLeavesItsQueryClosed)
{
    host.noUi = true;
    // Starts as an edit to show that opening the browse group changes the mode of the form itself.
    host.mode = TTask::ptEdit;
    FakeView view;
    TDataPanel* group = addGroup(TTask::ptBrowse, QStringLiteral("CUSTOMER"), view);
    // The source is blank, yet MainRows is set afterwards: this group falls back to its own Table,
    // unlike the editing group in the test of a first group without a source.
    EXPECT_TRUE(group->OpenData(true, false, {}, {QString()}, {}));
    EXPECT_EQ(host.mode, TTask::ptBrowse);
    EXPECT_TRUE(host.noUiBrowse);
    ASSERT_TRUE(group->MainRows());
    // The query exists but holds no rows yet, so code that needs them has to open it first.
    EXPECT_FALSE(group->MainRows()->isActive());
}

// Writes a group with two children to a form record, reads it into another group and compares them
// property by property. A property added to the record should be set and compared here too.
TEST_F(DataGroup, RecordReadsBackAsWrittenWithItsChildren)
{
    TDataPanel group(&host.form, host, 0);
    group.LinkExpression = QStringLiteral("7=ORDER_ID");
    group.Table = QStringLiteral("ORDERS");
    group.Task = TTask::ptEdit;
    group.SourceKind = TGroupSource::Application;
    // The second relation of ORDER_LINES, counted from the table's first one. Reading back must
    // give this same relation object of the schema, not a copy.
    group.LinkRelation = schema->Relation(schema->FindTable(QStringLiteral("ORDER_LINES"))->rel0 + 1);
    group.LinkRelation->id = 4242;
    group.DefaultValues = QStringLiteral("DEF");
    group.TableValues = QStringLiteral("TV");
    group.ChangePrompt = 3;
    group.DisplayType = 1;
    group.UniqueField = QStringLiteral("ORDER_ID");
    group.UniqueTable = QStringLiteral("ORDERS");
    group.LocalData = 1;
    for (const char* name : {"ORDER_LINES", "_NOTES"}) {
        auto* child = new TDataPanel(&host.form, host, -1);
        child->Table = QString::fromLatin1(name);
        child->Task = TTask::ptBrowseEdit;
        child->LinkExpression = QStringLiteral("ORDERS.ORDERS.ORDER_ID=ORDER_ID");
        group.AddChild(child);
    }
    TRes out;
    group.SaveToRes(out);

    TRes in(out.Memory());
    // The caller reads the kind word, and LoadFromRes starts after it; leaving this out would make
    // it read from the wrong place.
    ASSERT_EQ(in.ReadKindWord(), 11001);
    TDataPanel read(&host.form, host, -1);
    read.LoadFromRes(in);
    // The reader must stop exactly after the end tag, children included, or whatever follows in a
    // form file would be read from the wrong position.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(read.LinkExpression, "7=ORDER_ID");
    EXPECT_EQ(read.Table, "ORDERS");
    EXPECT_EQ(read.Task, TTask::ptEdit);
    EXPECT_EQ(read.LinkRelation, group.LinkRelation);
    EXPECT_EQ((QStringList{read.DefaultValues, read.TableValues, read.UniqueField, read.UniqueTable}),
              (QStringList{"DEF", "TV", "ORDER_ID", "ORDERS"}));
    EXPECT_EQ((std::array{read.ChangePrompt, qint32(read.DisplayType), read.LocalData}), (std::array{3, 1, 1}));
    // Open arguments come with an open request, as shown further down, not with the record.
    EXPECT_TRUE(read.OpenArgumentList().isEmpty());
    ASSERT_EQ(read.Children().size(), 2u);
    EXPECT_EQ(read.Children()[0]->Table, "ORDER_LINES");
    EXPECT_EQ(read.Children()[1]->Table, "e_NOTES");  // a name that begins with "_"
    // Children read from a record are marked as nested by index -1 and start hidden.
    EXPECT_EQ(read.Children()[0]->GroupIndex(), -1);
    EXPECT_FALSE(read.Children()[0]->Visible());
    EXPECT_EQ(read.Children()[0]->LinkExpression, "ORDERS.ORDERS.ORDER_ID=ORDER_ID");

    // Reading keeps a top-level group's stored link as data; the open gives it the
    // expression the form is opened with, its children keep theirs, and all take the open's
    // arguments.
    TRes again(out.Memory());
    again.ReadKindWord();
    // Index 0 makes this a top-level group, unlike the earlier one with -1; the open request
    // replaces the link of such a group.
    TDataPanel top(&host.form, host, 0);
    top.LoadFromRes(again);
    EXPECT_EQ(top.LinkExpression, "7=ORDER_ID");
    top.TakeOpenRequest(QStringLiteral("5=ORDER_ID"), {QStringLiteral("WORK.ORDERS")});
    EXPECT_EQ(top.LinkExpression, "5=ORDER_ID");
    EXPECT_EQ(top.OpenArgumentList(), QStringList{"WORK.ORDERS"});
    EXPECT_EQ(top.Children()[0]->LinkExpression, "ORDERS.ORDERS.ORDER_ID=ORDER_ID");
    EXPECT_EQ(top.Children()[1]->OpenArgumentList(), QStringList{"WORK.ORDERS"});
}

TEST_F(DataGroup, ReservedTableNamesAndTruncatedRecords)
{
    // Paired by position with the list below: _CODE and _MREC lose their underscore, another name
    // with a leading underscore gets an e before it, and a plain name stays as it is.
    const QStringList names{"_CODE", "_MREC", "_X", "PLAIN"};
    const QStringList read{"CODE", "MREC", "e_X", "PLAIN"};
    for (int i = 0; i < names.size(); ++i) {
        TRes out;
        // A record written by hand with just the table name, under tag 2, and the end tag, so the
        // reader must also accept a record that leaves out the other properties.
        out.WriteKindWord(11001);
        out.WriteString(2, names[i]);
        out.WriteEndTag();
        TRes in(out.Memory());
        in.ReadKindWord();
        TDataPanel group(&host.form, host, 0);
        group.LoadFromRes(in);
        EXPECT_EQ(group.Table, read[i]);
    }
    TRes out;
    TDataPanel group(&host.form, host, 0);
    group.Table = QStringLiteral("ORDERS");
    group.SaveToRes(out);
    // Dropping the last three bytes damages the end of the record. Loading must raise then, and
    // not return as if the group were complete.
    TRes cut(out.Memory().left(out.Memory().size() - 3));
    cut.ReadKindWord();
    TDataPanel partial(&host.form, host, 0);
    EXPECT_THROW(partial.LoadFromRes(cut), Exception);
}

}  // namespace
}  // namespace zentra::test
