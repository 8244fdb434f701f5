#pragma once
// Reads an `.xlsx` workbook into a Workbook: its worksheets in order, shared and inline
// strings, numbers, booleans, formulas (kept with their text), dates recognised by
// their number format, the font colour, weight and size, alignment and border of each
// cell's style, column widths and cell comments. Chart sheets, pictures and everything
// else of the file are left out. Reading is bounded by the zip limits and by the cell
// limits below; a file beyond them, damaged or not a workbook is refused with an
// EOfficeError that names it.

#include "office/zip_package.h"

#include <QByteArray>
#include <QString>

namespace zentra::office {

class Workbook;

struct XlsxLimits {
    ZipLimits zip;
    qint64 maxCells = 20'000'000;
    int maxSheets = 1024;
};

Workbook ReadXlsx(const QString& path, const XlsxLimits& limits = {});
Workbook ReadXlsxBytes(const QByteArray& bytes, const QString& document, const XlsxLimits& limits = {});
Workbook ReadXlsxPackage(const ZipPackage& package, const XlsxLimits& limits = {});

// True for a number format that shows a date or a time (the built-in ones and patterns
// with day, month, year or hour letters outside quotes and brackets).
bool IsDateFormat(int numberFormatId, const QString& pattern);

}  // namespace zentra::office
