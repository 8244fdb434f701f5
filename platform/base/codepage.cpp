#include "platform/base/codepage.h"

#include <QList>

#include <array>

namespace zentra::cp1253 {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x0384, 0x00B5, 0x00B6, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390,
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D,
    0x039E, 0x039F, 0x03A0, 0x03A1, 0x00D2, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03AA,
    0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4,
    0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x00FF,
};

// Every character the code page holds is below U+2200, so one flat table answers encoding.
constexpr char16_t kReverseLimit = 0x2200;

struct ReverseTable {
    std::array<unsigned char, kReverseLimit> bytes{};
    constexpr ReverseTable()
    {
        for (char16_t c = 0; c < kReverseLimit; ++c)
            bytes[c] = c < 0x80 ? static_cast<unsigned char>(c) : '?';
        for (int i = 0; i < 128; ++i)
            bytes[kHighHalf[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

constexpr ReverseTable kReverse;

}  // namespace

char16_t decodeByte(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

char encodeChar(char16_t ch)
{
    return ch < kReverseLimit ? static_cast<char>(kReverse.bytes[ch]) : '?';
}

QString decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(decodeByte(static_cast<unsigned char>(data[i])));
    return out;
}

QByteArray encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());  // exactly: a text's own bytes keep no room to grow
    encodeAppend(out, text);
    return out;
}

void encodeAppend(QByteArray& out, const QString& text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* dst = out.data() + at;
    const QChar* src = text.constData();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character outside the code page: one "?".
        if (src[i].isHighSurrogate() && i + 1 < text.size() && src[i + 1].isLowSurrogate())
            ++i;
        dst[n++] = encodeChar(src[i].unicode());
    }
    out.truncate(at + n);
}

QString unencodable(const QString& text)
{
    QString out;
    for (const char32_t c : text.toUcs4()) {
        // A lone surrogate comes out of toUcs4 as U+FFFD, which the code page cannot hold either.
        if (c <= 0xFFFF && (c == U'?' || encodeChar(char16_t(c)) != '?'))
            continue;
        const QString ch = QString::fromUcs4(&c, 1);
        if (!out.contains(ch))
            out += ch;
    }
    return out;
}

}  // namespace zentra::cp1253
