/*
 * Generates browse, report and record forms from a schema table or from SQL and saves them in the
 * application's resource folder. The browse and report generators share a path: check the file
 * name, write the form's script, compile it as a test, build the form, add a navigator, save, and
 * open the file through a script command if asked. The record form comes from the schema alone and
 * has no script. Script, list columns and report cells rely on the same query fields, so these
 * must be known before a form is built.
 */
#include "reports/default_forms.h"

#include "controls/dlist.h"
#include "controls/element_nav.h"
#include "core/command_text.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "cube/cube_script.h"
#include "forms/data_panel.h"
#include "forms/dform.h"
#include "forms/dpanel.h"
#include "forms/form_builder.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "platform/ui/graphics.h"
#include "reports/report_form.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "storage/query/zquery.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

namespace zentra::reports {

namespace {

// The browse group and the detail band look for their rows under this name. The generated scripts
// spell it out in start_sql and QueryByName, so a change here has to be made in those literals as
// well.
const QString kDataName = QStringLiteral("DATA");
const QString kIndent = QStringLiteral("     ");
const QString kSqlIndent = QStringLiteral("           ");
const QString kProcSqlIndent = QStringLiteral("         ");
// What a report without a caption of its own shows as its title.
const QString kReportTitle = QStringLiteral("Report Title");

// A name in the Access flavour's brackets, which the query layer rewrites per dialect.
QString bracketed(const QString& name)
{
    return u'[' + name + u']';
}

// Still empty when the query has neither a caption nor a table; the browse and report generators
// each have their own way out of that.
QString captionOf(const DefaultFormQuery& query)
{
    return query.caption.isEmpty() ? query.table : query.caption;
}

// A report made from bare SQL (the SQL executor's) has neither a caption nor a table: its tab
// takes the title its header shows, where an empty caption left the tab without a name.
QString reportCaptionOf(const DefaultFormQuery& query)
{
    const QString caption = captionOf(query);
    return caption.isEmpty() ? kReportTitle : caption;
}

// The SQL the form's query runs: the lines given, else every row of the table.
QStringList sqlLines(const DefaultFormQuery& query)
{
    if (!query.sql.isEmpty())
        return query.sql;
    return {QStringLiteral("SELECT * FROM ") + bracketed(query.table)};
}

// The query's declaration: its non-empty lines eleven blanks in, marks for parameters.
QStringList declaration(const DefaultFormQuery& query)
{
    QStringList lines{kIndent + QStringLiteral("start_sql \"DATA\" \"ZENTRA\"")};
    // The lines are joined first because the marks are set on the statement as a whole, then split
    // again so that each can be indented. Lines of blanks alone are dropped.
    for (const QString& line : cube::SqlWithMarks(sqlLines(query).join(u'\n')).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << kSqlIndent + line;
    lines << kIndent + QStringLiteral("end_sql") << QString() << kIndent + QStringLiteral("q = QueryByName(\"DATA\")")
          << kIndent + QStringLiteral("call SetFetchRowCount(q,100)");
    // Name and value are both written as script literals, so a quote inside them stays part of the
    // text. The calls come after QueryByName, which sets the q they use.
    for (const auto& [name, value] : query.parameters)
        lines << kIndent + QStringLiteral("call TSetParam(q, %1, %2)").arg(ScriptLiteral(name), ScriptLiteral(value));
    return lines;
}

QString captionLine(const QString& caption)
{
    return kIndent + QStringLiteral("call SetCaption(%1)").arg(ScriptLiteral(caption));
}

// `i` must be a valid index of the fields; the titles may be fewer. Fields A and B with the single
// title "Name" show "Name" and "B".
QString titleOf(const DefaultFormQuery& query, int i)
{
    return i < query.titles.size() && !query.titles[i].isEmpty() ? query.titles[i] : query.fields[i];
}

QString resourceFolder(TZThread& session)
{
    return ResolvePath(ResourceFolderOf(session));
}

QString filePath(TZThread& session, const QString& name)
{
    return QDir(resourceFolder(session)).filePath(name);
}

// A file name given by a caller, kept inside the resource folder.
QString checkedFileName(const QString& name, const QString& extension)
{
    // An empty name is passed back rather than refused, so that each caller can choose its default
    // or raise an error of its own. Only a name that was given and does not qualify raises here.
    if (name.isEmpty())
        return {};
    const QString checked = GeneratedFileName(name, extension);
    if (checked.isEmpty())
        throw Exception(QStringLiteral("%1 is not a file name of the application's folder").arg(name));
    return checked;
}

// The code is compiled as the form will compile it when it opens: text the engine
// refuses is a fault of the generator, and no file is written with it.
void requireCompiles(FormRuntime& runtime, TZThread& session, const QStringList& code)
{
    // This procedure serves the test only and is dropped at the end. Compile leaves its complaints
    // in CompileErrors, which are turned into one exception so that the generator stops.
    TProcedure procedure(runtime.Engine());
    procedure.SetSource(code);
    procedure.Compile(&session);
    if (!procedure.CompileErrors().isEmpty())
        throw Exception(QStringLiteral("The generated code does not compile: %1")
                            .arg(procedure.CompileErrors().join(QStringLiteral("; "))));
}

// The fields of the query, from the schema for a table's own rows, else by opening the
// query once on the session (its parameters bound as the form's code binds them).
void findFields(TZThread& session, DefaultFormQuery& query, const TSTable* table)
{
    // Fields given by the caller win. Widths and fraction flags are then left as given too and may
    // be shorter than the field list, which is why their readers test the index first.
    if (!query.fields.isEmpty())
        return;
    if (table && query.sql.isEmpty()) {
        // Name, fraction flag and width are appended together, so the three lists stay in step
        // when an index without a field is skipped.
        for (int i = 0; i < table->fldcount; ++i)
            if (const TSField* field = table->FieldAt(i)) {
                query.fields << field->name;
                query.fractional.push_back(field->dtype == ftype::Float);
                query.displayWidths.push_back(DisplayWidth(field->dtype, field->width));
            }
        return;
    }
    TZQuery data(&session);
    data.SQL = cube::SqlWithMarks(sqlLines(query).join(u'\n')).split(u'\n');
    data.Silent = true;
    data.ParseParams();
    for (const auto& parameter : query.parameters)
        data.ParamValues << parameter.second;
    data.UseClientMode();
    data.Activate(true);
    for (int i = 0; i < data.fieldCount(); ++i) {
        query.fields << data.field(i).fieldName();
        query.fractional.push_back(data.field(i).dataType() == db::FieldType::Float);
        query.displayWidths.push_back(DisplayWidth(data.field(i).typeCode(), data.field(i).size()));
    }
    data.Close();
    // Tested after the query is closed; an error stops the generator with the query's own text,
    // before any file is touched.
    if (!data.LastError.isEmpty())
        throw Exception(data.LastError);
}

// Called ahead of the script and of the removal of an old record form, so a query without columns
// leaves the folder as it was.
void requireFields(const DefaultFormQuery& query)
{
    if (query.fields.isEmpty())
        throw Exception(QStringLiteral("The query gives no columns to show"));
}

// The form owns the navigator, and it spans the top edge. Browse forms pass kind 11, reports 3 and
// record forms 2; only a browse form names a second form file.
void addNavigator(TDForm& form, int kind, const QString& table, const QString& formFile)
{
    auto* nav = new TNav(&form);
    nav->SetParent(&form);
    nav->SetAlign(alTop);
    nav->SetBounds(0, 0, form.Width(), 30);
    nav->SetKind(kind, table, formFile);
}

// Sets what all report cells have in common; callers change the rest on the returned copy, such as
// colour or font size. A cell at left 20 falls into character column 3.
ReportCell cell(const QString& expression, int left, int top, int width, bool bold)
{
    ReportCell c;
    c.expression = expression;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = 20;
    c.bold = bold;
    c.fontName = QStringLiteral("Arial");
    c.fontSize = 9;
    // The text output places cells by character columns: ten pixels a column.
    c.column = left / 10 + 1;
    c.row = 1;
    return c;
}

// Upper limit in pixels for a column of reportPage; at seven pixels a character it holds 45
// characters.
constexpr int kWidestCell = 320;

// Width and left edge come from the page, so its size, margins and data name must be set before
// the first band is made. Only the detail band is tied to the data.
ReportBand band(BandKind kind, int height, const ReportDefinition& page)
{
    ReportBand b;
    b.kind = kind;
    b.name = BandNameFor(kind, 0);
    b.height = height;
    b.width = page.pageWidth;
    b.left = page.leftMargin;
    b.textLines = 1;
    if (kind == BandKind::Detail)
        b.dataName = page.dataName;
    return b;
}

// Lays out the page of a default report: title, column headings, one detail line and two empty
// footers. Heading and value of a field share left edge and width, which keeps them aligned.
ReportDefinition reportPage(const DefaultFormQuery& query)
{
    ReportDefinition page;
    page.dataName = kDataName;
    page.pageWidth = page.width = 900;
    page.pageHeight = page.height = 1300;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
    ReportBand header = band(BandKind::ReportHeader, 80, page);
    // Falls back straight to the fixed title; the table's name, which the tab would show, is not
    // used here.
    const QString title = query.caption.isEmpty() ? kReportTitle : query.caption;
    ReportCell titleCell = cell(title, 20, 20, 10 * int(title.size()), true);
    titleCell.fontColor = clRed;
    header.elements.emplace_back(titleCell);
    ReportBand headings = band(BandKind::PageHeader, 100, page);
    ReportBand detail = band(BandKind::Detail, 25, page);
    int left = 20;
    for (int i = 0; i < query.fields.size(); ++i) {
        // As wide as the field's values (its display width, seven pixels a character of the
        // 9-point font) and its title, so that neither breaks inside a word; a long text
        // wraps in its cell rather than pushing the columns off the page.
        const int chars = i < int(query.displayWidths.size()) ? query.displayWidths[size_t(i)] : 10;
        // The title "City" over a field of 20 characters gives max(40, 140) = 140 pixels; a field
        // of 250 characters would need 1750 and is held at 320.
        const int width = std::min(kWidestCell, std::max(10 * int(titleOf(query, i).size()), 7 * chars));
        headings.elements.emplace_back(cell(titleOf(query, i), left, 50, width, true));
        ReportCell value = cell(u'=' + query.fields[i], left, 3, width, false);
        value.variableHeight = 1;
        value.alignment = i < int(query.fractional.size()) && query.fractional[size_t(i)] ? 1 : 0;
        detail.elements.emplace_back(value);
        // Ten pixels separate the columns: a first column of 140 at left 20 puts the second at
        // 170.
        left += width + 10;
    }
    // The braces copy the bands, so all cells have to be in place before this line.
    page.bands = {header, headings, detail, band(BandKind::PageFooter, 100, page),
                  band(BandKind::ReportFooter, 100, page)};
    return page;
}

// The command names the form by its file, so it must run after the form has been saved. It runs
// without a calling form.
void openForm(FormRuntime& runtime, TZThread& session, const QString& command)
{
    runtime.Engine().RunCommandText(command, nullptr, &session);
}

}  // namespace

// The width is in characters, not pixels; each report layout multiplies it by a factor of its own.
// Types not listed get 10.
int DisplayWidth(int typeCode, int size)
{
    switch (typeCode) {
    case ftype::String:
    // A text field of unknown size, 0 or less, counts as 20 characters, and one of 400 is held at
    // 250.
    case ftype::WideString: return std::clamp(size > 0 ? size : 20, 1, 250);
    case ftype::SmallInt: return 6;
    case ftype::Integer:
    case ftype::AutoInc: return 10;
    case ftype::Float: return 15;
    case ftype::Date: return 10;
    case ftype::DateTime: return 18;
    case ftype::Memo: return 40;
    default: return 10;
    }
}

// Makes the report of the report wizard. Unlike the other generators it insists on a file name,
// takes fields, captions and widths as the wizard gives them, and does not open the query to find
// them. The code is compiled before the page is laid out, so a refused SELECT leaves no file.
QString GenerateWizardReport(FormRuntime& runtime, TZThread& session, const WizardReport& report, bool open)
{
    const QString name = checkedFileName(report.name, QStringLiteral("RT"));
    if (name.isEmpty())
        throw Exception(QStringLiteral("Report must has as a name a valid file name (*.RT)"));
    // The form's code: the SELECT as sorted, ten blanks in, executed at the form's start.
    const QString sqlIndent = QStringLiteral("          ");
    QStringList code{QStringLiteral("lib"), QStringLiteral("proc Form_Start()"),
                     kIndent + QStringLiteral("start_sql \"DATA\" \"ZENTRA\"")};
    for (const QString& line : cube::SqlWithMarks(report.sql.join(u'\n')).split(u'\n'))
        if (!line.trimmed().isEmpty())
            code << sqlIndent + line;
    code << kIndent + QStringLiteral("end_sql") << kIndent + QStringLiteral("q = QueryByName(\"DATA\")")
         << kIndent + QStringLiteral("' call TSetParam( q ; \"PARAMNAME1\" ; VALUE1)")
         << kIndent + QStringLiteral("' call TSetParam( q ; \"PARAMNAME2\" ; VALUE2)")
         << kIndent + QStringLiteral("' call TSetParam( q ; \"PARAMNAME3\" ; VALUE3)")
         << kIndent + QStringLiteral("call TExecute(q)") << QStringLiteral("end");
    requireCompiles(runtime, session, code);

    ReportDefinition page;
    page.dataName = kDataName;
    page.pageWidth = page.width = 900;
    page.pageHeight = page.height = 1300;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
    ReportBand header = band(BandKind::ReportHeader, 100, page);
    ReportCell title = cell(report.title, 20, 20, 5 * int(report.title.size()), true);
    title.fontColor = clRed;
    title.fontSize = 16;
    header.elements.emplace_back(title);
    ReportBand headings = band(BandKind::PageHeader, 150, page);
    ReportBand detail = band(BandKind::Detail, 30, page);
    int left = 20;
    for (int i = 0; i < report.fields.size(); ++i) {
        // QStringList::value gives an empty caption when there are fewer captions than fields; the
        // heading is then blank and the field's width alone decides.
        const QString caption = report.captions.value(i);
        // Ten characters are assumed where no width is known. A width of 20 under the caption
        // "Customer" gives max(5 * 20, 9 * 8) = 100 pixels.
        const int chars = i < int(report.displayWidths.size()) ? report.displayWidths[size_t(i)] : 10;
        // The field's display width; a caption longer than that widens its column rather
        // than breaking inside a word.
        const int width = std::max(5 * chars, 9 * int(caption.size()));
        ReportCell heading = cell(caption, left, 100, width, true);
        heading.fontSize = 14;
        headings.elements.emplace_back(heading);
        // The field read from the page's data set "DATA" by its name.
        detail.elements.emplace_back(cell(u'=' + report.fields[i], left, 3, width, false));
        left += width + 10;
    }
    page.bands = {header, headings, detail, band(BandKind::PageFooter, 100, page),
                  band(BandKind::ReportFooter, 100, page)};

    FormSpec spec;
    spec.Title = report.title;
    spec.Width = 700;
    spec.Height = 500;
    spec.Code = code;
    // The form exists only to be saved: the pointer frees it on return or on an exception, and
    // opening loads the file anew.
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    form->SetBounds(100, 100, 700, 500);
    // This local hides the function reportPage, whose layout is not used here.
    auto* reportPage = new TReportPage(form.get());
    reportPage->SetParent(form.get());
    reportPage->Definition = page;
    addNavigator(*form, 3, QString(), QString());
    SaveFormResource(*form, filePath(session, name), false);
    if (open)
        openForm(runtime, session, QStringLiteral("call OpenFormTop(\"ptReport\",%1)").arg(ScriptLiteral(name)));
    return name;
}

// The extension is added only to a name without a dot: "sales" becomes "sales.RT", while
// "sales.txt" stays as it is. An empty result means the name is refused. The backslash is tested
// separately because not every platform treats it as a path separator.
QString GeneratedFileName(const QString& name, const QString& extension)
{
    QString plain = name.trimmed();
    if (!plain.contains(u'.'))
        plain += u'.' + extension;
    return IsPlainFileName(plain) && !plain.contains(u'\\') ? plain : QString();
}

// A missing application, schema or table raises the same error. The reference points into the
// schema and is valid only as long as that is. Callers go on with the table's own name from here
// rather than with the text they were given.
const TSTable& SchemaTable(TZThread& session, const QString& name)
{
    const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
    const TSTable* table = schema ? schema->FindTable(name) : nullptr;
    // A bracket inside a name would end the quoted name in the SQL the forms write.
    if (!table || table->name.contains(u']') || table->name.contains(u'['))
        throw Exception(QStringLiteral("The table %1 is not in the application's schema").arg(name));
    return *table;
}

// Writes the browse form's script. Panels_Start declares the query and sets q, Form_Start sets the
// caption, and the procedures for double click, new record and deletion are added only when their
// conditions hold. The script does not execute q itself.
QStringList BrowseFormScript(const DefaultFormQuery& query, const TSTable* table)
{
    QStringList lines{QStringLiteral("lib"), QString(), QStringLiteral("proc Panels_Start()"), QString()};
    lines << declaration(query);
    if (query.prepare)
        lines << kIndent + QStringLiteral("call TPrepare(q)");
    lines << QString() << QStringLiteral("end") << QString() << QStringLiteral("proc Form_Start()") << QString()
          << captionLine(captionOf(query)) << QString() << QStringLiteral("end");
    // Needs the table as well as the form file, because the call names the table's work data and
    // its field; a browse of bare SQL therefore gets no double click.
    if (!query.editFormFile.isEmpty() && table) {
        lines << QString() << QStringLiteral("proc Lst_DblClick()") << QString()
              << kIndent
                     + QStringLiteral("call OpenForm(\"ptEdit\",%1,%2,1,%3)")
                           .arg(ScriptLiteral(query.editFormFile), ScriptLiteral(QStringLiteral("WORK.") + table->name),
                                ScriptLiteral(QStringLiteral("?=") + table->ufname))
              << QString() << QStringLiteral("end");
    }
    // Both procedures address rows by the key field, so a table without one gets neither. For a
    // table T with the key ID they run "INSERT INTO [T] ([ID]) SELECT 0" and "DELETE FROM [T]
    // WHERE ([ID]=:R)". The deletion takes its key from the q set in Panels_Start, so that
    // variable's name must be the same in both places.
    if (query.recordProcedures && table && table->keyField) {
        const QString name = bracketed(table->name);
        const QString key = table->keyField->name;
        lines << QString() << QStringLiteral("proc my_new_record()") << QString()
              << kIndent + QStringLiteral("start_sql \"*\" \"ZENTRA\"")
              << kProcSqlIndent + QStringLiteral("INSERT INTO %1 (%2) SELECT 0").arg(name, bracketed(key))
              << kIndent + QStringLiteral("end_sql") << kIndent + QStringLiteral("q1 = QueryByName()")
              << kIndent + QStringLiteral("call TExecute(q1)") << kIndent + QStringLiteral("call FreeEmbSQL(q1)")
              << QString() << QStringLiteral("end") << QString() << QStringLiteral("proc my_del_record()") << QString()
              << kIndent + QStringLiteral("start_sql \"*\" \"ZENTRA\"")
              << kProcSqlIndent + QStringLiteral("DELETE FROM %1 WHERE (%2=:R)").arg(name, bracketed(key))
              << kIndent + QStringLiteral("end_sql") << kIndent + QStringLiteral("q1 = QueryByName()")
              << kIndent + QStringLiteral("val = TGetFld(q,%1)").arg(ScriptLiteral(key))
              << kIndent + QStringLiteral("call TSetParam(q1,\"R\",val)")
              << kIndent + QStringLiteral("call TExecute(q1)") << kIndent + QStringLiteral("call FreeEmbSQL(q1)")
              << QStringLiteral("end") << QString();
    }
    return lines;
}

// Everything happens in Form_Start: the query is declared, its parameters are set, and only then
// is it executed, unlike in the browse script, which leaves that out.
QStringList ReportFormScript(const DefaultFormQuery& query)
{
    QStringList lines{QStringLiteral("lib"), QString(), QStringLiteral("proc Form_Start()"), QString()};
    lines << declaration(query) << QString() << kIndent + QStringLiteral("' call TSetParam( q, \"PARAMNAME1\", VALUE1)")
          << kIndent + QStringLiteral("' call TSetParam( q, \"PARAMNAME2\", VALUE2)")
          << kIndent + QStringLiteral("' call TSetParam( q, \"PARAMNAME3\", VALUE3)") << QString()
          << kIndent + QStringLiteral("call TExecute(q)") << QString() << QString()
          << captionLine(reportCaptionOf(query)) << QString() << QStringLiteral("end");
    return lines;
}

// Works on a copy of the query, since the table's name, the caption and the fields are filled in
// on the way. Returns the file's name, or an empty string when nothing was saved.
QString GenerateBrowseForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& given, bool open)
{
    DefaultFormQuery query = given;
    const TSTable* table = nullptr;
    if (!query.table.isEmpty()) {
        table = &SchemaTable(session, query.table);
        query.table = table->name;
    }
    const QString editForm = checkedFileName(query.editFormFile, QStringLiteral("FM"));
    query.editFormFile = editForm;
    QString name = checkedFileName(query.formFile, QStringLiteral("FM"));
    // The name is the one given, else for a table ORDERS "_ORDERS_B.FM", else the fixed file for
    // generated browses if the form is to be opened.
    if (name.isEmpty() && table)
        name = u'_' + table->name + QStringLiteral("_B.FM");
    if (name.isEmpty() && open)
        name = kGeneratedBrowseFile;
    // A browse of bare SQL (the SQL executor's) has neither a caption nor a table: its tab is
    // named by the file it is kept in, where an empty caption left the tab without a name.
    if (captionOf(query).isEmpty())
        query.caption = name;
    findFields(session, query, table);
    requireFields(query);
    const QStringList code = BrowseFormScript(query, table);
    requireCompiles(runtime, session, code);
    // The old record form goes first: the double click must not open a stale one.
    if (!editForm.isEmpty())
        QFile::remove(filePath(session, editForm));
    // Reached without a name only for bare SQL that is not to be opened: the query and its code
    // have been checked, but no form is built.
    if (name.isEmpty())
        return {};

    FormSpec spec;
    spec.Title = captionOf(query);
    spec.Width = 800;
    spec.Height = 700;
    spec.Code = code;
    FormGroupSpec group;
    // The group reads the script's query, not the schema table, so it has the query's name even
    // when a table is given.
    group.Table = kDataName;
    group.Mode = TTask::ptBrowse;
    group.Align = 5;
    group.DisplayType = 1;
    group.Width = 780;
    group.Height = 640;
    spec.Groups.push_back(group);
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    TDataPanel* data = form->DataGroups().front();
    auto* panel = dynamic_cast<TDPanel*>(data->View());
    // The list factory may be unset and either cast may fail; the columns are added only when a
    // TDList results, and the form is saved in both cases.
    if (auto* list = panel && runtime.Lists ? dynamic_cast<TDList*>(runtime.Lists(*data, *panel)) : nullptr) {
        list->SetName(QStringLiteral("List1"));
        for (int i = 0; i < query.fields.size(); ++i) {
            TListColumn column;
            column.DataField = query.fields[i];
            column.Caption = titleOf(query, i);
            // Nine pixels for each character of the title, but at least 80: "Name" gets 80 and
            // "Description" 99.
            column.Width = std::max<int>(80, 9 * int(column.Caption.size()));
            if (size_t(i) < query.fractional.size() && query.fractional[size_t(i)]) {
                column.Alignment = 1;
                column.Decimals = 2;
            }
            list->Desc.Columns.push_back(column);
        }
    }
    addNavigator(*form, 11, query.table, editForm);
    SaveFormResource(*form, filePath(session, name), false);
    if (open)
        openForm(runtime, session,
                 QStringLiteral("call OpenFormTop(\"ptBrowse\",%1,\"QRY.DATA\")").arg(ScriptLiteral(name)));
    return name;
}

// Follows the path of GenerateBrowseForm with a report page in place of the list; there is no
// record form, and for a table the given file name is ignored.
QString GenerateReportForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& given, bool open)
{
    DefaultFormQuery query = given;
    const TSTable* table = nullptr;
    if (!query.table.isEmpty()) {
        table = &SchemaTable(session, query.table);
        query.table = table->name;
    }
    // A table's report is always named after the table.
    QString name =
        table ? table->name + QStringLiteral("_R.RT") : checkedFileName(query.formFile, QStringLiteral("RT"));
    if (name.isEmpty() && open)
        name = kGeneratedReportFile;
    // Has to come before the fields are sought: without SQL both the field list and the script
    // fall back to the table's own rows.
    if (query.useTableQuery && table)
        query.sql.clear();
    findFields(session, query, table);
    requireFields(query);
    const QStringList code = ReportFormScript(query);
    requireCompiles(runtime, session, code);
    // As in the browse, only bare SQL with no file name and no wish to open it ends here, after
    // the checks.
    if (name.isEmpty())
        return {};

    FormSpec spec;
    spec.Title = reportCaptionOf(query);
    spec.Width = 800;
    spec.Height = 700;
    spec.Code = code;
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    auto* page = new TReportPage(form.get());
    page->SetParent(form.get());
    page->Definition = reportPage(query);
    addNavigator(*form, 3, query.table, QString());
    SaveFormResource(*form, filePath(session, name), false);
    if (open)
        openForm(runtime, session, QStringLiteral("call OpenFormTop(\"ptReport\",%1)").arg(ScriptLiteral(name)));
    return name;
}

// Builds the form for a single record from the schema: one prompt and one control for each field,
// below one another. It returns the file's name and leaves opening to others; the browse form's
// double click is one way there.
QString CreateEditForm(FormRuntime& runtime, TZThread& session, const QString& tableName, const QString& formFile)
{
    const TSTable& table = SchemaTable(session, tableName);
    QString name = checkedFileName(formFile, QStringLiteral("FM"));
    if (name.isEmpty())
        name = table.name + QStringLiteral("_E.FM");

    FormSpec spec;
    spec.Title = table.caption.isEmpty() ? table.name : table.caption;
    spec.Width = 500;
    spec.Height = 500;
    FormGroupSpec group;
    group.Table = table.name;
    // A table without a key field is addressed by its `ufname` instead.
    group.Key = table.keyField ? table.keyField->name : table.ufname;
    group.Mode = TTask::ptAppend;
    group.Align = 5;
    group.Width = 480;
    group.Height = 440;
    int top = 12;
    for (int i = 0; i < table.fldcount; ++i) {
        const TSField* column = table.FieldAt(i);
        // A key the database numbers is not typed in.
        if (!column || (column == table.keyField && column->dtype == ftype::AutoInc))
            continue;
        FormFieldSpec field;
        field.Field = column->name;
        field.Prompt = column->caption.isEmpty() ? column->name : column->caption;
        field.Left = 110;
        field.Top = top;
        // Eight pixels a character, between 80 and 330: a width of 5 gives 80, 20 gives 160 and
        // 100 gives 330.
        field.Width = std::clamp(8 * int(column->width), 80, 330);
        field.PromptWidth = 100;
        // Counted from the fields already added, so the tab order runs 1, 2, 3 without gaps where
        // a column was skipped.
        field.TabNumber = int(group.Fields.size()) + 1;
        field.Required = column->isreq;
        if (column->dtype == ftype::Date || column->dtype == ftype::DateTime)
            field.Kind = QStringLiteral("Date");
        else if (column->dtype == ftype::Memo)
            field.Kind = QStringLiteral("Memo");
        group.Fields.push_back(field);
        // Advanced only for a field that was added, which leaves no empty line for a skipped one:
        // the tops are 12, 40, 68 and so on.
        top += 28;
    }
    // The group is copied into the spec, so fields added to it after this line would not reach the
    // form.
    spec.Groups.push_back(group);
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    addNavigator(*form, 2, table.name, QString());
    SaveFormResource(*form, filePath(session, name), false);
    return name;
}

}  // namespace zentra::reports
