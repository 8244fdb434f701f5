#pragma once
// Form-file records as the round-trip tables of the record kinds build and compare them:
// a value of each tag that no element holds by default, and a record split into its items
// so a mismatch names its tag.

#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

namespace zentra::test {

// `items` records of the field's tag (one unless it is repeated): numbers from the tag,
// bytes 1 (a flag set, the second choice), texts that name the tag and the item.
inline void WriteDistinct(TRes& res, const RecordField& field, int items = 1)
{
    for (int i = 0; i < items; ++i) {
        switch (field.kind) {
        case ValueKind::Int: res.WriteInt(field.tag, 100 + 3 * field.tag + i); break;
        case ValueKind::Long: res.WriteLongint(field.tag, 0x10000 + field.tag + i); break;
        case ValueKind::Byte: res.WriteByte(field.tag, 1); break;
        case ValueKind::Str: res.WriteString(field.tag, QStringLiteral("V%1_%2").arg(field.tag).arg(i)); break;
        }
    }
}

// The items of a record as text, one per record ("tag: value bytes"), kind words and end
// tags included.
inline QStringList RecordItems(const QByteArray& bytes)
{
    QStringList items;
    qsizetype at = 0;
    const auto word = [&] {
        const quint16 w = quint8(bytes[at]) | quint16(quint8(bytes[at + 1]) << 8);
        at += 2;
        return w;
    };
    while (at + 2 <= bytes.size()) {
        const quint16 tag = word();
        if (tag == 0 || tag >= 10000 || at + 4 > bytes.size()) {
            items << QString::number(tag);
            continue;
        }
        const qsizetype size = qFromLittleEndian<qint32>(bytes.constData() + at);
        at += 4;
        items << QStringLiteral("%1: %2").arg(tag).arg(QString::fromLatin1(bytes.mid(at, size).toHex(' ')));
        at += size;
    }
    return items;
}

}  // namespace zentra::test
