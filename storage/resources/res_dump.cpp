/*
 * Turns the bytes of a resource file into text lines. DumpResource first tests the three header
 * bytes, then reads version, kind and item tree through a TRes held in memory. Dumper walks the
 * tree by recursing through ReadResObject and appends straight to the result's list, so whatever
 * was read before a failure stays listed. Failures travel as exceptions and end as text in the
 * result's error.
 */
#include "storage/resources/res_dump.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "storage/resources/appl_file.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"

#include <algorithm>

namespace zentra {

namespace {

constexpr qsizetype kBytesPerLine = 32;

// Raised when the bytes are not a resource file at all (rather than one that ends early).
struct NotResource {
    QString reason;
};

QString hexAndText(const QByteArray& bytes)
{
    // Decoding comes before the masking, so bytes that decode to printable letters stay readable,
    // while line breaks and other control characters become dots and keep the listing line whole.
    QString text = cp1253::decode(bytes);
    for (QChar& ch : text)
        if (!ch.isPrint())
            ch = QLatin1Char('.');
    return QStringLiteral("%1  \"%2\"").arg(QString::fromLatin1(bytes.toHex(' ').toUpper()), text);
}

class Dumper {
public:
    // `tagNames` names the records of the file's own object (its vocabulary), if known.
    Dumper(TRes& res, QStringList& lines, QString (*tagNames)(quint16))
        : m_res(res), m_lines(lines), m_tagNames(tagNames)
    {}

    void object(int depth)
    {
        // Depth starts at 1 for the file's own object. This test fires just before ReadResObject's
        // own nesting guard would throw EReadError, which DumpResource would report as a file that
        // ends early instead of one nested too deep.
        if (depth > kMaxResNesting)
            throw NotResource{QStringLiteral("objects nested more than %1 deep at byte %2")
                                  .arg(kMaxResNesting)
                                  .arg(m_res.Position())};
        const QString indent(depth * 2, QLatin1Char(' '));
        ReadResObject(m_res, {
                                 [&](quint16 tag, qint32 size) {
                                     record(indent, tag, quint32(size), depth == 1 ? m_tagNames : nullptr);
                                     // True tells ReadResObject that the item was consumed; false
                                     // would make it skip the same item again from a position
                                     // already past it.
                                     return true;
                                 },
                                 [&](quint16 kind) {
                                     m_lines << indent + QStringLiteral("object %1").arg(kind);
                                     object(depth + 1);
                                     return true;
                                 },
                             });
        // Printed one level out, so it lines up with the "object" line that opened this level:
        // depth 2 indents items by 4 spaces and its end by 2.
        m_lines << QString((depth - 1) * 2, QLatin1Char(' ')) + QStringLiteral("end");
    }

private:
    void record(const QString& indent, quint16 tag, quint32 size, QString (*tagNames)(quint16))
    {
        const qint64 start = m_res.Position();
        // The size is unsigned here, so a stored -1 arrives as 4294967295 and fails this test.
        // Throwing before the position moves leaves it at the record's first data byte, which the
        // error text then reports.
        if (size > quint64(qMax<qint64>(0, m_res.Size() - start)))
            throw EReadError();
        const QByteArray bytes = m_res.Memory().mid(start, size);
        m_res.SetPosition(start + size);
        QString head = indent + QStringLiteral("record %1 size %2").arg(tag).arg(size);
        if (tagNames) {
            const QString name = tagNames(tag);
            if (!name.isEmpty())
                head += QStringLiteral(" (%1)").arg(name);
        }
        if (size == 0) {
            m_lines << head;
        } else if (size <= kBytesPerLine) {
            m_lines << head + QStringLiteral(": ") + hexAndText(bytes);
        } else {
            m_lines << head + QLatin1Char(':');
            // A record of 70 bytes gives three lines of 32, 32 and 6 bytes; one of exactly 32
            // stays on its head line.
            for (qsizetype i = 0; i < bytes.size(); i += kBytesPerLine)
                m_lines << indent + QStringLiteral("    ") + hexAndText(bytes.mid(i, kBytesPerLine));
        }
    }

    TRes& m_res;
    QStringList& m_lines;
    QString (*m_tagNames)(quint16);
};

// The record vocabulary of a kind of resource file, for the kinds the dumper knows.
QString (*tagNamesOf(quint16 kind))(quint16)
{
    return kind == kApplicationFileKind ? &ApplicationFileTagName : nullptr;
}

}  // namespace

QString ResourceHeaderError(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("the file is empty, not a resource file");
    if (bytes.size() < 3)
        return QStringLiteral("the file ends early: %1 bytes, shorter than a resource file's header").arg(bytes.size());
    // The kinds of file the platform writes, with the version bytes they carry.
    static constexpr quint16 kFileKinds[] = {10000, 10010, 15000, 20000, 30000, 50000};
    const quint8 version = quint8(bytes[0]);
    // The kind word is stored low byte first: bytes 30 75 in hex give 0x7530, which is 30000.
    const quint16 kind = quint16(quint8(bytes[1]) | quint8(bytes[2]) << 8);
    if (kind < 10000)
        return QStringLiteral("not a resource file: its kind word %1 is below 10000").arg(kind);
    if (version < 1 || version > 4
        || std::find(std::begin(kFileKinds), std::end(kFileKinds), kind) == std::end(kFileKinds))
        return QStringLiteral("not a resource file: version byte %1 and kind word %2 are no resource file's header "
                              "(kinds 10000, 10010, 15000, 20000, 30000, 50000; versions 1 to 4)")
            .arg(version)
            .arg(kind);
    return {};
}

ResDump DumpResource(const QByteArray& bytes)
{
    ResDump dump;
    dump.error = ResourceHeaderError(bytes);
    if (!dump.error.isEmpty())
        return dump;
    TRes res(bytes);  // in memory only: Handle -1, never written back
    try {
        dump.lines << QStringLiteral("version %1").arg(res.ReadVersionByte());
        const quint16 kind = res.ReadKindWord();
        dump.lines << QStringLiteral("kind %1").arg(kind);
        Dumper(res, dump.lines, tagNamesOf(kind)).object(1);
        // Bytes left after the top object's end tag are noted in the listing but are no error.
        if (res.Position() < res.Size())
            dump.lines << QStringLiteral("(%1 bytes after the end tag, not read)").arg(res.Size() - res.Position());
    } catch (const NotResource& e) {
        dump.error = e.reason;
    } catch (const EReadError&) {
        dump.error = QStringLiteral("the file ends early: reading at byte %1 of %2 went past its "
                                    "end (Stream read error)")
                         .arg(res.Position())
                         .arg(res.Size());
    }
    return dump;
}

}  // namespace zentra
