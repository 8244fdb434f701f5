#pragma once
// How a cell turns its value into the text it shows, and how it keeps to its band and to the
// character grid of text output.

#include "reports/report_definition.h"

#include <optional>

namespace zentra::reports {

// The value formatted as a printf-style format with one number argument: literal text around
// one conversion "%[-][width][.precision]type", the type one of d (whole number), e, f, g,
// n (thousands separated), m (as n); "%%" is a percent sign. Separators follow the
// application's format settings. None when the format has no conversion the number can take.
std::optional<QString> FormatNumber(const QString& format, double value);

// The cell's shown text from its value and value type (the cell's `value` may change: a
// memo line takes the lines before it away). With `sample`, an empty value shows a sample
// of its type instead.
QString FormatValue(ReportCell& cell, bool sample = false);

// Keeps the cell inside its band (`captionHeight`: the band's caption bar above its content
// while designing, else 0) and, on a grid report, on the 15-pixel grid with its text column
// and row derived from its place. A page width or band height of 0 leaves the text place at
// the grid's first column or row.
void FitToBand(ReportCell& cell, const ReportBand& band, const ReportDefinition& page, int captionHeight = 0);

}  // namespace zentra::reports
