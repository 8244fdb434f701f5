#pragma once
// A text's UTF-8 bytes for the length of one statement: a text of plain ASCII up to a
// line's length (most keys, codes and names a row holds) is copied byte by byte into the
// object itself, without the allocation of QString::toUtf8; any other text converts as usual.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace zentra::db {

class Utf8Text {
public:
    explicit Utf8Text(QStringView text)
    {
        const qsizetype n = text.size();
        if (n <= kInline) {
            const char16_t* from = text.utf16();
            char16_t any = 0;
            for (qsizetype i = 0; i < n; ++i) {
                any |= from[i];
                m_inline[i] = char(from[i]);
            }
            if (any < 0x80) {
                m_bytes = std::string_view(m_inline, size_t(n));
                return;
            }
        }
        m_converted = text.toUtf8();
        m_bytes = std::string_view(m_converted.constData(), size_t(m_converted.size()));
    }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;

    std::string_view bytes() const { return m_bytes; }

private:
    static constexpr qsizetype kInline = 120;
    char m_inline[kInline];
    QByteArray m_converted;
    std::string_view m_bytes;
};

}  // namespace zentra::db
