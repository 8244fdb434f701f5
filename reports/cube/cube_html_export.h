#pragma once
// The pivot table written out as an HTML page: one table with its spans, every text escaped
// as the web pages escape theirs, the chart's picture below it.

#include "cube/cube_grid.h"

#include <QImage>
#include <QString>

namespace zentra::cube {

// The page at `path`, titled `title`; a chart picture, when given, is written beside it as
// "<page name>_chart.jpg" and shown below the table. Raises zentra::Exception when a file
// cannot be written.
void ExportCubeHtml(const CubeGrid& grid, const QString& path, const QString& title, const QImage& chart = {});
// The page's HTML text; `chartFile` names the picture it shows (none when empty).
QString CubeGridHtml(const CubeGrid& grid, const QString& title, const QString& chartFile = {});

}  // namespace zentra::cube
