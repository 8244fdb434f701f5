#pragma once
// The records of form elements as tables: each tag names how its value is stored and the
// member it fills, so that one table drives an element's reader and its writer (the writer
// follows the table's order).

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace zentra {

class TRes;

enum class TagKind { Int, Long, Byte, Str };

template <class T>
struct RecordTag {
    quint16 tag;
    TagKind kind;
    std::function<QVariant(const T&)> get;
    std::function<void(T&, const QVariant&)> set;
};

QVariant ReadTagValue(TRes& res, TagKind kind, qint32 size);
void WriteTagValue(TRes& res, quint16 tag, TagKind kind, const QVariant& value);

template <class T>
const RecordTag<T>* FindRecordTag(const std::vector<RecordTag<T>>& tags, quint16 tag)
{
    for (const RecordTag<T>& t : tags)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

// A tag read straight into a member (a bool member is stored as a 0/1 byte).
template <class T, typename M>
RecordTag<T> MemberTag(quint16 tag, TagKind kind, M T::*member)
{
    return {tag, kind, [member](const T& e) { return QVariant::fromValue(e.*member); },
            [member](T& e, const QVariant& v) { e.*member = v.value<M>(); }};
}

template <class T>
RecordTag<T> MemberTag(quint16 tag, TagKind kind, bool T::*member)
{
    return {tag, kind, [member](const T& e) { return QVariant(int(e.*member ? 1 : 0)); },
            [member](T& e, const QVariant& v) { e.*member = v.toInt() != 0; }};
}

// Tags 1 to 4 of every element: Top, Left, Width and Height (`which` 0 to 3), each set
// through the element's bounds.
template <class T>
RecordTag<T> GeometryTag(quint16 tag, int which)
{
    return {tag, TagKind::Int,
            [which](const T& e) {
                const int values[4] = {e.Top(), e.Left(), e.Width(), e.Height()};
                return QVariant(values[which]);
            },
            [which](T& e, const QVariant& v) {
                int values[4] = {e.Top(), e.Left(), e.Width(), e.Height()};
                values[which] = v.toInt();
                e.SetBounds(values[1], values[0], values[2], values[3]);
            }};
}

}  // namespace zentra
