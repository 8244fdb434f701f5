#pragma once
// A number written by a Format pattern ("%12.2f", "%10.0n"): the helper reports and lists
// use for the numbers they print.

#include "platform/format/format_settings.h"

#include <QString>

namespace zentra {

// With a "." in the pattern, the value is first rounded (halves to even) to as many
// decimals as the pattern's fifth character says ("%12.2f": 2; a fifth character that is
// no digit counts as 0; at most 6), then formatted. A pattern without "." formats the
// value as it is; a pattern the formatting rejects gives "<format error>".
QString FormatNumberFmt(const QString& pattern, double value, const FormatSettings& fs);
// The value written by the pattern as it is, without rounding first; a pattern past the
// text cap raises a range error.
QString FormatNumber(const QString& pattern, double value, const FormatSettings& fs);

}  // namespace zentra
