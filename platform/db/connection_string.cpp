/*
 * Turns connection strings into ordered key and value pairs and back. parse() runs the text
 * through parseItems(), and when the result carries a "File Name" it takes the connection string
 * out of that data-link file and parses that instead. Lookups scan the pairs in order, and
 * toString() writes the quoting that parseItems() undoes, so the two must change together.
 */
#include "platform/db/connection_string.h"

#include "platform/base/path_resolver.h"
#include "platform/db/db_error.h"

#include <QFile>
#include <QStringDecoder>

namespace zentra::db {

namespace {

// Walks the text with one index: skips separators, takes the key up to "=", then a quoted or a
// plain value. Blank text gives an empty list; keys keep their case, and duplicates stay.
QList<QPair<QString, QString>> parseItems(const QString& text)
{
    QList<QPair<QString, QString>> items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            throw EDatabaseError(QStringLiteral("Invalid connection string: item \"%1\" has no value")
                                     .arg(text.mid(i).section(u';', 0, 0).trimmed()));
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            // ODBC writes braces where ADO writes quotes.
            const QChar quote = text[i] == u'{' ? QChar(u'}') : text[i];
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled closing mark stands for one character of the value: {a}}b} gives a}b,
                // and the single } at the end closes it.
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw EDatabaseError(
                    QStringLiteral("Invalid connection string: unterminated quote in \"%1\"").arg(key));
            // Drops what stands between the closing mark and the next semicolon, so that the next
            // item starts at a separator.
            while (i < n && text[i] != u';')
                ++i;
        } else {
            // Only a semicolon ends a plain value, so a further "=" belongs to it: Mode=b=c gives
            // the key Mode and the value b=c.
            const qsizetype semi = text.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        if (key.isEmpty())
            throw EDatabaseError(QStringLiteral("Invalid connection string: empty key"));
        items.append({key, value});
    }
    return items;
}

// A data-link file: an "[oledb]" section whose first line that is not a comment is the
// connection string; written as UTF-16 with a byte order mark, or as plain text.
QString readDataLinkFile(const QString& storedPath)
{
    QFile file(ResolvePath(storedPath));
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("Cannot open the data link file \"%1\"").arg(storedPath));
    const QByteArray bytes = file.readAll();
    QString text;
    // The byte order mark picks the encoding. The decoder consumes it, so it cannot sit before the
    // "[" of the first line and hide it from the test below.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decode(encoding.value_or(QStringConverter::Utf16LE));
        text = decode(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
            continue;
        return t;
    }
    throw EDatabaseError(QStringLiteral("The data link file \"%1\" holds no connection string").arg(storedPath));
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    cs.m_items = parseItems(text);
    const QString link = cs.value(QStringLiteral("File Name"));
    // The file's items replace the outer ones entirely, so keys written beside "File Name" are
    // gone. A "File Name" inside the file is not followed, which rules out endless recursion.
    if (!link.isEmpty())
        cs.m_items = parseItems(readDataLinkFile(link));
    return cs;
}

// The first item wins when a key occurs twice. An item with an empty value reads like an absent
// one; contains() tells them apart.
QString ConnectionString::value(const QString& key) const
{
    for (const auto& [k, v] : m_items)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool ConnectionString::contains(const QString& key) const
{
    for (const auto& item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionString::toString(const QStringList& without) const
{
    QString out;
    for (const auto& [k, v] : m_items) {
        if (without.contains(k, Qt::CaseInsensitive))
            continue;
        QString value = v;
        // Braced wherever the plain value would read otherwise: a separator, a quote, an
        // opening quote or brace, blanks the reader trims.
        const bool plain = !value.contains(u';') && !value.contains(u'"')
                           && (value.isEmpty()
                               || (!value.front().isSpace() && !value.back().isSpace() && value.front() != u'\''
                                   && value.front() != u'{'));
        // Doubling each } keeps the value from ending early: a;b}c is written {a;b}}c}, which
        // parseItems() reads back as a;b}c.
        if (!plain)
            value = u'{' + value.replace(u'}', QStringLiteral("}}")) + u'}';
        out += k + u'=' + value + u';';
    }
    return out;
}

}  // namespace zentra::db
