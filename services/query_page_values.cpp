#include "services/query_page_values.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"

#include <charconv>
#include <limits>

namespace zentra {

namespace {

// UTF-8 as the code page holds it, character by character as encodeAppend does: false,
// with nothing written, for bytes whose decoding is not plain (invalid or overlong
// sequences, surrogates), which the text's own decoding then settles.
bool appendUtf8AsCodePage(QByteArray& out, std::string_view utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    const qsizetype at = out.size();
    out.resize(at + qsizetype(n));
    char* dst = out.data() + at;
    size_t written = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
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
        if (length == 0 || i + length > n) {
            out.truncate(at);
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0u) != 0x80u) {
                out.truncate(at);
                return false;
            }
            ch = (ch << 6) | (p[i + k] & 0x3Fu);
        }
        const bool overlong = (length == 3 && ch < 0x800) || (length == 4 && ch < 0x10000);
        if (overlong || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
            out.truncate(at);
            return false;
        }
        // A character beyond the 16-bit range is one outside the code page: one "?".
        dst[written++] = ch > 0xFFFF ? '?' : cp1253::encodeChar(char16_t(ch));
        i += length;
    }
    out.truncate(at + qsizetype(written));
    return true;
}

}  // namespace

void PageValues::Reserve(qsizetype values, qsizetype bytes)
{
    m_reply.payload.reserve(m_reply.payload.size() + bytes);
    // The same room one parameter at a time leaves: 100 slots beyond the last.
    const size_t wanted = size_t(m_reply.count) + size_t(values) + 100;
    if (m_reply.starts.size() < wanted) {
        m_reply.starts.resize(wanted);
        m_reply.lengths.resize(wanted);
    }
}

void PageValues::close(qsizetype at)
{
    const qsizetype length = m_reply.payload.size() - at;
    if (qint64(m_reply.payloadLength) + length > std::numeric_limits<qint32>::max()
        || m_reply.count > std::numeric_limits<qint32>::max() - 101) {
        m_reply.payload.truncate(at);
        throw Exception(QStringLiteral("The page is too large for one reply"));
    }
    if (qsizetype(m_reply.count) + 1 >= m_reply.capacity() - 1) {
        m_reply.starts.resize(size_t(m_reply.count) + 100);
        m_reply.lengths.resize(size_t(m_reply.count) + 100);
    }
    const qint32 index = m_reply.count + 1;
    m_reply.starts[size_t(index)] = m_reply.payloadLength + 1;
    m_reply.lengths[size_t(index)] = qint32(length);
    m_reply.payloadLength += qint32(length);
    m_reply.count = index;
}

void PageValues::AddValue(const QString& text)
{
    const qsizetype at = m_reply.payload.size();
    cp1253::encodeAppend(m_reply.payload, text);
    close(at);
}

void PageValues::AddUtf8(std::string_view utf8)
{
    const qsizetype at = m_reply.payload.size();
    if (!appendUtf8AsCodePage(m_reply.payload, utf8))
        cp1253::encodeAppend(m_reply.payload, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    close(at);
}

void PageValues::AddInteger(qint64 value)
{
    const qsizetype at = m_reply.payload.size();
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    m_reply.payload.append(digits, error == std::errc() ? qsizetype(end - digits) : 0);
    close(at);
}

}  // namespace zentra
