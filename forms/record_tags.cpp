/*
 * Turns a schema's value kind into the matching typed stream call, in both directions, for
 * RecordBinding in the header.
 */
#include "forms/record_tags.h"

#include "storage/res_stream.h"

namespace zentra {

QVariant ReadTagValue(TRes& res, TagKind kind, qint32 size)
{
    switch (kind) {
    case TagKind::Int: return res.ReadInt();
    case TagKind::Long: return res.ReadLongint();
    case TagKind::Byte: return int(res.ReadByte());
    case TagKind::Str: return res.ReadString(size);
    }
    return {};
}

// Integer kinds go through toInt, and a Byte keeps the low eight bits: 300 is written as 44.
void WriteTagValue(TRes& res, quint16 tag, TagKind kind, const QVariant& value)
{
    switch (kind) {
    case TagKind::Int: res.WriteInt(tag, value.toInt()); break;
    case TagKind::Long: res.WriteLongint(tag, value.toInt()); break;
    case TagKind::Byte: res.WriteByte(tag, quint8(value.toInt())); break;
    case TagKind::Str: res.WriteString(tag, value.toString()); break;
    }
}

}  // namespace zentra
