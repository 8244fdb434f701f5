#pragma once
// The text output for draft printers: a page's lines as the printer gets them, in its code
// page, each cut to the page's width less one column, trailing blanks removed and ended as
// the line-end setting says.

#include "reports/report_document.h"

#include <QByteArray>
#include <QStringList>

namespace zentra::reports {

// The text in the code page (an iconv name, "CP737"); a character the code page lacks
// becomes "?". Raises ReportError for a code page iconv does not know.
QByteArray EncodeText(const QString& text, const QByteArray& codePage);
QString DecodeText(const QByteArray& bytes, const QByteArray& codePage);

// One page of text output: its lines, each of `columns` characters on the grid.
QByteArray PageText(const QStringList& lines, int columns, const TextOutputOptions& options);

}  // namespace zentra::reports
