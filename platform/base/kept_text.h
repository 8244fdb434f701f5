#pragma once
// A user's text is never lost to code page 1253: `keepable` turns each character outside
// it into "&#xHHHH;" (its code point in hex) and a "&#x" already in the text into
// "&#x26;#x", so that `unkept` gives back the text exactly. A text the code page holds
// whole (nearly every one) comes back as it is and encodes to the same bytes as before.
// INI values, command texts and the rows of query pages go through them.

#include <QByteArray>
#include <QString>

namespace zentra::cp1253 {

QString keepable(const QString& text);
QString unkept(const QString& text);
// Whether the text is one `keepable` leaves as it is.
bool holdsWhole(const QString& text);
// Encode and decode through them.
QByteArray encodeKept(const QString& text);
void encodeKeptAppend(QByteArray& out, const QString& text);
QString decodeKept(const char* data, qsizetype size);

}  // namespace zentra::cp1253
