#pragma once
// Windows code page 1253 (Greek), the single-byte encoding of every file and wire format
// the system stores as bytes: resource files, INI and translation files, command payloads.

#include <QByteArray>
#include <QString>

namespace zentra::cp1253 {

// Every byte decodes to one character. The bytes the code page leaves undefined decode to
// the code point of the same number, so any byte string survives decode + encode unchanged.
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// A character the code page cannot hold becomes "?".
QByteArray encode(const QString& text);
// The same bytes appended to `out`, which grows as a buffer does: many texts encoded one
// after another cost no buffer of their own.
void encodeAppend(QByteArray& out, const QString& text);
char encodeChar(char16_t ch);
char16_t decodeByte(unsigned char byte);

// The characters of `text` the code page cannot hold (those encode would turn into "?"),
// each once, in the order they first appear; empty when the whole text encodes unchanged.
QString unencodable(const QString& text);

}  // namespace zentra::cp1253
