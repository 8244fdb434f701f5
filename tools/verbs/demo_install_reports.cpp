/*
 * Builds report forms from reports.json: each entry becomes a form in memory, gets a report page
 * with its bands, and is saved together with the query file its data name points to. reportEntries
 * resolves the "like" references first; pageOf then reads the page and its bands, using
 * bandKindOf, shapeOf and cellOf for the parts. A fault is raised as an exception that leaves the
 * reports already written in place.
 */
#include "tools/verbs/demo_install_reports.h"

#include "application/appl.h"
#include "forms/dform.h"
#include "forms/form_builder.h"
#include "forms/form_elements.h"
#include "forms/form_file.h"
#include "forms/form_runtime.h"
#include "forms/shape.h"
#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "reports/report_definition.h"
#include "reports/report_form.h"
#include "script/engine.h"
#include "storage/resources/res_stream.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace zentra::demo {

namespace {

[[noreturn]] void fault(const QString& text)
{
    throw Exception(QStringLiteral("reports.json: %1").arg(text));
}

reports::BandKind bandKindOf(const QString& word)
{
    static const std::map<QString, reports::BandKind> kinds{
        {QStringLiteral("reportHeader"), reports::BandKind::ReportHeader},
        {QStringLiteral("reportFooter"), reports::BandKind::ReportFooter},
        {QStringLiteral("pageHeader"), reports::BandKind::PageHeader},
        {QStringLiteral("pageFooter"), reports::BandKind::PageFooter},
        {QStringLiteral("groupHeader"), reports::BandKind::GroupHeader},
        {QStringLiteral("groupFooter"), reports::BandKind::GroupFooter},
        {QStringLiteral("detail"), reports::BandKind::Detail},
    };
    const auto found = kinds.find(word);
    if (found == kinds.end())
        fault(QStringLiteral("a band of unknown \"kind\" (\"%1\")").arg(word));
    return found->second;
}

// Absent keys take the defaults given here: a cell with only an "expression" sits at 0, 0, is 100
// wide and 18 high, and is set in Arial 9, left-aligned and not bold.
reports::ReportCell cellOf(const QJsonObject& c)
{
    // The position in this list is the number stored in the cell: left is 0, right 1, center 2.
    // Reordering it would change the alignment of written reports.
    static const QStringList alignments{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center")};
    reports::ReportCell cell;
    cell.expression = c.value(QStringLiteral("expression")).toString();
    cell.name = c.value(QStringLiteral("name")).toString();
    cell.left = c.value(QStringLiteral("left")).toInt();
    cell.top = c.value(QStringLiteral("top")).toInt();
    cell.width = c.value(QStringLiteral("width")).toInt(100);
    cell.height = c.value(QStringLiteral("height")).toInt(18);
    const int alignment = alignments.indexOf(c.value(QStringLiteral("alignment")).toString(QStringLiteral("left")));
    if (alignment < 0)
        fault(QStringLiteral("the cell \"%1\" has an unknown \"alignment\"").arg(cell.expression));
    cell.alignment = alignment;
    cell.format = c.value(QStringLiteral("format")).toString();
    cell.fontName = c.value(QStringLiteral("font")).toString(QStringLiteral("Arial"));
    cell.fontSize = c.value(QStringLiteral("size")).toInt(9);
    cell.bold = c.value(QStringLiteral("bold")).toBool();
    cell.column = c.value(QStringLiteral("column")).toInt();
    cell.row = c.value(QStringLiteral("row")).toInt();
    cell.memoLine = c.value(QStringLiteral("memoLine")).toInt();
    cell.variableHeight = c.value(QStringLiteral("variableHeight")).toInt();
    return cell;
}

// A shape keeps its own record: it is written as the form shapes write theirs.
reports::ReportShape shapeOf(const QJsonObject& s)
{
    const QString type = s.value(QStringLiteral("type")).toString();
    const int index = ShapeTypeNames().indexOf(type);
    if (index < 0)
        fault(QStringLiteral("a shape of unknown \"type\" (\"%1\")").arg(type));
    TShape1 shape(nullptr);
    shape.ShapeType = index;
    shape.ElementName = s.value(QStringLiteral("name")).toString();
    shape.SetBounds(s.value(QStringLiteral("left")).toInt(), s.value(QStringLiteral("top")).toInt(),
                    s.value(QStringLiteral("width")).toInt(100), s.value(QStringLiteral("height")).toInt(20));
    shape.PenWidth = s.value(QStringLiteral("penWidth")).toInt(1);
    shape.FillColor = clWhite;
    TRes record;
    // Saved after the fields above are set, because the record holds the shape as it is at this
    // moment.
    shape.SaveToRes(record);
    reports::ReportShape kept;
    kept.type = index;
    // Read back from the shape, not from the JSON, so these numbers and the record describe the
    // same bounds.
    kept.left = shape.Left();
    kept.top = shape.Top();
    kept.width = shape.Width();
    kept.height = shape.Height();
    kept.name = shape.ElementName;
    kept.record = record.Memory();
    return kept;
}

reports::ReportDefinition pageOf(const QJsonObject& r)
{
    const QJsonObject p = r.value(QStringLiteral("page")).toObject();
    reports::ReportDefinition page;
    page.dataName = p.value(QStringLiteral("dataName")).toString();
    if (page.dataName.isEmpty())
        fault(QStringLiteral("the report %1 has no \"dataName\"").arg(r.value(QStringLiteral("file")).toString()));
    // Each field passes its own present value as the default, so an absent key keeps what
    // ReportDefinition starts with.
    page.pageWidth = p.value(QStringLiteral("pageWidth")).toInt(page.pageWidth);
    page.pageHeight = p.value(QStringLiteral("pageHeight")).toInt(page.pageHeight);
    page.leftMargin = p.value(QStringLiteral("leftMargin")).toInt(page.leftMargin);
    page.rightMargin = p.value(QStringLiteral("rightMargin")).toInt(page.rightMargin);
    page.topMargin = p.value(QStringLiteral("topMargin")).toInt(page.topMargin);
    page.bottomMargin = p.value(QStringLiteral("bottomMargin")).toInt(page.bottomMargin);
    page.linesPerPage = p.value(QStringLiteral("linesPerPage")).toInt(page.linesPerPage);
    page.columnsPerPage = p.value(QStringLiteral("columnsPerPage")).toInt(page.columnsPerPage);
    // Taken after the page size is read. With a "pageWidth" of 700 the page and each band below
    // become 700 wide.
    page.width = page.pageWidth;
    page.height = page.pageHeight;
    const bool newPagePerGroup = r.value(QStringLiteral("newPagePerGroup")).toBool();
    for (const QJsonValue& value : r.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject b = value.toObject();
        reports::ReportBand band;
        band.kind = bandKindOf(b.value(QStringLiteral("kind")).toString());
        band.level = b.value(QStringLiteral("level")).toInt(0);
        band.name = reports::BandNameFor(band.kind, band.level);
        // This relies on the order of BandKind: kinds from GroupHeader upwards get the page's data
        // name, the others an empty one. A new kind must be placed with that in mind.
        band.dataName = band.kind >= reports::BandKind::GroupHeader ? page.dataName : QString();
        band.groupField = b.value(QStringLiteral("groupField")).toString();
        band.height = b.value(QStringLiteral("height")).toInt(20);
        band.width = page.pageWidth;
        band.left = page.leftMargin;
        band.textLines = b.value(QStringLiteral("textLines")).toInt();
        // A band placed at a fixed height below the top margin (a page footer at the foot).
        band.yOffset = b.value(QStringLiteral("yOffset")).toInt(0);
        // With "newPagePerGroup" a group footer ends the page even if its own flag is absent or
        // false; other bands follow their own flag alone.
        band.newPageAfter = b.value(QStringLiteral("newPageAfter")).toBool()
                            || (newPagePerGroup && band.kind == reports::BandKind::GroupFooter);
        // Shapes first: a frame lies under the texts it surrounds.
        for (const QJsonValue& s : b.value(QStringLiteral("shapes")).toArray())
            band.elements.emplace_back(shapeOf(s.toObject()));
        for (const QJsonValue& c : b.value(QStringLiteral("cells")).toArray())
            band.elements.emplace_back(cellOf(c.toObject()));
        page.bands.push_back(std::move(band));
    }
    return page;
}

// The report entries with "like" filled from the entry they name.
std::vector<QJsonObject> reportEntries(const QJsonArray& list)
{
    // Holds entries already merged, so references can be chained: if B is like A and C is like B,
    // C also gets what B took from A. A model has to come earlier in the list.
    std::vector<QJsonObject> entries;
    for (const QJsonValue& value : list) {
        QJsonObject r = value.toObject();
        const QString like = r.value(QStringLiteral("like")).toString();
        if (!like.isEmpty()) {
            const auto model = std::find_if(entries.begin(), entries.end(), [&](const QJsonObject& e) {
                return e.value(QStringLiteral("file")).toString() == like;
            });
            if (model == entries.end())
                fault(QStringLiteral("\"like\" names %1, which no earlier report is").arg(like));
            QJsonObject merged = *model;
            // The entry's own keys win, each as a whole. A model of width 900 titled "Orders" and
            // an entry titled "Open orders" give width 900 and "Open orders"; an own "page" object
            // replaces the model's page entirely rather than key by key.
            for (auto it = r.begin(); it != r.end(); ++it)
                merged.insert(it.key(), it.value());
            r = merged;
        }
        entries.push_back(r);
    }
    return entries;
}

void writeQuery(const QString& resourceFolder, const QString& name, const QJsonArray& lines)
{
    // A data name ORDERS gives ORDERS.qr. An existing file is emptied first, and reports with the
    // same data name share one query file.
    QFile query(QDir(resourceFolder).filePath(name + QStringLiteral(".qr")));
    if (!query.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fault(QStringLiteral("the query %1.qr cannot be written").arg(name));
    // Each line, the last included, is encoded in code page 1253 and ended with CR LF.
    for (const QJsonValue& line : lines)
        query.write(cp1253::encode(line.toString()) + "\r\n");
}

}  // namespace

QStringList WriteDemoReports(const QString& descriptionFolder, const QString& resourceFolder, bool rewrite)
{
    QFile file(QDir(descriptionFolder).filePath(QStringLiteral("reports.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};  // a description without reports
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (document.isNull())
        fault(error.errorString());
    TDAppl appl;
    ScriptEngine engine(nullptr);
    FormRuntime runtime(appl, engine);
    reports::AddReportElements(runtime.Elements);
    QStringList written;
    // The whole list is merged before the first file is written, so a bad "like" stops the run
    // with no report changed.
    for (const QJsonObject& r : reportEntries(document.object().value(QStringLiteral("reports")).toArray())) {
        const QString name = r.value(QStringLiteral("file")).toString();
        if (!name.endsWith(QStringLiteral(".FM")))
            fault(QStringLiteral("a report's \"file\" must end with .FM (\"%1\")").arg(name));
        const QString path = QDir(resourceFolder).filePath(name);
        if (!rewrite && QFile::exists(path))
            continue;
        FormSpec spec;
        spec.Title = r.value(QStringLiteral("title")).toString();
        spec.Width = r.value(QStringLiteral("width")).toInt(800);
        spec.Height = r.value(QStringLiteral("height")).toInt(600);
        for (const QJsonValue& line : r.value(QStringLiteral("code")).toArray())
            spec.Code << line.toString();
        const std::unique_ptr<TDForm> form(BuildForm(runtime, spec));
        // Nothing here deletes the page: it is handed the form, which the unique_ptr frees at the
        // end of the round.
        auto* page = new reports::TReportPage(form.get());
        page->SetParent(form.get());
        page->Definition = pageOf(r);
        // The query goes first, as the form file is what marks a report as present. If the query
        // fails on a first install, no form exists and the next run tries again.
        writeQuery(resourceFolder, page->Definition.dataName, r.value(QStringLiteral("query")).toArray());
        SaveFormResource(*form, path, false);
        written << name;
    }
    return written;
}

}  // namespace zentra::demo
