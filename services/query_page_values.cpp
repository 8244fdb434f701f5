#include "services/query_page_values.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/kept_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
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

bool PageValues::AddFloat(double value, QChar decimalSeparator)
{
    // Below the normal range a double holds fewer digits than FloatToStr writes of it.
    if ((value != 0 && !std::isnormal(value))
        || decimalSeparator.toCaseFolded() != AppFormatSettings().decimalSeparator.toCaseFolded())
        return false;
    constexpr std::string_view kDecimal = "_ds_";
    // FloatToStr keeps 15 significant digits. Any 15 or fewer that read back as the value
    // are the ones its rounding keeps; past them it rounds, which its text settles.
    char digits[32];
    size_t count = 0;
    int exponent = 0;  // the value is 0.d1d2... times ten to this
    // A number of few decimals, as amounts and prices are: its digits as a whole number's.
    static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    bool found = false;
    for (int k = 0; k < int(std::size(kTens)) && !found; ++k) {
        const double scaled = std::nearbyint(std::fabs(value) * kTens[k]);
        if (scaled >= 1e15 || scaled / kTens[k] != std::fabs(value))
            continue;
        count = size_t(std::to_chars(digits, digits + sizeof digits, qint64(scaled)).ptr - digits);
        exponent = int(count) - k;
        found = true;
    }
    if (!found) {
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific);
        if (error != std::errc())
            return false;
        const std::string_view text(digits, size_t(end - digits));  // d[.ddd]e±XX
        const size_t ePos = text.find('e');
        int e10 = 0;
        std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), e10);
        exponent = e10 + 1;
        for (size_t i = 0; i < ePos; ++i)
            if (text[i] != '.')
                digits[count++] = text[i];
        if (count > 15)
            return false;
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const std::string_view kept(digits, count);

    // The layouts of FloatToStr, the separator marked.
    char* const out = room(48);
    qsizetype n = 0;
    const auto put = [&](std::string_view bytes) {
        std::memcpy(out + n, bytes.data(), bytes.size());
        n += qsizetype(bytes.size());
    };
    if (value == 0) {
        put("0");
    } else {
        if (value < 0)
            put("-");
        if (exponent > 15 || exponent < -3) {
            put(kept.substr(0, 1));
            if (kept.size() > 1) {
                put(kDecimal);
                put(kept.substr(1));
            }
            char power[8];
            const auto powerEnd = std::to_chars(power, power + sizeof power, exponent - 1).ptr;
            put("E");
            put(std::string_view(power, size_t(powerEnd - power)));
        } else if (exponent <= 0) {
            put("0");
            put(kDecimal);
            for (int i = exponent; i < 0; ++i)
                put("0");
            put(kept);
        } else {
            const size_t whole = size_t(exponent);
            put(kept.substr(0, std::min(whole, kept.size())));
            for (size_t i = kept.size(); i < whole; ++i)
                put("0");
            if (kept.size() > whole) {
                put(kDecimal);
                put(kept.substr(whole));
            }
        }
    }
    close(n);
    return true;
}

void PageValues::AddInteger(qint64 value)
{
    char* const digits = room(24);
    const auto [end, error] = std::to_chars(digits, digits + 24, value);
    close(error == std::errc() ? qsizetype(end - digits) : 0);
}

}  // namespace zentra
