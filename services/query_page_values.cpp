#include "services/query_page_values.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/kept_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace zentra {

namespace {

// UTF-8 as the code page holds it, character by character as encodeAppend does, written
// at `dst` (room for as many bytes as `utf8` holds): the bytes written, or -1 for bytes
// whose decoding is not plain (invalid or overlong sequences, surrogates) or that hold what
// the code page keeps only escaped (a character outside it, an "&#x"), which the text's
// own encoding then settles.
qsizetype utf8AsCodePage(char* dst, std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t written = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '&' && i + 2 < n && p[i + 1] == '#' && p[i + 2] == 'x')
                return -1;
            dst[written++] = char(b);
            ++i;
            continue;
        }
        char32_t ch = 0;
        size_t length = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            ch = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            ch = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            ch = b & 0x07u;
        }
        if (length == 0 || i + length > n)
            return -1;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0u) != 0x80u)
                return -1;
            ch = (ch << 6) | (p[i + k] & 0x3Fu);
        }
        const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
        if (overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
            return -1;
        const char byte = ch > 0xFFFF ? '?' : cp1253::encodeChar(char16_t(ch));
        if (byte == '?')
            return -1;  // outside the code page
        dst[written++] = byte;
        i += length;
    }
    return qsizetype(written);
}

}  // namespace

void PageValues::Reserve(qsizetype values, qsizetype bytes)
{
    if (m_end + bytes > m_reply.payload.size())
        m_reply.payload.resize(m_end + bytes);
    // The same room one parameter at a time leaves: 100 slots beyond the last.
    const size_t wanted = size_t(m_reply.count) + size_t(values) + 100;
    if (m_reply.starts.size() < wanted) {
        m_reply.starts.resize(wanted);
        m_reply.lengths.resize(wanted);
    }
}

char* PageValues::room(qsizetype bytes)
{
    QByteArray& payload = m_reply.payload;
    if (m_end + bytes > payload.size())
        payload.resize(std::max(m_end + bytes, payload.size() * 2));
    return payload.data() + m_end;
}

void PageValues::close(qsizetype length)
{
    try {
        if (length > std::numeric_limits<qint32>::max())
            throw Exception(QStringLiteral("Command too large"));
        const qint32 written = qint32(length);
        RecordParameters(m_reply, &written, 1);
    } catch (const Exception&) {
        throw Exception(QStringLiteral("The page is too large for one reply"));
    }
    m_end += length;
}

void PageValues::AddValue(const QString& text)
{
    const QByteArray bytes = cp1253::encodeKept(text);
    std::memcpy(room(bytes.size()), bytes.constData(), size_t(bytes.size()));
    close(bytes.size());
}

void PageValues::AddUtf8(std::string_view utf8)
{
    const qsizetype written = utf8AsCodePage(room(qsizetype(utf8.size())), utf8);
    if (written >= 0)
        close(written);
    else
        AddValue(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

void PageValues::AddMarkedNumber(const QString& numberText)
{
    // Plain ASCII other than "&" is its own code page byte and needs no escape: the
    // digits, sign, exponent and separators of a number. Anything else goes the general way.
    const FormatSettings& s = AppFormatSettings();
    const QChar decimal = s.decimalSeparator.toCaseFolded();
    const QChar thousand = s.thousandSeparator.toCaseFolded();
    constexpr std::string_view kDecimal = "_ds_", kThousand = "_ts_";
    char* const out = room(numberText.size() * qsizetype(kDecimal.size()));
    qsizetype n = 0;
    for (const QChar c : numberText) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'&') {
            AddValue(MarkNumberText(numberText));
            return;
        }
        const QChar folded = c.toCaseFolded();
        const std::string_view mark = folded == decimal    ? kDecimal
                                      : folded == thousand ? kThousand
                                                           : std::string_view();
        if (mark.empty()) {
            out[n++] = char(c.unicode());
        } else {
            std::memcpy(out + n, mark.data(), mark.size());
            n += qsizetype(mark.size());
        }
    }
    close(n);
}

void PageValues::AddInteger(qint64 value)
{
    char* const digits = room(24);
    const auto [end, error] = std::to_chars(digits, digits + 24, value);
    close(error == std::errc() ? qsizetype(end - digits) : 0);
}

}  // namespace zentra
