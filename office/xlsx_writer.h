#pragma once
// Saves a Workbook as an `.xlsx` file with libxlsxwriter: values, fonts, widths,
// alignments, borders, number formats, comments, formulas, pictures and the chart sheet.
// The file is written beside its target and renamed over it.

#include <QString>

namespace zentra::office {

class Workbook;

void WriteXlsx(const Workbook& workbook, const QString& path);

// The longest text a cell holds; longer texts are cut there.
constexpr int kMaxCellText = 32767;

// A sheet name current spreadsheets accept: the characters []:*?/\ become "_", at most
// 31 characters, "Sheet" for an empty name.
QString SafeSheetName(const QString& name);

}  // namespace zentra::office
