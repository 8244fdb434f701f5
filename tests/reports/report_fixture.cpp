/*
 * Builds report definitions, their rows and a text measure in memory, without a file or a
 * database. CustomersReport assembles its bands through Band, whose elements come from Cell and
 * TopLine, and its cell expressions name fields that Customers and NoCustomers list. FixedMeasure
 * supplies render options that give text a predictable height. The functions share no state, and
 * each call returns a new object that the caller owns and may alter.
 */
#include "report_fixture.h"

#include "forms/shape.h"

namespace zentra::reports::test {

// Top 2 and height 16 end a cell at 18, inside a band 20 high; a caller that needs another size
// changes the returned copy, as the notes cell does.
ReportCell Cell(const QString& expression, int left, int width, int column, int alignment)
{
    ReportCell cell;
    cell.expression = expression;
    if (!expression.startsWith(u'='))
        cell.text = expression;  // what the designer shows and a report without data prints
    cell.left = left;
    cell.top = 2;
    cell.width = width;
    cell.height = 16;
    cell.column = column;
    cell.row = 1;
    cell.alignment = alignment;
    cell.fontSize = 10;
    cell.fontName = QStringLiteral("DejaVu Sans");
    return cell;
}

ReportShape TopLine(int width)
{
    ReportShape line;
    line.type = shape_type::LineUp;
    line.width = width;
    line.height = 1;
    return line;
}

ReportBand Band(BandKind kind, int height, std::vector<BandElement> elements, const QString& groupField, int level)
{
    ReportBand band;
    band.kind = kind;
    band.height = height;
    band.level = level;
    band.name = BandNameFor(kind, level);
    band.groupField = groupField;
    band.textLines = 1;
    band.elements = std::move(elements);
    // A report over other data has to replace this name on the returned band, since Band does not
    // know the report's own dataName.
    if (band.IsGroup() || kind == BandKind::Detail)
        band.dataName = QStringLiteral("CUSTOMERS");
    return band;
}

ReportDefinition CustomersReport()
{
    ReportDefinition report;
    report.dataName = QStringLiteral("CUSTOMERS");
    report.pageWidth = 400;
    report.pageHeight = 300;
    report.linesPerPage = 20;
    report.columnsPerPage = 40;

    ReportCell credit = Cell(QStringLiteral("=CREDIT"), 150, 80, 15, 1);
    credit.format = QStringLiteral("%8.2n");
    ReportCell notes = Cell(QStringLiteral("=NOTES"), 240, 150, 0);
    // Height 12 is one line under FixedMeasure, so empty notes need no extra room, while Beta's
    // three lines need 36 and, from top 2, reach 38 in a band 20 high.
    notes.height = 12;
    notes.variableHeight = 1;
    ReportCell page = Cell(QStringLiteral("=PageNumber()"), 300, 90, 35, 1);

    report.bands.push_back(Band(BandKind::ReportHeader, 20, {Cell(QStringLiteral("Customers by country"), 0, 200, 1)}));
    report.bands.push_back(Band(BandKind::PageHeader, 20, {Cell(QStringLiteral("Header"), 0, 100, 1)}));
    report.bands.push_back(
        Band(BandKind::GroupHeader, 20, {Cell(QStringLiteral("=COUNTRY"), 0, 100, 1)}, QStringLiteral("COUNTRY"), 1));
    report.bands.push_back(
        Band(BandKind::GroupHeader, 20, {Cell(QStringLiteral("=CITY"), 20, 100, 3)}, QStringLiteral("CITY"), 2));
    report.bands.push_back(Band(BandKind::Detail, 20, {Cell(QStringLiteral("=NAME"), 40, 100, 5), credit, notes}));
    // Footer levels count from the innermost group outward.
    report.bands.push_back(Band(BandKind::GroupFooter, 20, {TopLine(400), Cell(QStringLiteral("=CITY"), 20, 100, 3)},
                                QStringLiteral("CITY"), 1));
    report.bands.push_back(Band(BandKind::GroupFooter, 20, {TopLine(400), Cell(QStringLiteral("=COUNTRY"), 0, 100, 1)},
                                QStringLiteral("COUNTRY"), 2));
    report.bands.push_back(Band(BandKind::PageFooter, 20, {page}));
    report.bands.push_back(Band(BandKind::ReportFooter, 20, {Cell(QStringLiteral("End"), 0, 100, 1)}));
    return report;
}

std::unique_ptr<RowsReportData> Customers()
{
    // Rows of one country, and within it of one city, stand together. Values follow the order of
    // the fields, so a new field needs a value in each row and a place in NoCustomers' list.
    const QStringList fields{"ID", "COUNTRY", "CITY", "NAME", "CREDIT", "NOTES"};
    return std::make_unique<RowsReportData>(fields,
                                            std::vector<QStringList>{
                                                {"1", "GR", "Athens", "Alpha", "100", ""},
                                                {"2", "GR", "Athens", "Beta", "200", "line1\nline2\nline3"},
                                                {"3", "GR", "Patras", "Gamma", "300", ""},
                                                {"4", "IT", "Rome", "Delta", "400", ""},
                                                {"5", "IT", "Rome", "Eps", "500", ""},
                                            },
                                            0);
}

std::unique_ptr<RowsReportData> NoCustomers()
{
    return std::make_unique<RowsReportData>(QStringList{"ID", "COUNTRY", "CITY", "NAME", "CREDIT", "NOTES"},
                                            std::vector<QStringList>{}, 0);
}

RenderOptions FixedMeasure(bool groupsCloseAtDataEndOnly)
{
    RenderOptions options;
    options.groupsCloseAtDataEndOnly = groupsCloseAtDataEndOnly;
    // Only line breaks count, not the width: Beta's notes have two breaks and give 12 * (2 + 1) =
    // 36, and an empty text still gives 12.
    options.measure = [](const printing::TextItem& item) {
        return QRectF(item.box.topLeft(), QSizeF(item.box.width(), 12.0 * (item.text.count(u'\n') + 1)));
    };
    return options;
}

}  // namespace zentra::reports::test
