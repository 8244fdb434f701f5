/*
 * Builds the pivot table as the text of one HTML page and writes it as UTF-8, the charset the page
 * declares. The chart picture is saved first, and only its bare file name goes into the page, so
 * the two files have to stay in the same folder.
 */
#include "reports/cube/cube_html_export.h"

#include "platform/base/exception.h"
#include "web/web_page_builders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zentra::cube {

QString CubeGridHtml(const CubeGrid& grid, const QString& title, const QString& chartFile)
{
    QStringList lines;
    lines << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html><head><meta charset=\"utf-8\">")
          << QStringLiteral("<title>%1</title>").arg(HtmlText(title))
          << QStringLiteral("<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px}"
                            "td{text-align:right}th{background:#e8e8e8}.total{font-weight:bold}</style>")
          << QStringLiteral("</head><body>") << QStringLiteral("<h1>%1</h1>").arg(HtmlText(title))
          << QStringLiteral("<table>");
    for (int r = 0; r < grid.rowCount(); ++r) {
        QString row = QStringLiteral("<tr>");
        for (int c = 0; c < grid.columnCount(); ++c) {
            const GridCell& cell = grid.cell(r, c);
            // The place of a covered cell is already taken by the span of another cell, and a tag
            // here would push the rest of the row to the right. A header spanning 3 columns gives
            // one cell with colspan 3 and two skipped ones.
            if (cell.kind == GridCell::Kind::Covered)
                continue;
            const QString tag = cell.isHeader() ? QStringLiteral("th") : QStringLiteral("td");
            QString open = QLatin1Char('<') + tag;
            if (cell.rowSpan > 1)
                open += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
            if (cell.columnSpan > 1)
                open += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan);
            if (cell.kind == GridCell::Kind::Total)
                open += QStringLiteral(" class=\"total\"");
            // An empty cell still gets its pair of tags, because leaving it out would shift the
            // cells after it to the left.
            row += open + QLatin1Char('>') + HtmlText(cell.text) + QStringLiteral("</") + tag + QLatin1Char('>');
        }
        lines << row + QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>");
    if (!chartFile.isEmpty())
        lines << QStringLiteral("<p><img src=\"%1\" alt=\"%2\"></p>").arg(HtmlText(chartFile), HtmlText(title));
    lines << QStringLiteral("</body></html>");
    return lines.join(u'\n') + u'\n';
}

void ExportCubeHtml(const CubeGrid& grid, const QString& path, const QString& title, const QImage& chart)
{
    const QFileInfo page(path);
    QString chartFile;
    if (!chart.isNull()) {
        // Only the last suffix is dropped: "sales.north.html" gets the picture
        // "sales.north_chart.jpg".
        chartFile = page.completeBaseName() + QStringLiteral("_chart.jpg");
        if (!chart.save(page.dir().filePath(chartFile), "JPG"))
            throw Exception(QStringLiteral("The chart's picture cannot be written beside \"%1\"").arg(path));
    }
    QFile file(path);
    // The page text is built only once the file is open, since a failed open ends the condition
    // early.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(CubeGridHtml(grid, title, chartFile).toUtf8()) < 0)
        throw Exception(QStringLiteral("The page \"%1\" cannot be written: %2").arg(path, file.errorString()));
}

}  // namespace zentra::cube
