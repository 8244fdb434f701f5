/*
 * Generates two ready-made forms for a query, one to browse its rows and one to print them. Both
 * generators check that there are fields, build a form in memory with a script that declares the
 * query, add the visible part (list columns or report bands) and save the result under a fixed
 * file name. If asked, they then open the saved file through a script command, so saving has to
 * come first. The script, the list and the report find the query by the shared name DATA.
 */
#include "reports/cube/mis_default_forms.h"

#include "controls/dlist.h"
#include "core/command_text.h"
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
#include "storage/resources/project_folders.h"

#include <QDir>

#include <memory>

namespace zentra::cube {

namespace {

// The declaration and the open command spell this name out in their own texts, so a change here
// has to be made there too.
const QString kDataName = QStringLiteral("DATA");
const QString kIndent = QStringLiteral("     ");

// The query's declaration: its non-empty lines eleven blanks in, marks for parameters.
QStringList declaration(const DefaultFormQuery& query)
{
    QStringList lines{kIndent + QStringLiteral("start_sql \"DATA\" \"ZENTRA\"")};
    // The lines are joined first so that SqlWithMarks sees the query as a whole, then split again
    // for indenting.
    for (const QString& line : SqlWithMarks(query.sql.join(u'\n')).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << QStringLiteral("           ") + line;
    lines << kIndent + QStringLiteral("end_sql") << QString() << kIndent + QStringLiteral("q = QueryByName(\"DATA\")")
          << kIndent + QStringLiteral("call SetFetchRowCount(q,100)");
    // The callers add TPrepare or TExecute after these lines, so the parameters are set by then.
    for (const auto& [name, value] : query.parameters)
        lines << kIndent + QStringLiteral("call TSetParam(q, %1, %2)").arg(ScriptLiteral(name), ScriptLiteral(value));
    return lines;
}

QString captionLine(const DefaultFormQuery& query)
{
    return kIndent + QStringLiteral("call SetCaption(%1)").arg(ScriptLiteral(query.caption));
}

// The index must be valid for fields, but titles may be shorter or hold empty entries. With fields
// A and B and the single title "Name", index 0 gives "Name" and index 1 gives "B".
QString titleOf(const DefaultFormQuery& query, int i)
{
    return i < query.titles.size() && !query.titles[i].isEmpty() ? query.titles[i] : query.fields[i];
}

QString filePath(TZThread& session, const QString& name)
{
    return QDir(ResolvePath(ResourceFolderOf(session))).filePath(name);
}

// Called before anything is built, so a query without fields leaves no file behind.
void requireFields(const DefaultFormQuery& query)
{
    if (query.fields.isEmpty())
        throw Exception(QStringLiteral("The query gives no columns to show"));
}

reports::ReportCell cell(const QString& expression, int left, int top, int width, bool bold)
{
    reports::ReportCell c;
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

// The band takes width, left edge and data name from the page, so those must be set on the page
// before this is called. Only a Detail band is tied to the query. The index 0 in the name suffices
// because reportPage makes one band of each kind.
reports::ReportBand band(reports::BandKind kind, int height, const reports::ReportDefinition& page)
{
    reports::ReportBand b;
    b.kind = kind;
    b.name = reports::BandNameFor(kind, 0);
    b.height = height;
    b.width = page.pageWidth;
    b.left = page.leftMargin;
    b.textLines = 1;
    if (kind == reports::BandKind::Detail)
        b.dataName = page.dataName;
    return b;
}

// Lays the fields out side by side, with headings and values sharing the same left edge and width.
// A field "ID" titled "Number" is 10 * 6 = 60 wide, so it starts at 20 and the next one at 20 + 60
// + 10 = 90.
reports::ReportDefinition reportPage(const DefaultFormQuery& query)
{
    reports::ReportDefinition page;
    page.dataName = kDataName;
    page.pageWidth = page.width = 900;
    page.pageHeight = page.height = 1300;
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
    reports::ReportBand header = band(reports::BandKind::ReportHeader, 80, page);
    const QString title = query.caption.isEmpty() ? QStringLiteral("Report Title") : query.caption;
    reports::ReportCell titleCell = cell(title, 20, 20, 10 * int(title.size()), true);
    titleCell.fontColor = clRed;
    header.elements.emplace_back(titleCell);
    reports::ReportBand headings = band(reports::BandKind::PageHeader, 100, page);
    reports::ReportBand detail = band(reports::BandKind::Detail, 25, page);
    int left = 20;
    for (int i = 0; i < query.fields.size(); ++i) {
        // As wide as the longer of the field's name and its title, so neither is cut.
        const int width = 10 * int(std::max(query.fields[i].size(), titleOf(query, i).size()));
        headings.elements.emplace_back(cell(titleOf(query, i), left, 50, width, true));
        // The heading holds the title as plain text, while the detail cell holds the field's name
        // behind an equals sign.
        reports::ReportCell value = cell(u'=' + query.fields[i], left, 3, width, false);
        value.variableHeight = 1;
        detail.elements.emplace_back(value);
        left += width + 10;
    }
    // The bands are copied into the page here, so they must be complete by this point.
    page.bands = {header, headings, detail, band(reports::BandKind::PageFooter, 100, page),
                  band(reports::BandKind::ReportFooter, 100, page)};
    return page;
}

}  // namespace

// The query is declared and only prepared in Panels_Start; Form_Start does no more than set the
// caption.
QStringList BrowseFormScript(const DefaultFormQuery& query)
{
    QStringList lines{QStringLiteral("lib"), QString(), QStringLiteral("proc Panels_Start()"), QString()};
    lines << declaration(query) << kIndent + QStringLiteral("call TPrepare(q)") << QString() << QStringLiteral("end")
          << QString() << QStringLiteral("proc Form_Start()") << QString() << captionLine(query) << QString()
          << QStringLiteral("end");
    return lines;
}

// Unlike the browse script, this one declares and executes the query within Form_Start.
QStringList ReportFormScript(const DefaultFormQuery& query)
{
    QStringList lines{QStringLiteral("lib"), QString(), QStringLiteral("proc Form_Start()"), QString()};
    lines << declaration(query) << QString() << kIndent + QStringLiteral("call TExecute(q)") << QString() << QString()
          << captionLine(query) << QString() << QStringLiteral("end");
    return lines;
}

// The built form exists only to be saved and is released on return; the opened form is read from
// the file by name.
void GenerateBrowseForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open)
{
    requireFields(query);
    FormSpec spec;
    spec.Title = query.caption;
    spec.Width = 800;
    spec.Height = 700;
    spec.Code = BrowseFormScript(query);
    FormGroupSpec group;
    group.Table = kDataName;
    group.Mode = TTask::ptBrowse;
    group.Align = 5;
    group.DisplayType = 1;
    group.Width = 780;
    group.Height = 660;
    spec.Groups.push_back(group);
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    // The spec holds exactly one group, so the first data group is the one to fill.
    TDataPanel* data = form->DataGroups().front();
    auto* panel = dynamic_cast<TDPanel*>(data->View());
    // Columns are added only if the view is a TDPanel, the runtime has a list maker and that maker
    // returns a TDList. Otherwise the form is saved without them.
    if (auto* list = panel && runtime.Lists ? dynamic_cast<TDList*>(runtime.Lists(*data, *panel)) : nullptr) {
        list->SetName(QStringLiteral("List1"));
        for (int i = 0; i < query.fields.size(); ++i) {
            TListColumn column;
            column.DataField = query.fields[i];
            column.Caption = titleOf(query, i);
            // Nine pixels a character, but at least 80: a caption of 4 characters gets 80, one of
            // 12 gets 108.
            column.Width = std::max<int>(80, 9 * int(column.Caption.size()));
            // fractional may be shorter than fields; a field beyond its end keeps the default
            // alignment and decimals.
            if (size_t(i) < query.fractional.size() && query.fractional[size_t(i)]) {
                column.Alignment = 1;
                column.Decimals = 2;
            }
            list->Desc.Columns.push_back(column);
        }
    }
    SaveFormResource(*form, filePath(session, kGeneratedBrowseFile), false);
    if (open)
        runtime.Engine().RunCommandText(
            QStringLiteral("call OpenFormTop(\"ptBrowse\",%1,\"QRY.DATA\")").arg(ScriptLiteral(kGeneratedBrowseFile)),
            nullptr, &session);
}

// Follows the same steps as GenerateBrowseForm, but the form has no data group: a report page
// carries the layout, and its bands reach the query by name.
void GenerateReportForm(FormRuntime& runtime, TZThread& session, const DefaultFormQuery& query, bool open)
{
    requireFields(query);
    FormSpec spec;
    spec.Title = query.caption;
    spec.Width = 800;
    spec.Height = 700;
    spec.Code = ReportFormScript(query);
    const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
    auto* page = new reports::TReportPage(form.get());
    page->SetParent(form.get());
    page->Definition = reportPage(query);
    SaveFormResource(*form, filePath(session, kGeneratedReportFile), false);
    if (open)
        runtime.Engine().RunCommandText(
            QStringLiteral("call OpenFormTop(\"ptReport\",%1)").arg(ScriptLiteral(kGeneratedReportFile)), nullptr,
            &session);
}

}  // namespace zentra::cube
