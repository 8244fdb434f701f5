/*
 * Lists a file's property index as text. DumpPropertyIndex builds the index in memory and holds
 * back the message of a failure until the header and the entries gathered so far are printed, one
 * entryLine for each.
 */
#include "storage/resources/res_index_dump.h"

#include "platform/base/exception.h"
#include "storage/resources/res_index.h"
#include "storage/resources/res_stream.h"

namespace zentra {

namespace {

QString entryLine(const TRes& res, qsizetype i, int positionWidth)
{
    const QString& type = res.Types[i];
    const QString& name = res.Names[i];
    // The widths keep the columns aligned: a 16-bit tag has at most 5 digits, and "object", the
    // longest type name, has 6 letters.
    QString line = QStringLiteral("%1  tag %2  %3  ").arg(i, positionWidth).arg(res.Tags[i], 5).arg(type, -6);
    if (name.isEmpty())
        return line + (res.Tags[i] == 0 ? QStringLiteral("end") : QStringLiteral("(not indexed)"));
    line += name;
    if (res.Elements[i] >= 0)
        line += QStringLiteral(" [%1]").arg(res.Elements[i]);
    if (type == QLatin1String("str"))
        line += QStringLiteral(" = \"%1\"").arg(res.Values[i]);
    else if (type != QLatin1String("object"))
        line += QStringLiteral(" = ") + res.Values[i];
    return line;
}

}  // namespace

ResDump DumpPropertyIndex(const QByteArray& bytes)
{
    ResDump dump;
    TRes res(bytes);  // in memory only: Handle -1, never written back
    QString error;
    try {
        BuildPropertyIndex(res);
    } catch (const EReadError&) {
        error = QStringLiteral("the file ends early: reading at byte %1 of %2 went past its end "
                               "(Stream read error)")
                    .arg(res.Position())
                    .arg(res.Size());
    } catch (const Exception& e) {
        error = e.message();
    }

    // The header is taken from the raw bytes, not from the stream, whose position has moved on and
    // whose reading may have failed.
    if (bytes.size() >= 1)
        dump.lines << QStringLiteral("version %1").arg(quint8(bytes[0]));
    if (bytes.size() >= 3) {
        const quint16 kind = quint16(quint8(bytes[1]) | quint8(bytes[2]) << 8);
        dump.lines << QStringLiteral("kind %1").arg(kind);
        if (kind != 10000 && kind != 10010)
            dump.lines << QStringLiteral("(only forms, kind 10000, and schema files, kind 10010, "
                                         "have a property index)");
    }
    // The columns hold every entry; Count may stand one above them after a range error.
    const qsizetype entries = res.Names.size();
    // The width is that of the highest position: 11 entries end at position 10 and need 2 digits.
    // qMax keeps an empty index from asking for the width of -1.
    const int width = int(QString::number(qMax<qsizetype>(0, entries - 1)).size());
    for (qsizetype i = 0; i < entries; ++i)
        dump.lines << entryLine(res, i, width);
    dump.lines << QStringLiteral("entries %1").arg(res.Count);
    dump.error = error;
    return dump;
}

}  // namespace zentra
