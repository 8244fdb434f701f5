/*
 * Turns a record's values into a document's text and builds the script line that opens its form
 * again. The functions work on their arguments alone and share no state. The open command is put
 * together only after its key and names have passed the checks here.
 */
#include "documents/document_text.h"

#include "platform/base/exception.h"

namespace zentra {

namespace {

// A name goes between "#" quotes of the stored line: a quote, a "#" or a line break in it
// would end the string and let the rest run as script.
void requireQuotable(const QString& what, const QString& name)
{
    if (name.isEmpty() || name.contains(u'"') || name.contains(u'#') || name.contains(u'\n') || name.contains(u'\r'))
        throw Exception(QStringLiteral("The %1 \"%2\" cannot be written into an open command").arg(what, name));
}

}  // namespace

QString BuildTextFromFieldList(const QString& list, const QStringList& names, const QStringList& values)
{
    const QStringList items = list.split(u',');
    QString text;
    qsizetype i = 0;
    const auto itemAt = [&](qsizetype n) { return n < items.size() ? items[n] : QString(); };
    QString item = itemAt(i);
    while (!item.isEmpty()) {
        const qsizetype found = names.indexOf(item);
        if (found >= 0)
            text += values.value(found);
        item = itemAt(++i);
        // A token counts only right after a name; the item behind it is then looked up as a name.
        // With A = x and B = y, "A,_SP,_COM,B" gives "x y": "_COM" matches no name and adds
        // nothing.
        if (item == u"_SP") {
            text += u' ';
            item = itemAt(++i);
        } else if (item == u"_COM") {
            text += u',';
            item = itemAt(++i);
        }
    }
    return text;
}

bool IsDigitKey(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString RecordOpenCommand(const QString& formResource, const QString& table, const QString& key,
                          const QString& keyField)
{
    if (!IsDigitKey(key))
        throw Exception(QStringLiteral("\"%1\" is not a record key").arg(key));
    requireQuotable(QStringLiteral("form"), formResource);
    requireQuotable(QStringLiteral("table"), table);
    // An empty key field is let through, and key 42 then ends the line with "#42=#)".
    if (!keyField.isEmpty())
        requireQuotable(QStringLiteral("key field"), keyField);
    return QStringLiteral("call OpenFormTop(#ptEdit#,#%1#,#WORK.%2#,1,#%3=%4#)")
        .arg(formResource, table, key, keyField);
}

}  // namespace zentra
