// The default forms of a table or a SELECT: the code each generator writes, line for line;
// the files read back with their groups, lists, navigators, bands and cells; names that
// are reserved words or hold blanks; and what is refused before anything is written.

#include "controls/dlist.h"
#include "controls/element_nav.h"
#include "controls/register_controls.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/edit_field.h"
#include "forms/form_file.h"
#include "platform/base/exception.h"
#include "reports/default_forms.h"
#include "reports/report_form.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_rewrite.h"
#include "tests/forms/form_fixture.h"

#include <QFile>

#include <map>

namespace zentra::test {
namespace {

// Fixture for the generator tests. A test fills a query, has a generator write a form file into
// the fixture's folder, then reads that file back with load() and checks the components, so it
// covers both what is written and whether it can be read. The two script tests compare the code
// lines directly and write no file.
class DefaultForms : public FormFixture {
protected:
    void SetUp() override
    {
        // The base comes first: the two registrations below dereference the runtime, which has to
        // exist by then.
        FormFixture::SetUp();
        RegisterFormControls(*runtime);
        reports::AddReportElements(runtime->Elements);
    }

    // Reads a written file into a fresh form without an owner. The caller holds the only owning
    // pointer, so component pointers taken from the form are valid only while it lives.
    std::unique_ptr<TDForm> load(const QString& name)
    {
        auto form = std::make_unique<TDForm>(nullptr, runtime.get());
        LoadFormResource(*form, FormFileLocation{dir.path(), name});
        return form;
    }

    bool exists(const QString& name) const { return QFile::exists(dir.filePath(name)); }

    // Every component of a kind the form owns, through the panels that own theirs.
    template <class T>
    static std::vector<T*> all(const TComponent& owner)
    {
        // Collects depth first: a component comes before the ones it owns, and siblings keep their
        // order. The tests that compare field lists depend on this order.
        std::vector<T*> found;
        for (int i = 0; i < owner.ComponentCount(); ++i) {
            // The cast also accepts classes derived from T, so asking for a base class finds its
            // descendants too.
            if (auto* c = dynamic_cast<T*>(owner.Components(i)))
                found.push_back(c);
            // The search goes into each component whether or not it matched, so a control nested
            // in a panel of another kind is still found.
            for (T* inner : all<T>(*owner.Components(i)))
                found.push_back(inner);
        }
        return found;
    }
};

TEST_F(DefaultForms, BrowseCodeOfATableWithItsDoubleClickAndRecordProcedures)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("CUSTOMER");
    // Naming an edit form is what brings in Lst_DblClick; the test below names none and expects
    // the procedure to be absent.
    query.editFormFile = QStringLiteral("CUSTOMER_E.FM");
    query.recordProcedures = true;
    // The literal opens right at "lib" and closes after a line break, so split() yields an empty
    // last element: the generated code has to end with an empty line. The comparison is exact,
    // blanks and empty lines included.
    const QStringList expected = QStringLiteral(R"(lib

proc Panels_Start()

     start_sql "DATA" "ZENTRA"
           SELECT * FROM [CUSTOMER]
     end_sql

     q = QueryByName("DATA")
     call SetFetchRowCount(q,100)
     call TPrepare(q)

end

proc Form_Start()

     call SetCaption("CUSTOMER")

end

proc Lst_DblClick()

     call OpenForm("ptEdit","CUSTOMER_E.FM","WORK.CUSTOMER",1,"?=CUST_ID")

end

proc my_new_record()

     start_sql "*" "ZENTRA"
         INSERT INTO [CUSTOMER] ([CUST_ID]) SELECT 0
     end_sql
     q1 = QueryByName()
     call TExecute(q1)
     call FreeEmbSQL(q1)

end

proc my_del_record()

     start_sql "*" "ZENTRA"
         DELETE FROM [CUSTOMER] WHERE ([CUST_ID]=:R)
     end_sql
     q1 = QueryByName()
     val = TGetFld(q,"CUST_ID")
     call TSetParam(q1,"R",val)
     call TExecute(q1)
     call FreeEmbSQL(q1)
end
)")
                                     .split(u'\n');
    // The query names no key column. CUST_ID in the double click and in the record procedures
    // comes from the table definition passed here.
    EXPECT_EQ(reports::BrowseFormScript(query, schema->FindTable(QStringLiteral("CUSTOMER"))), expected);
}

TEST_F(DefaultForms, SqlLinesAreCopiedElevenBlanksInWithoutEmptyOnesAndPrepareIsOptional)
{
    reports::DefaultFormQuery query;
    // Four lines go in, one empty and one of blanks only; just the two with text may come out.
    query.sql =
        QStringList{QStringLiteral("SELECT NAME"), QString(), QStringLiteral("   "), QStringLiteral("FROM CUSTOMER")};
    query.caption = QStringLiteral("Names");
    query.prepare = false;
    // A bare SELECT has no table definition to pass, hence the null pointer. It is accepted here
    // because neither an edit form nor record procedures, which need a key, are asked for.
    const QStringList lines = reports::BrowseFormScript(query, nullptr);
    const int start = int(lines.indexOf(QStringLiteral("     start_sql \"DATA\" \"ZENTRA\"")));
    ASSERT_GE(start, 0);
    // Taking three lines, with end_sql as the third, also proves that nothing is left between or
    // after the two SQL lines.
    EXPECT_EQ(lines.mid(start + 1, 3),
              (QStringList{QStringLiteral("           SELECT NAME"), QStringLiteral("           FROM CUSTOMER"),
                           QStringLiteral("     end_sql")}));
    EXPECT_FALSE(lines.contains(QStringLiteral("     call TPrepare(q)")));
    EXPECT_FALSE(lines.contains(QStringLiteral("proc Lst_DblClick()")));
    EXPECT_TRUE(lines.contains(QStringLiteral("     call SetCaption(\"Names\")")));
}

TEST_F(DefaultForms, ReportCodeOfATable)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("ORDERS");
    // Unlike the browse code, a report opens and executes its query inside Form_Start, and the
    // parameter lines are written as script comments. This literal closes directly after "end", so
    // no empty last line is expected.
    const QStringList expected = QStringLiteral(R"(lib

proc Form_Start()

     start_sql "DATA" "ZENTRA"
           SELECT * FROM [ORDERS]
     end_sql

     q = QueryByName("DATA")
     call SetFetchRowCount(q,100)

     ' call TSetParam( q, "PARAMNAME1", VALUE1)
     ' call TSetParam( q, "PARAMNAME2", VALUE2)
     ' call TSetParam( q, "PARAMNAME3", VALUE3)

     call TExecute(q)


     call SetCaption("ORDERS")

end)")
                                     .split(u'\n');
    EXPECT_EQ(reports::ReportFormScript(query), expected);
}

TEST_F(DefaultForms, TheBrowseFormOfATableReadsBackAsAGridWithItsNavigator)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("customer");  // as the schema spells it, whatever was typed
    // Given without its extension on purpose: the OpenForm line checked at the end has to name
    // CUSTOMER_E.FM.
    query.editFormFile = QStringLiteral("CUSTOMER_E");
    // The table was typed in lower case, yet the file name carries the schema's spelling: "_",
    // CUSTOMER, "_B.FM".
    EXPECT_EQ(reports::GenerateBrowseForm(*runtime, *ctx, query, false), "_CUSTOMER_B.FM");
    const auto form = load(QStringLiteral("_CUSTOMER_B.FM"));
    ASSERT_EQ(form->GroupCount(), 1);
    const TDataPanel* group = form->DataGroups().front();
    // The group is bound to the name given to start_sql in the generated code, not to the table
    // CUSTOMER.
    EXPECT_EQ(group->Table, "DATA");
    EXPECT_EQ(group->Task, TTask::ptBrowse);
    EXPECT_EQ(group->DisplayType, 1);
    const auto lists = all<TDList>(*form);
    // An assertion rather than an expectation, because lists[0] is read right after it.
    ASSERT_EQ(lists.size(), 1u);
    QStringList columns;
    for (const TListColumn& column : lists[0]->Desc.Columns)
        columns << column.DataField;
    EXPECT_EQ(columns, (QStringList{"CUST_ID", "NAME", "CITY", "COUNTRY_ID"}));
    EXPECT_TRUE(all<TEdit1>(*form).empty());  // the grid only
    const auto navs = all<TNav>(*form);
    ASSERT_EQ(navs.size(), 1u);
    EXPECT_TRUE(form->Desc.CodeLines.contains(
        QStringLiteral("     call OpenForm(\"ptEdit\",\"CUSTOMER_E.FM\",\"WORK.CUSTOMER\",1,\"?=CUST_ID\")")));
}

TEST_F(DefaultForms, TheRecordFormHasAFieldPerColumnButTheNumberedKey)
{
    // With the last argument empty the file name is made from the table: CUSTOMER plus "_E.FM".
    EXPECT_EQ(reports::CreateEditForm(*runtime, *ctx, QStringLiteral("CUSTOMER"), QString()), "CUSTOMER_E.FM");
    const auto form = load(QStringLiteral("CUSTOMER_E.FM"));
    ASSERT_EQ(form->GroupCount(), 1);
    const TDataPanel* group = form->DataGroups().front();
    // Here the group works on the table itself, where the browse form's group works on the query
    // "DATA".
    EXPECT_EQ(group->Table, "CUSTOMER");
    EXPECT_EQ(group->Task, TTask::ptAppend);
    QStringList fields;
    for (const TEdit1* field : all<TEdit1>(*form))
        fields << field->Source().FieldName;
    // The grid of the same table shows four columns. CUST_ID is left out here because it is the
    // numbered key, not something a user types.
    EXPECT_EQ(fields, (QStringList{"NAME", "CITY", "COUNTRY_ID"}));
    EXPECT_EQ(all<TNav>(*form).size(), 1u);
}

TEST_F(DefaultForms, TheReportOfATableIsNamedAfterItWithTitledHeadingsAndDetailCells)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("CUSTOMER");
    query.formFile = QStringLiteral("OTHER.RT");  // a table's report is named after the table
    query.caption = QStringLiteral("Customers");
    // Two titles for a table of four columns, so the fallback for the remaining two is exercised
    // as well.
    query.titles = QStringList{QStringLiteral("No"), QStringLiteral("Customer")};
    EXPECT_EQ(reports::GenerateReportForm(*runtime, *ctx, query, false), "CUSTOMER_R.RT");
    EXPECT_FALSE(exists(QStringLiteral("OTHER.RT")));
    const auto form = load(QStringLiteral("CUSTOMER_R.RT"));
    const reports::TReportPage* page = reports::FindReportPage(*form);
    ASSERT_NE(page, nullptr);
    const reports::ReportDefinition& report = page->Definition;
    EXPECT_EQ(report.dataName, "DATA");
    EXPECT_EQ(report.pageWidth, 900);
    std::vector<reports::BandKind> kinds;
    for (const reports::ReportBand& band : report.bands)
        kinds.push_back(band.kind);
    using reports::BandKind;
    // Order and number are both fixed here, and the test has to stop on a difference, since the
    // checks below pick bands by position.
    ASSERT_EQ(kinds, (std::vector<BandKind>{BandKind::ReportHeader, BandKind::PageHeader, BandKind::Detail,
                                            BandKind::PageFooter, BandKind::ReportFooter}));
    // A band's elements are variants; get_if passes over whatever is not a cell, so only the
    // cells' texts are compared.
    const auto texts = [](const reports::ReportBand& band) {
        QStringList found;
        for (const auto& element : band.elements)
            if (const auto* c = std::get_if<reports::ReportCell>(&element))
                found << c->expression;
        return found;
    };
    EXPECT_EQ(texts(report.bands[0]), QStringList{"Customers"});
    // Titles for the first two; the rest are titled by their field names.
    EXPECT_EQ(texts(report.bands[1]), (QStringList{"No", "Customer", "CITY", "COUNTRY_ID"}));
    // A leading "=" makes the cell show a field's value; the headings above lack it and are
    // printed as they stand.
    EXPECT_EQ(texts(report.bands[2]), (QStringList{"=CUST_ID", "=NAME", "=CITY", "=COUNTRY_ID"}));
    EXPECT_EQ(report.bands[2].dataName, "DATA");
}

// A cell is as wide as its field's values (its display width: a 40-character name, a
// number), never narrower than its title: "Deutschland" or "C00007" is not broken inside
// the word because the field's name is short.
TEST_F(DefaultForms, AReportCellTakesItsFieldsDisplayWidth)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("CUSTOMER");
    query.titles = QStringList{QStringLiteral("The customer's number")};
    ASSERT_EQ(reports::GenerateReportForm(*runtime, *ctx, query, false), "CUSTOMER_R.RT");
    const auto form = load(QStringLiteral("CUSTOMER_R.RT"));
    const reports::TReportPage* page = reports::FindReportPage(*form);
    ASSERT_NE(page, nullptr);
    std::map<QString, std::pair<int, int>> cells;  // expression: left and width
    for (const auto& element : page->Definition.bands[2].elements)
        if (const auto* c = std::get_if<reports::ReportCell>(&element))
            cells[c->expression] = {c->left, c->width};
    // The widths expected here fit the larger of 10 per title character and 7 per character of the
    // value. CUST_ID takes 21 x 10 = 210; NAME takes 40 x 7 = 280, since its title needs only 4 x
    // 10.
    EXPECT_EQ(cells["=CUST_ID"].second, 210);     // its title, 21 characters, is wider than a number
    EXPECT_EQ(cells["=NAME"].second, 280);        // 40 characters
    EXPECT_EQ(cells["=CITY"].second, 210);        // 30 characters
    EXPECT_EQ(cells["=COUNTRY_ID"].second, 100);  // its name, 10 characters, is wider than a number
    // A wider cell pushes the next one along: NAME starts where CUST_ID ends, plus a gap of 10.
    EXPECT_EQ(cells["=NAME"].first, cells["=CUST_ID"].first + 210 + 10);
}

// The report wizard's own report: the form's size, its title, its captions in their header
// and the fields below them, each as wide as the field's display width (a caption longer
// than that widens its column), and its code.
TEST_F(DefaultForms, TheWizardBuildsItsOwnReport)
{
    reports::WizardReport wizard;
    wizard.name = QStringLiteral("COUNTRIES");
    wizard.title = QStringLiteral("Where our customers are");
    wizard.sql = QStringList{QStringLiteral("SELECT NAME, CITY FROM CUSTOMER"), QStringLiteral("ORDER BY CITY ASC")};
    // Fields, captions and display widths belong together by position: NAME is headed "Customer"
    // and is 40 characters wide, CITY has the longer caption and 30.
    wizard.fields = QStringList{QStringLiteral("NAME"), QStringLiteral("CITY")};
    wizard.captions = QStringList{QStringLiteral("Customer"), QStringLiteral("City of the customer's seat")};
    wizard.displayWidths = {40, 30};
    ASSERT_EQ(reports::GenerateWizardReport(*runtime, *ctx, wizard, false), "COUNTRIES.RT");
    const auto form = load(QStringLiteral("COUNTRIES.RT"));
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Top(), 100);
    EXPECT_EQ(form->Width(), 700);
    EXPECT_EQ(form->Height(), 500);
    const reports::TReportPage* page = reports::FindReportPage(*form);
    ASSERT_NE(page, nullptr);
    const auto& bands = page->Definition.bands;
    ASSERT_EQ(bands.size(), 5u);
    EXPECT_EQ(bands[0].height, 100);
    EXPECT_EQ(bands[1].height, 150);
    EXPECT_EQ(bands[2].height, 30);
    // Returns copies of the band's cells in their order, so captions and values can be paired by
    // index.
    const auto cellsOf = [](const reports::ReportBand& band) {
        std::vector<reports::ReportCell> found;
        for (const auto& element : band.elements)
            if (const auto* c = std::get_if<reports::ReportCell>(&element))
                found.push_back(*c);
        return found;
    };
    const auto title = cellsOf(bands[0]);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].expression, wizard.title);
    EXPECT_EQ(title[0].fontSize, 16);
    EXPECT_TRUE(title[0].bold);
    // The title has 23 characters, so its cell is 115 wide.
    EXPECT_EQ(title[0].width, 5 * int(wizard.title.size()));
    const auto captions = cellsOf(bands[1]);
    const auto values = cellsOf(bands[2]);
    ASSERT_EQ(captions.size(), 2u);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(captions[0].expression, "Customer");
    EXPECT_EQ(captions[0].top, 100);
    EXPECT_EQ(captions[0].fontSize, 14);
    // The caption would need only 9 x 8 = 72, so the field's width decides.
    EXPECT_EQ(captions[0].width, 200);     // 5 x 40
    EXPECT_EQ(captions[1].width, 9 * 27);  // the caption's 27 characters, wider than 5 x 30
    // Left margin 20, first column 200, gap 10: the second column starts at 230. The value cells
    // have to repeat these positions, or they would not stand under their captions.
    EXPECT_EQ(captions[1].left, 20 + 200 + 10);
    EXPECT_EQ(values[0].expression, "=NAME");
    EXPECT_EQ(values[1].expression, "=CITY");
    EXPECT_EQ(values[1].left, captions[1].left);
    EXPECT_EQ(values[1].width, captions[1].width);
    const QStringList& code = form->Desc.CodeLines;
    // contains() compares whole lines, so the indentation in front of the SELECT is checked too.
    EXPECT_TRUE(code.contains(QStringLiteral("          SELECT NAME, CITY FROM CUSTOMER")))
        << code.join('\n').toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("     call TExecute(q)")));
}

TEST_F(DefaultForms, ABareSelectIsGeneratedUnderTheFallbackNamesOnlyWhenOpened)
{
    reports::DefaultFormQuery query;
    query.sql = QStringList{QStringLiteral("SELECT NAME, CITY FROM CUSTOMER")};
    // Neither a table nor a file, and not to be opened: nothing to write.
    EXPECT_EQ(reports::GenerateBrowseForm(*runtime, *ctx, query, false), "");
    EXPECT_EQ(reports::GenerateReportForm(*runtime, *ctx, query, false), "");
    EXPECT_FALSE(exists(reports::kGeneratedBrowseFile));
    // A file name alone is enough to have the same query written, and the missing extension is
    // added.
    query.formFile = QStringLiteral("NAMES");
    EXPECT_EQ(reports::GenerateBrowseForm(*runtime, *ctx, query, false), "NAMES.FM");
    const auto form = load(QStringLiteral("NAMES.FM"));
    QStringList columns;
    for (const TListColumn& column : all<TDList>(*form).at(0)->Desc.Columns)
        columns << column.DataField;
    EXPECT_EQ(columns, (QStringList{"NAME", "CITY"}));  // found by opening the query
}

TEST_F(DefaultForms, RefusalsWriteNothing)
{
    // Each case has a single reason to be refused: the bad file name comes with a working SELECT,
    // and the failing SELECT with a good file name.
    struct Case {
        const char* what;
        QString table, formFile;
        QStringList sql;
    } cases[] = {
        {"a table the schema does not know", QStringLiteral("NOSUCH"), QString(), {}},
        {"a file name out of the folder", QString(), QStringLiteral("../escape.FM"), {"SELECT NAME FROM CUSTOMER"}},
        {"a query that fails", QString(), QStringLiteral("BAD.FM"), {"SELECT NOPE FROM NOWHERE"}},
    };
    for (const Case& c : cases) {
        reports::DefaultFormQuery query;
        query.table = c.table;
        query.formFile = c.formFile;
        query.sql = c.sql;
        EXPECT_THROW(reports::GenerateBrowseForm(*runtime, *ctx, query, false), Exception) << c.what;
        EXPECT_THROW(reports::GenerateReportForm(*runtime, *ctx, query, false), Exception) << c.what;
    }
    // The record form is made from a table only, so of the three cases just the unknown table
    // applies to it.
    EXPECT_THROW(reports::CreateEditForm(*runtime, *ctx, QStringLiteral("NOSUCH"), QString()), Exception);
    // Looked at once, after all the refusals: a generator that created its file before it threw
    // would leave it in this folder.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.FM", "*.RT"}, QDir::Files), QStringList{});
}

TEST_F(DefaultForms, ACaptionCannotEndItsLiteralAndTheCodeStillCompiles)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("CUSTOMER");
    // The quotes could close the script's string literal early, and the line break could put the
    // rest on a line of its own, where it would be a statement.
    query.caption = QStringLiteral("Say \"hi\"\ncall Quit()");
    EXPECT_EQ(reports::GenerateBrowseForm(*runtime, *ctx, query, false), "_CUSTOMER_B.FM");
    const auto form = load(QStringLiteral("_CUSTOMER_B.FM"));
    // Inside the literal each quote is doubled and the line break becomes a blank, so the whole
    // caption stays one argument on one line.
    EXPECT_TRUE(form->Desc.CodeLines.contains(QStringLiteral("     call SetCaption(\"Say \"\"hi\"\" call Quit()\")")));
    EXPECT_FALSE(form->Desc.CodeLines.contains(QStringLiteral("call Quit()")));
}

// A table named by a reserved word with a column holding a blank: its names stay one name
// in the generated SQL on every dialect.
class ReservedNames : public DefaultForms {
protected:
    void SetUp() override
    {
        // The base creates the fixture's database, which the statements below need.
        DefaultForms::SetUp();
        // Added beside the fixture's tables, as a dictionary of a real application has them.
        exec(QStringLiteral("CREATE TABLE [GROUP] ([GROUP] INTEGER PRIMARY KEY, [FROM DATE] TEXT)"));
        // Only the second column is given: SQLite numbers an INTEGER PRIMARY KEY by itself.
        exec(QStringLiteral("INSERT INTO [GROUP] ([FROM DATE]) VALUES ('2026-12-01')"));
    }
};

TEST_F(ReservedNames, TheGeneratedSqlRunsAndIsQuotedPerDialect)
{
    reports::DefaultFormQuery query;
    query.table = QStringLiteral("ORDERS");
    query.recordProcedures = true;
    const QStringList code = reports::BrowseFormScript(query, schema->FindTable(QStringLiteral("ORDERS")));
    // Table and key are both bracketed although neither is a reserved word here: the generator
    // quotes names as a rule, not case by case.
    EXPECT_TRUE(code.contains(QStringLiteral("         DELETE FROM [ORDERS] WHERE ([ORDER_ID]=:R)")));

    // The brackets are the names' quotes: SQLite takes them, Oracle gets double quotes.
    query = {};
    // The query was reset first, so the table and the record procedures of the first half are gone
    // and this is a bare SELECT.
    query.sql = QStringList{QStringLiteral("SELECT * FROM [GROUP]")};
    query.formFile = QStringLiteral("GROUPS.FM");
    ASSERT_EQ(reports::GenerateBrowseForm(*runtime, *ctx, query, false), "GROUPS.FM");
    const auto groups = load(QStringLiteral("GROUPS.FM"));
    QStringList columns;
    for (const TListColumn& column : all<TDList>(*groups).at(0)->Desc.Columns)
        columns << column.DataField;
    // The brackets belong to the SQL only; the grid's columns carry the plain names, the blank
    // included.
    EXPECT_EQ(columns, (QStringList{"GROUP", "FROM DATE"}));
    // The rewriting works on text alone, so the Oracle form can be checked without an Oracle
    // database.
    EXPECT_EQ(sql::RewriteForOpen(QStringLiteral("ORACLE"), {QStringLiteral("SELECT * FROM [GROUP]")}, true),
              QStringList{QStringLiteral("SELECT * FROM \"GROUP\"")});
}

}  // namespace
}  // namespace zentra::test
