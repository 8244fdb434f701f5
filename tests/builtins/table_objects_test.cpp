// Scripts walk, read and write data sets held by handle: queries of "start_sql" blocks,
// working copies of schema tables, statement-building table queries and in-memory
// tables, on the session's SQLite file. Wrong handles are script errors naming them.

#include "builtins/data/table_object_handles.h"
#include "builtins/forms/script_form_data.h"
#include "platform/db/connection.h"
#include "platform/format/number_text.h"
#include "script/format_bridge.h"
#include "storage/query/zquery.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/table_builtins.h"
#include "tests/builtins/builtins_fixture.h"

namespace zentra::test {
namespace {

using TableObjects = BuiltinsFixture;

TEST_F(TableObjects, AQueryIsWalkedAndReadByNameAndByComponentField)
{
    exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('C3', 'Cy', 2.5)"));
    run(QStringLiteral(R"(start_sql "Q" "ZENTRA"
  SELECT CODE, NAME, AMOUNT FROM CUST ORDER BY CODE
end_sql
call RunEmbSQL("Q")
q = QueryByName("Q")
n = TRecordCount(q)
f = TFieldCount(q)
second = TGetFldName(q, 1)
call TFirst(q)
first = Q.CODE
total = 0
names = ""
for i = 1 to n + 1
  eof = TEOF(q)
  if eof = 0 then
    total = total + TGetFld(q, "AMOUNT")
    names = strcat(names, Q.NAME)
    call TNext(q)
  endif
next
atend = TEOF(q)
call TLast(q)
last = TGetFld(q, "code")
rec = TRecNo(q)
call TPrior(q)
prior = Q.CODE
moved = QueryRecNo(q, 1)
num = TGetFldNum(q, "AMOUNT")
missing = TGetFld(q, "NOPE"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("n"), "3");
    EXPECT_EQ(var("f"), "3");
    EXPECT_EQ(var("second"), "NAME");
    EXPECT_EQ(var("first"), "A1");
    EXPECT_EQ(var("total"), "14.5");
    EXPECT_EQ(var("names"), "AnnBobCy");
    EXPECT_EQ(var("atend"), "1");
    EXPECT_EQ(var("last"), "C3");
    EXPECT_EQ(var("rec"), "3");
    EXPECT_EQ(var("prior"), "B2");
    EXPECT_EQ(var("moved"), "1");
    EXPECT_EQ(var("num"), "00000000000000005.000000000000000");
    EXPECT_EQ(var("missing"), "");
}

// TGetFld gives a number field as its number where an expression keeps numbers: what the
// script sees (each field's text, the sums of them) is what the field's text gives, with
// the rows' settings, when they differ from the engine's too.
TEST_F(TableObjects, NumberFieldsReadAsTheirTexts)
{
    exec(QStringLiteral("DELETE FROM CUST"));
    const char* const amounts[] = {"0.1",   "0.2", "0.3333333333333333",  "1e16",  "-2.25",      "NULL",
                                   "'abc'", "12",  "1234567890123456789", "2.675", "0.000012345"};
    int n = 0;
    for (const char* amount : amounts)
        exec(QStringLiteral("INSERT INTO CUST (CODE, NAME, AMOUNT) VALUES ('C%1', 'N', %2)")
                 .arg(n++)
                 .arg(QString::fromLatin1(amount)));
    const QString script = QStringLiteral(R"(start_sql "Q" "ZENTRA"
  SELECT AMOUNT FROM CUST ORDER BY CUST_ID
end_sql
call RunEmbSQL("Q")
q = QueryByName("Q")
n = TRecordCount(q)
call TFirst(q)
texts = ""
total = 0
direct = 0
for i = 1 to n
  v = TGetFld(q, "AMOUNT")
  texts = strcat(texts, v, "|")
  total = total + v
  direct = direct + TGetFld(q, "AMOUNT")
  call TNext(q)
next)");
    const FormatSettings engineFormat = host->Format();
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        FormatSettings rowsFormat = ctx->Connection->formatSettings();
        rowsFormat.decimalSeparator = separator;
        ctx->Connection->setFormatSettings(rowsFormat);
        // The texts as the rows write them, and the sum as the script adds texts.
        QString texts;
        double total = 0;
        const auto add = [&](const QString& text) {
            texts += text + u'|';
            total =
                StrToFloatApp(FloatToStr(total + StrToFloatApp(text, 0, engineFormat), engineFormat), 0, engineFormat);
        };
        for (const double v : {0.1, 0.2, 0.3333333333333333, 1e16, -2.25})
            add(FloatToStr(v, rowsFormat));
        add(QString());
        add(QStringLiteral("abc"));
        add(QStringLiteral("12"));
        add(FloatToStr(1234567890123456789.0, rowsFormat));  // stored as a real
        add(FloatToStr(2.675, rowsFormat));
        add(FloatToStr(0.000012345, rowsFormat));
        run(script);
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        EXPECT_EQ(var("texts"), texts) << QString(separator).toStdString();
        EXPECT_EQ(var("total"), FloatToStr(total, engineFormat)) << QString(separator).toStdString();
        EXPECT_EQ(var("direct"), var("total")) << QString(separator).toStdString();
    }
}

// A loop's field reads find the field again once the same query is opened on other
// columns (its fields made anew, perhaps where the old ones were), or while it edits.
TEST_F(TableObjects, FieldsReadByNameFollowTheQueryOpenedAgain)
{
    auto query = std::make_shared<TZQuery>(ctx);
    const QString handle = storage_handles::Put(query);
    const QString script = QStringLiteral(R"(call TFirst(%1)
b = TGetFld(%1, "B")
lower = TGetFld(%1, "b")
c = TGetFld(%1, "C"))")
                               .arg(handle);
    const struct {
        const char* sql;
        const char *b, *lower, *c;
    } openings[] = {
        {"SELECT 1 AS A, 2 AS B", "2", "2", ""},
        {"SELECT 3 AS B, 'x' AS C", "3", "3", "x"},
        {"SELECT 'y' AS C, 4.5 AS A, 5 AS B", "5", "5", "y"},
        {"SELECT 'y' AS C, 4.5 AS A, 5 AS B", "5", "5", "y"},  // the same columns again
    };
    for (const auto& opening : openings) {
        query->Activate(false);
        query->SQL = QStringList{QString::fromLatin1(opening.sql)};
        query->Activate(true);
        run(script);
        EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
        EXPECT_EQ(var("b"), opening.b) << opening.sql;
        EXPECT_EQ(var("lower"), opening.lower) << opening.sql;
        EXPECT_EQ(var("c"), opening.c) << opening.sql;
    }
    storage_handles::Release(handle);
}

TEST_F(TableObjects, AWorkingCopyIsEditedAppendedAndDeleted)
{
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TFirst(t)
code = TGetFld(t, "CODE")
found = SeekUIndex(t, 2)
call TEdit(t)
call TSetFld(t, "NAME", "Bobby")
call TPost(t)
call TAppend(t)
call TSetFld(t, "CODE", "D4")
call TSetFld(t, "NAME", "Dee")
call TSetFld(t, "AMOUNT", "3")
call TPost(t)
n = TRecordCount(t)
call TFirst(t)
call TDelete(t)
call CloseTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("code"), "A1");
    EXPECT_EQ(var("found"), "1");
    EXPECT_EQ(var("n"), "3");
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CODE = 'B2'"), "Bobby");
    EXPECT_EQ(row("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'D4'"), "Dee|3");
    EXPECT_EQ(countOutside("CUST"), 2);  // A1 deleted
}

TEST_F(TableObjects, ATableQueryBuildsInsertsAndUpdatesFromPairs)
{
    run(QStringLiteral(R"(t = OpenApplTable("CUST")
call TAppend(t)
call TSetFld(t, "CODE", "E5")
call TSetFld(t, "NAME", "O'Neil")
call TSetFld(t, "AMOUNT", "8")
call TPost(t)
call TEdit(t)
call TSetFld(t, "CUST_ID", "1")
call TSetFldTbl(t, "NAME", "Annie")
call TPost(t)
call CloseApplTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(row("SELECT NAME, AMOUNT FROM CUST WHERE CODE = 'E5'"), "O'Neil|8");
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CUST_ID = 1"), "Annie");
    EXPECT_EQ(row("SELECT COUNT(*) FROM CUST"), "3");
}

TEST_F(TableObjects, NamesFromScriptsAreCheckedAgainstTheSchema)
{
    // An unknown table opens nothing; an unknown field is logged and builds no statement.
    run(QStringLiteral(R"(bad = OpenApplTable("CUST; DROP TABLE CUST")
t = OpenApplTable("CUST")
call TAppend(t)
call TSetFld(t, "CODE) VALUES ('x'); DROP TABLE CUST; --", "1")
call TPost(t)
call CloseApplTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 1);
    EXPECT_TRUE(RunState().LastError.contains("no table")) << RunState().LastError.toStdString();
    EXPECT_EQ(var("bad"), "");
    EXPECT_EQ(countOutside("CUST"), 2);
}

TEST_F(TableObjects, AnInMemoryTableIsDefinedFilledAndFoundByName)
{
    run(QStringLiteral(R"(m = TCreateClientStart(0)
call TAddFld(m, "CODE", 1, 10)
call TAddFld(m, "QTY", 3)
call TAddIndex(m, "BYCODE", "CODE")
call TCreateClientEnd(m)
call TAppend(m)
call TSetFld(m, "CODE", "x")
call TSetFld(m, "QTY", "4")
call TPost(m)
call TAppend(m)
call TSetFld(m, "CODE", "y")
call TSetFld(m, "QTY", "6")
call TPost(m)
call TSetName(m, "MEM")
hit = TLocate(m, "CODE", "y")
qty = MEM.QTY
dq = get_datafield("MEM", "QTY")
n = TRecordCount(m)
call TEmptyData(m)
empty = TRecordCount(m)
call TFreeClientDataSet(m)
gone = MEM.QTY)"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("hit"), "1");
    EXPECT_EQ(var("qty"), "6");
    EXPECT_EQ(var("dq"), "6");
    EXPECT_EQ(var("n"), "2");
    EXPECT_EQ(var("empty"), "0");
    EXPECT_EQ(var("gone"), "");
}

TEST_F(TableObjects, TextListsCarryMemoFields)
{
    run(QStringLiteral(R"(t = OpenTable("CUST")
call TFirst(t)
call TEdit(t)
call TSetFld(t, "NAME", "line one")
call TPost(t)
l = TGetMemoFld(t, "NAME")
c = GetLst(l)
n = GetLstCount(c)
first = GetLstItem(c, 0)
beyond = GetLstItem(c, 5)
call FreeLst(c)
call FreeLst(l)
call CloseTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("n"), "1");
    EXPECT_EQ(var("first"), "line one");
    EXPECT_EQ(var("beyond"), "");
    EXPECT_FALSE(storage_handles::Find<QStringList>(var("c")));
}

// Each call names a handle that is stale, freed, of another class or no number: the
// statement fails with an error naming the handle, and the run goes on.
TEST_F(TableObjects, WrongHandlesAreScriptErrorsNamingThem)
{
    struct Case {
        const char* statement;
        const char* named;
    };
    const Case cases[] = {
        {"x = TEOF(987654)", "987654"},
        {"call TNext(987654)", "987654"},
        {"x = TGetFld(0, \"CODE\")", "0"},
        {"call TNext(freed)", ""},
        {"call TAddFld(t, \"A\", 1)", ""},  // a working copy is no in-memory table
        {"call TFirst(\"abc\")", "abc"},
        {"x = GetLstCount(t)", ""},
        {"x = TGetFld(freed, \"CODE\")", ""},
        {"x = TEOF(\"00987654\")", "00987654"},
        {"x = TEOF(\"1234567890123456789\")", "1234567890123456789"},
    };
    for (const Case& c : cases) {
        RunState() = ScriptRunState{};
        run(QStringLiteral("t = OpenTable(\"CUST\")\nfreed = OpenTable(\"CUST\")\ncall CloseTable(freed)\n")
            + QLatin1String(c.statement) + QStringLiteral("\ndone = 1\ncall CloseTable(t)"));
        EXPECT_EQ(RunState().ErrorCount, 1) << c.statement;
        const QString statement = QLatin1String(c.statement);
        const QString named =
            *c.named ? QString::fromLatin1(c.named) : var(statement.contains(QLatin1String("freed")) ? "freed" : "t");
        EXPECT_TRUE(RunState().LastError.contains(named)) << c.statement << ": " << RunState().LastError.toStdString();
        EXPECT_EQ(var("done"), "1") << c.statement;
    }

    // A live handle written with a leading zero or blanks still names its object.
    RunState() = ScriptRunState{};
    run(QStringLiteral(R"(t = OpenTable("CUST")
zeroed = strcat("0", t)
blanked = strcat(" ", t)
a = TEOF(zeroed)
b = TEOF(blanked)
call CloseTable(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("a"), "0");
    EXPECT_EQ(var("b"), "0");
}

// A loop names the same handle at every call: a handle released since, or rows their
// owner has let go, name no data set, even where the object itself still lives; two
// handles named in turn each give their own rows.
TEST_F(TableObjects, AHandleFoundBeforeIsFoundAgainOnlyWhileItNamesItsRows)
{
    const auto openQuery = [this](const char* sql) {
        auto query = std::make_shared<TZQuery>(ctx);
        query->SQL = QStringList{QString::fromLatin1(sql)};
        query->Activate(true);
        return query;
    };
    const auto one = openQuery("SELECT 1 AS A");
    const auto two = openQuery("SELECT 2 AS A");
    const QString first = storage_handles::Put(one);
    const QString second = storage_handles::Put(two);
    run(QStringLiteral("a = TGetFld(%1, \"A\")\nb = TGetFld(%2, \"A\")\nc = TGetFld(%1, \"A\")\ncall TNext(%2)\n"
                       "d = TEOF(%2)\ne = TEOF(%1)")
            .arg(first, second));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(QStringList({var("a"), var("b"), var("c"), var("d"), var("e")}).join(u','), "1,2,1,1,0");

    storage_handles::Release(first);  // the test still holds the query
    RunState() = ScriptRunState{};
    run(QStringLiteral("x = TGetFld(%1, \"A\")").arg(first));
    EXPECT_EQ(RunState().ErrorCount, 1);
    EXPECT_TRUE(RunState().LastError.contains(first)) << RunState().LastError.toStdString();

    db::Dataset* lent = one.get();
    const QString borrowed = LendRows({nullptr, [&lent] { return lent; }});
    RunState() = ScriptRunState{};
    run(QStringLiteral("x = TGetFld(%1, \"A\")").arg(borrowed));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("x"), "1");
    lent = nullptr;  // the owner lets its rows go; the handle stays
    run(QStringLiteral("call TFirst(%1)").arg(borrowed));
    EXPECT_EQ(RunState().ErrorCount, 1);
    storage_handles::Release(borrowed);
    storage_handles::Release(second);
}

TEST_F(TableObjects, QueriesAProcedureLeavesOpenGoWithIt)
{
    const int before = host->Queries().Count();
    for (int i = 0; i < 20; ++i)
        run(QStringLiteral(R"(start_sql "*" "ZENTRA"
  SELECT CODE FROM CUST
end_sql
q = QueryByName()
call TExecute(q)
c = TGetFld(q, "CODE"))"));
    procedure.reset();
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(host->Queries().Count(), before);
}

TEST_F(TableObjects, WhatARunLeavesOpenGoesWithIt)
{
    run(QStringLiteral(R"(t = OpenTable("CUST")
a = OpenApplTable("CUST")
m = TCreateClientStart(0)
call TFirst(t)
l = TGetMemoFld(t, "NAME")
code = TGetFld(t, "CODE"))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("code"), "A1");
    const QStringList handles{var("t"), var("a"), var("m"), var("l")};
    for (const QString& handle : handles)
        EXPECT_TRUE(FindTableObject(handle) || storage_handles::Find<QStringList>(handle)) << handle.toStdString();
    procedure.reset();
    for (const QString& handle : handles)
        EXPECT_FALSE(FindTableObject(handle) || storage_handles::Find<QStringList>(handle)) << handle.toStdString();
}

// Closing the application's tables: on the main session, whose forms and lists work on,
// the working copies scripts opened stay open and only lose their pending changes; on any
// other session they are closed and freed. The queries scripts made stay either way.
TEST_F(TableObjects, ClosingTheApplicationsTablesCancelsOnTheMainSessionAndFreesOnOthers)
{
    const QString opened = QStringLiteral(R"(start_sql "Q" "ZENTRA"
  SELECT CODE FROM CUST ORDER BY CODE
end_sql
call RunEmbSQL("Q")
q = QueryByName("Q")
t = OpenTable("CUST")
call TFirst(t)
call TEdit(t)
call TSetFld(t, "NAME", "Changed")
call CloseApplTables()
n = TRecordCount(q)
)");
    TZThread* const main = app.MainContext;
    app.MainContext = ctx;
    run(opened + QStringLiteral(R"(name = TGetFld(t, "NAME")
call TPost(t))"));
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("n"), "2");
    EXPECT_EQ(var("name"), "Ann");
    EXPECT_TRUE(FindTableObject(var("t")));
    procedure.reset();

    app.MainContext = nullptr;  // the script's session is not the main one
    run(opened);
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();
    EXPECT_EQ(var("n"), "2");
    EXPECT_FALSE(FindTableObject(var("t")));
    app.MainContext = main;
    EXPECT_EQ(row("SELECT NAME FROM CUST WHERE CODE = 'A1'"), "Ann");
}

// The form runtime's side, as far as these built-ins ask it: one top form with the table
// CUST in its first data group and a component "GRID" holding a query.
class FakeForms : public ScriptFormData {
public:
    QString gridHandle;
    bool TableFieldValue(const QString& table, const QString& field, QString& value, int& typeCode) override
    {
        if (table != u"CUST" || field.compare(QLatin1String("NAME"), Qt::CaseInsensitive) != 0)
            return false;
        value = QStringLiteral("Ann");
        typeCode = 1;
        return true;
    }
    QString ComponentDataSet(const QString& name) override { return name == u"GRID" ? gridHandle : QString(); }
    QString PanelTable(const QString&, const QString&) override { return {}; }
    bool ClearSelection(const QString&) override { return false; }
    bool SumColumn(const QString&, const QString&, const QString&, const QString&, const QString&, double& sum) override
    {
        sum = 125000;
        return true;
    }
    QString FormSql(const QString&) override { return {}; }
    bool CurrentRecord(QString& table, QString& key) override
    {
        table = QStringLiteral("CUST");
        key = QStringLiteral("2");
        return true;
    }
    bool FieldsSum(void*, const QString&, int, int, double&) override { return false; }
    bool FieldPanelRow(void*, int&) override { return false; }
    bool AdjustPanelRow(const QString&, const QString&, int&) override { return false; }
    QString EventAutoNum() override { return {}; }
    bool DataField(const QString&, QString&, QString&) override { return false; }
};

TEST_F(TableObjects, FieldReferencesAndFormSumsGoThroughTheFormRuntime)
{
    const QString script = QStringLiteral(R"(name = CUST!NAME
other = CUST!CODE
g = GRID.CODE
s = DSum("G", "CUST", "AMOUNT", "", "")
t = CursorTableName()
k = CursorRecordID())");
    // Without the form runtime the form parts read empty.
    run(script);
    EXPECT_EQ(var("name") + var("g") + var("s") + var("t"), "");
    EXPECT_EQ(RunState().ErrorCount, 0) << RunState().LastError.toStdString();

    FakeForms forms;
    auto grid = std::make_shared<TZQuery>(ctx);
    grid->SQL = QStringList{QStringLiteral("SELECT CODE FROM CUST ORDER BY CODE DESC")};
    grid->Activate(true);
    forms.gridHandle = storage_handles::Put(grid);
    host->SetFormData(&forms);
    run(script);
    host->SetFormData(nullptr);
    EXPECT_EQ(var("name"), "Ann");
    EXPECT_EQ(var("other"), "");
    EXPECT_EQ(var("g"), "B2");
    EXPECT_EQ(var("s"), "12.5");
    EXPECT_EQ(var("t") + var("k"), "CUST2");
    storage_handles::Release(forms.gridHandle);
}

}  // namespace
}  // namespace zentra::test
