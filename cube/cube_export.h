#pragma once
// The pivot table written out as the table shows it: to a workbook of one sheet (headers as
// bold texts, a spanning header in its first cell, values and totals as numbers in their
// measure's format, totals bold, empty cells left out); and as a picture in a PDF file, the
// portable stand-in for a Windows metafile, which cannot be written here. The HTML page is
// written where the web pages' escaping is (reports/cube/cube_html_export.h).

#include "cube/cube_grid.h"

#include <QString>

class QPagedPaintDevice;

namespace zentra::cube {

// Raises zentra::Exception (the office layer's) when the file cannot be written.
void ExportCubeGrid(const CubeGrid& grid, const QString& path, const QString& sheetName);

// How the table is printed: black lines and texts only; lines and texts only; or as the
// table shows (shaded headers, tinted totals, grey lines).
enum class GridPrintMode { BlackWhite, Flat, AsIs };

// The table drawn under its title on the device's pages, as many as it needs. Raises
// zentra::Exception when the device takes no drawing.
void PaintCubeGrid(QPagedPaintDevice& device, const CubeGrid& grid, const QString& title, GridPrintMode mode);

// The table as shown, drawn on A4 pages in landscape. Raises zentra::Exception when the
// file cannot be written.
void ExportCubePdf(const CubeGrid& grid, const QString& path, const QString& title);

}  // namespace zentra::cube
