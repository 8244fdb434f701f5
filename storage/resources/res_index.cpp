/*
 * Builds and queries the flat property index held in the columns of a TRes. BuildPropertyIndex
 * clears them, reads the header and passes the rest to the form or schema parser, which calls back
 * into AppendEntry for an item and then names the entry by the position it got. The lookups scan
 * Names from the start, so the index must be built first.
 */
#include "storage/resources/res_index.h"

#include "platform/base/exception.h"
#include "platform/format/number_text.h"
#include "storage/resources/res_index_entries.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <limits>

namespace zentra {

namespace {

constexpr quint16 kSchemaKind = 10010;

QString typeName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Int: return QStringLiteral("int");
    case ValueKind::Long: return QStringLiteral("long");
    case ValueKind::Byte: return QStringLiteral("byte");
    case ValueKind::Str: return QStringLiteral("str");
    }
    return {};
}

// Position of the n-th entry named `name`, or -1.
qsizetype findEntry(const TRes& res, const QString& name, int n)
{
    if (n < 0)
        return -1;
    // The count in n drops only on a name match, since && stops early: for names a, b, a and n = 1
    // the result is position 2.
    for (qsizetype i = 0; i < res.Names.size(); ++i)
        if (res.Names[i] == name && n-- == 0)
            return i;
    return -1;
}

}  // namespace

namespace res_index {

qsizetype AppendEntry(TRes& res, quint16 tag, int capacity)
{
    if (capacity >= 0 && res.Count >= capacity) {
        ++res.Count;
        throw Exception(QStringLiteral("Range check error"));
    }
    ++res.Count;
    // The columns are parallel: they must grow together, because one position addresses the same
    // entry in each of them.
    res.Names.append(QString());
    res.Values.append(QString());
    res.Types.append(QString());
    res.Elements.append(-1);
    res.Tags.append(tag);
    return res.Names.size() - 1;
}

QString ReadValue(TRes& res, ValueKind kind, qint32 size)
{
    return ReadTagValue(res, kind, size).toString();
}

void NameProperty(TRes& res, qsizetype i, const QString& name, ValueKind kind, const QString& value, qint32 element)
{
    res.Names[i] = name;
    res.Values[i] = value;
    res.Types[i] = typeName(kind);
    res.Elements[i] = element;
}

void NameObject(TRes& res, qsizetype i, const QString& name)
{
    res.Names[i] = name;
    res.Types[i] = QStringLiteral("object");
    res.Elements[i] = -1;
}

}  // namespace res_index

void BuildPropertyIndex(TRes& res)
{
    res.Count = 0;
    res.Names.clear();
    res.Values.clear();
    res.Types.clear();
    res.Elements.clear();
    res.Tags.clear();

    res.ReadVersionByte();  // not taken into Version: integers stay as the opener reads them
    switch (res.ReadKindWord()) {
    case form_kind::Form: res_index::IndexForm(res); break;
    case kSchemaKind: res_index::IndexSchema(res); break;
    default: break;
    }
}

QString GetIndexValue(const TRes& res, const QString& name, int n)
{
    const qsizetype i = findEntry(res, name, n);
    return i < 0 || i >= res.Values.size() ? QString() : res.Values[i];
}

qint32 GetIndexInt(const TRes& res, const QString& name, int n)
{
    // Parsing in 64 bits lets a value such as 2147483648 reach the range test below instead of
    // wrapping. A stored -1 cannot be told from a missing entry.
    const qint64 value = StrToInt64Safe(GetIndexValue(res, name, n), -1);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("Range check error"));
    return qint32(value);
}

void SetIndexValue(TRes& res, const QString& name, const QString& value)
{
    const qsizetype i = findEntry(res, name, 0);
    if (i >= 0 && i < res.Values.size())
        res.Values[i] = value;
}

}  // namespace zentra
