/*
 * Turns a page's grid lines into the bytes of a printer's code page, and such bytes back into
 * text, through iconv. Both directions share one conversion loop that puts a question mark where
 * input cannot be converted and goes on. A page is cut, trimmed and given its line ends as Unicode
 * text first, then encoded in one pass.
 */
#include "reports/text_output.h"

#include "reports/report_renderer.h"

#include <iconv.h>

#include <cerrno>

namespace zentra::reports {

namespace {

class Converter {
public:
    Converter(const QByteArray& to, const QByteArray& from) : m_handle(iconv_open(to.constData(), from.constData()))
    {
        if (m_handle == iconv_t(-1))
            throw ReportError(QStringLiteral("The code page %1 is not known to this system")
                                  .arg(QString::fromLatin1(to == "UTF-32LE" ? from : to)));
    }
    ~Converter() { iconv_close(m_handle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts whole; input it cannot take is replaced by `replacement`, `step` bytes at a time.
    QByteArray run(QByteArray input, const QByteArray& replacement, size_t step)
    {
        QByteArray output;
        char* in = input.data();
        size_t inLeft = size_t(input.size());
        char buffer[1024];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t done = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            output.append(buffer, qsizetype(sizeof buffer - outLeft));
            // A full buffer (E2BIG) just means another round with the rest of the input. Other
            // errors leave `in` at the sequence that failed, so `step` skips it: 4 bytes drop one
            // UTF-32 character, 1 byte lets the next byte be tried afresh.
            if (done == size_t(-1) && errno != E2BIG) {
                output += replacement;
                // A sequence cut off at the end can be shorter than `step`; without the limit
                // `inLeft` would wrap around.
                const size_t skip = std::min(step, inLeft);
                in += skip;
                inLeft -= skip;
            }
        }
        return output;
    }

private:
    iconv_t m_handle;
};

}  // namespace

QByteArray EncodeText(const QString& text, const QByteArray& codePage)
{
    Converter converter(codePage, "UTF-32LE");
    const QList<uint> codes = text.toUcs4();
    QByteArray input(reinterpret_cast<const char*>(codes.constData()), codes.size() * 4);
    return converter.run(std::move(input), "?", 4);
}

QString DecodeText(const QByteArray& bytes, const QByteArray& codePage)
{
    Converter converter("UTF-8", codePage);
    return QString::fromUtf8(converter.run(bytes, "?", 1));
}

QByteArray PageText(const QStringList& lines, int columns, const TextOutputOptions& options)
{
    QString text;
    for (const QString& line : lines) {
        // The last column of a line stays free, as the printers this is meant for wrap there.
        QString kept = line.left(std::max(columns - 1, 0));
        // Trimming follows the cut, so blanks that the cut brings to the end go too; with 80
        // columns at most 79 characters remain.
        while (kept.endsWith(u' '))
            kept.chop(1);
        text += kept;
        switch (options.lineEnd) {
        case TextOutputOptions::LineEnd::LfCr: text += QStringLiteral("\n\r"); break;
        case TextOutputOptions::LineEnd::Cr: text += u'\r'; break;
        case TextOutputOptions::LineEnd::None: break;
        }
    }
    return EncodeText(text, options.codePage);
}

}  // namespace zentra::reports
