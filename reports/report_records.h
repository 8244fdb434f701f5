#pragma once
// A report's records in a form file: the page (kind 10005 at the form's top level), each of
// its bands (kind 10005 inside it), their cells (10006) and shapes (10007). The form file's
// record schemas (storage/schema/form_record_schema.h) say each tag's value kind and the order the
// writer keeps, so a report reads back byte for byte as it was written. Reading only fills
// the definition: nothing is evaluated and no code runs.

#include "reports/report_definition.h"

namespace zentra {
class TRes;
}

namespace zentra::reports {

// Reads a page record whose kind word has just been read, through its end tag. The file's
// version is the stream's (`TRes::Version`); files of version 2 and older keep the report's
// start code and its bands' event code in the records, and these are appended to
// `formCode` as the procedures newer files hold in the form's own code. Tags the page does
// not know are skipped, nested objects other than bands likewise. Raises EReadError when the
// stream ends first.
// Tags the record lacks keep their values in `defaults` (the application's text page size).
ReportDefinition ReadReportPage(TRes& res, QStringList* formCode = nullptr, ReportDefinition defaults = {});

// Writes the page record: kind word, the page's tags, each band, end tag.
void WriteReportPage(TRes& res, const ReportDefinition& page);
// A shape's record as it is to be written. While the shape's drawn values (place, type, pen,
// colours, text, picture, name) are those its record holds, the record as read; else each
// changed tag written anew where it stood (one missing before the end tag) and every other
// tag, those this engine does not draw with too, kept byte for byte. A shape without a
// record (a new one) is written from its values.
QByteArray ShapeRecord(const ReportShape& shape);

// The procedure an older file's event lines become: a marker line, the heading, the lines,
// "end" and an empty line.
QStringList WrapOldProcedure(const QString& procedure, const QString& marker, const QStringList& lines);

}  // namespace zentra::reports
