/*
 * Small text helpers for mail addresses, HTML mail pages and workbook cell names. They keep no
 * state between calls and raise no errors of their own: input that does not fit yields the text
 * itself, an empty string, false or an unchanged page.
 */
#include "builtins/system/text_utilities.h"

#include "office/cell_ref.h"

#include <QRegularExpression>

namespace zentra {

namespace {

constexpr qsizetype kMaxPiece = 1000;  // of an address or name

}  // namespace

bool IsEmptyOrZero(const QString& text)
{
    // Only the exact text 0 counts as zero; 0.0 or a 0 with blanks around it does not.
    return text.isEmpty() || text == u"0";
}

QString ExtractAngleAddress(const QString& text)
{
    const qsizetype at = text.indexOf(u'<');
    if (at < 0)
        return text;
    return text.mid(at + 1, kMaxPiece).remove(u'>');
}

QString ExtractQuotedName(const QString& text)
{
    const qsizetype at = text.indexOf(u'"');
    if (at < 0)
        return QString();
    const QString rest = text.mid(at + 1, kMaxPiece);
    const qsizetype end = rest.indexOf(u'"');
    // A missing closing quote gives everything after the opening one, up to kMaxPiece characters.
    return end < 0 ? rest : rest.left(end);
}

bool IsEmailPartValid(const QString& text)
{
    // Empty text passes, so callers must check the length themselves, as IsValidEmailAddress does
    // for both halves.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                        || c == '.' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsValidEmailAddress(const QString& text)
{
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0)
        return false;
    const QString local = text.left(at), domain = text.mid(at + 1);
    // The domain needs five characters or more: a.gr is refused, ab.gr passes. A second @ falls in
    // the domain and fails the character test.
    if (!IsEmailPartValid(local) || domain.size() <= 4 || !IsEmailPartValid(domain))
        return false;
    const qsizetype dot = domain.indexOf(u'.');
    // At least two characters must follow the first dot: abcd.e has its dot at 4 and size 6, and 4
    // < 4 fails.
    return dot >= 0 && dot < domain.size() - 2;
}

void InsertHtmlText(QStringList& pageLines, const QString& place, const QString& side, const QString& text)
{
    // Whole tags in any letter case, as mail pages write them ("<BODY>" too, never
    // "<bodyguard>"); the page is kept whole after the insertion.
    static const QRegularExpression bodyStart(QStringLiteral("<body(?=[\\s>/])[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyEnd(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headEnd(QStringLiteral("</head\\s*>"), QRegularExpression::CaseInsensitiveOption);
    // Joined into one text first, so a tag broken over two lines is still found.
    const QString page = pageLines.join(u'\n');
    qsizetype at = -1;
    if (place == u"body_start" && side == u"after") {
        if (const QRegularExpressionMatch m = bodyStart.match(page); m.hasMatch())
            at = m.capturedEnd();
    } else if (place == u"body_end" && side == u"before") {
        at = page.indexOf(bodyEnd);
    } else if (place == u"head_end" && side == u"before") {
        at = page.indexOf(headEnd);
    }
    // An unknown place, a side that does not match it or a page without the tag leaves the lines
    // as they were.
    if (at < 0)
        return;
    // Splitting again turns line breaks inside the inserted text into separate page lines.
    pageLines = (page.left(at) + text + page.mid(at)).split(u'\n');
}

// Code 67 gives column 3. The row goes first in the call below, the reverse of this function's own
// order.
QString ExcelCellName(int columnCode, int row)
{
    // The workbooks' own cell names: code 65 is their first column.
    return office::CellName(row, columnCode - 64);
}

}  // namespace zentra
