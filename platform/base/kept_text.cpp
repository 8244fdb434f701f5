/*
 * Lets text pass through a single-byte code page without losing characters: whatever the page
 * lacks is escaped before encoding and restored after decoding. The encoding wrappers escape first
 * and the decoding wrapper unescapes last, so the two sides belong together. Text encoded without
 * the escaping step but read back through it would have a literal escape in it turned into a
 * character.
 */
#include "platform/base/kept_text.h"

#include "platform/base/codepage.h"

namespace zentra::cp1253 {

namespace {

const QString kEscapeStart = QStringLiteral("&#x");

bool encodable(char16_t ch)
{
    // encodeChar's '?' is taken as its answer for a character it cannot encode, so a real question
    // mark has to be accepted before asking.
    return ch == u'?' || encodeChar(ch) != '?';
}

}  // namespace

bool holdsWhole(const QString& text)
{
    for (const QChar ch : text)
        if (!encodable(ch.unicode()))
            return false;
    return !text.contains(kEscapeStart);
}

QString keepable(const QString& text)
{
    if (holdsWhole(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = src[i].unicode();
        if (src[i].isHighSurrogate() && i + 1 < text.size() && src[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(src[i], src[i + 1]);
            // Skips the low half. The branch has no continue, so the pair falls through to one
            // escape: U+1F600 becomes "&#x1F600;", not two.
            ++i;
        } else if (src[i] == u'&' && QStringView(text).mid(i).startsWith(kEscapeStart)) {
            // Only the '&' is replaced; the following "#x" is copied by the next rounds. "&#x41;"
            // becomes "&#x26;#x41;", which unkept turns back into "&#x41;".
            out += QStringLiteral("&#x26;");
            continue;
        } else if (encodable(char16_t(code))) {
            out += src[i];
            continue;
        }
        out += kEscapeStart + QString::number(uint(code), 16).toUpper() + u';';
    }
    return out;
}

QString unkept(const QString& text)
{
    qsizetype at = text.indexOf(kEscapeStart);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (; at >= 0; at = text.indexOf(kEscapeStart, at)) {
        const qsizetype end = text.indexOf(u';', at + 3);
        bool ok = false;
        // Accepts one to six characters before the semicolon, enough for 10FFFF. A missing
        // semicolon gives -1 and fails the first test.
        const uint code = end > at + 3 && end <= at + 9 ? text.mid(at + 3, end - at - 3).toUInt(&ok, 16) : 0;
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            at += 3;  // not an escape of ours: kept as it stands
            continue;
        }
        out += QStringView(text).mid(done, at - done);
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
        // Continues behind the semicolon in the source, so a restored '&' never joins the "#x"
        // after it into a second escape.
        done = at = end + 1;
    }
    out += QStringView(text).mid(done);
    return out;
}

QByteArray encodeKept(const QString& text)
{
    return encode(keepable(text));
}

void encodeKeptAppend(QByteArray& out, const QString& text)
{
    encodeAppend(out, keepable(text));
}

QString decodeKept(const char* data, qsizetype size)
{
    return unkept(decode(data, size));
}

}  // namespace zentra::cp1253
