#pragma once
// Small text and value routines other layers call: the empty-or-zero key test, pieces of
// mail addresses, HTML insertion for the mail composer and spreadsheet cell names.

#include <QString>
#include <QStringList>

namespace zentra {

// True for an empty text or exactly "0" ("00" and " 0" are keys).
bool IsEmptyOrZero(const QString& text);
// The address inside angle brackets ("Name <a@b.gr>" gives "a@b.gr"); a text without "<"
// is returned whole.
QString ExtractAngleAddress(const QString& text);
// The name between the first double quote and the next one (or the end); empty without one.
QString ExtractQuotedName(const QString& text);
// Every character an ASCII letter, a digit, "-", "." or "_" (an empty text is valid).
bool IsEmailPartValid(const QString& text);
// A local part that is not empty and valid, one "@", and a valid domain longer than four
// characters with a "." that is not among its last two characters.
bool IsValidEmailAddress(const QString& text);
// Inserts the text into the page (its lines) at "body_start"/"after", "body_end"/"before"
// or "head_end"/"before", the tags found in any letter case; any other place, or a page
// without the tag, stays unchanged.
void InsertHtmlText(QStringList& pageLines, const QString& place, const QString& side, const QString& text);
// The spreadsheet name of a cell: the column as a character code (65 is "A"; past 90 two
// letters, so 91 is "AA") and the row number.
QString ExcelCellName(int columnCode, int row);

}  // namespace zentra
