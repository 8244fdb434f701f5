#pragma once
// A record kind's schema (storage/schema/form_record_schema.h) bound to the element class that
// reads and writes it: each tag's binding gives and takes the member the tag stands for.
// The element's reader and writer walk the schema, so the tag's value kind, its order in the
// file and whether it is written at all are said once, by the schema.

#include "platform/base/exception.h"
#include "storage/resources/res_reader.h"
#include "storage/resources/res_stream.h"
#include "storage/schema/form_record_schema.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zentra {

template <class T>
struct RecordTag {
    quint16 tag;
    // The value to write; for a repeated tag a list, one record per item. None: the tag is
    // read only (or written by `write`).
    std::function<QVariant(const T&)> get;
    // Takes a value read; `nth` counts the records of this tag in the element's record from
    // 0. None: the record is read over.
    std::function<void(T&, const QVariant& value, int nth)> set;
    // Writes the tag's records itself, for tags written together with others (pairs).
    std::function<void(const T&, TRes&)> write = {};
};

template <class T>
class RecordBinding {
public:
    // Raises std::logic_error for a tag the schema does not have, so a binding table that
    // drifts from its schema fails on first use.
    RecordBinding(const RecordSchema& schema, std::vector<RecordTag<T>> tags)
        : m_schema(schema), m_tags(std::move(tags))
    {
        for (const RecordTag<T>& t : m_tags) {
            const RecordField* field = schema.Find(t.tag);
            if (!field)
                throw std::logic_error(
                    QStringLiteral("The record %1 has no tag %2").arg(schema.word).arg(t.tag).toStdString());
            if (m_byTag.size() <= t.tag)
                m_byTag.resize(t.tag + 1u);
            m_byTag[t.tag] = {&t, field};
        }
    }

    const RecordSchema& Schema() const { return m_schema; }
    const RecordTag<T>* Find(quint16 tag) const { return tag < m_byTag.size() ? m_byTag[tag].bound : nullptr; }

    // Reads the element's record items through its end tag: the tags bound to a setter are
    // read with their schema's value kind, any other is skipped by its size, nested objects
    // go to `object` (skipped whole without one). Whatever a value's stored encoding, the
    // next item is read where its size says. A value a setter refuses (EReadError) ends
    // the record: the rest is skipped so the stream stays in step, and the fault is returned.
    std::optional<EReadError> Read(TRes& res, T& element, const std::function<bool(quint16 kind)>& object = {}) const
    {
        std::optional<EReadError> fault;
        std::map<quint16, int> counts;  // of the repeated tags only
        ReadResObject(res, {[&](quint16 tag, qint32 size) {
                                const Slot* slot = fault || tag >= m_byTag.size() ? nullptr : &m_byTag[tag];
                                if (!slot || !slot->bound || !slot->bound->set)
                                    return false;
                                if (size < 0)
                                    throw EReadError();
                                const qint64 start = res.Position();
                                const QVariant value = ReadTagValue(res, slot->field->kind, size);
                                res.SetPosition(start + size);
                                const int nth = slot->field->Has(record_flag::Repeated) ? counts[tag]++ : 0;
                                try {
                                    slot->bound->set(element, value, nth);
                                } catch (const EReadError& error) {
                                    fault = error;
                                }
                                return true;
                            },
                            [&](quint16 kind) { return !fault && object && object(kind); }});
        return fault;
    }

    // Writes the tags in the schema's order, each bound one that is not read only and that
    // `keep` (when given) keeps. Neither the kind word nor the end tag.
    void Write(TRes& res, const T& element, const std::function<bool(const RecordField&)>& keep = {}) const
    {
        for (const RecordField& field : m_schema.fields) {
            const RecordTag<T>* bound = Find(field.tag);
            if (!bound || field.Has(record_flag::ReadOnly) || (keep && !keep(field)))
                continue;
            if (bound->write) {
                bound->write(element, res);
            } else if (bound->get) {
                const QVariant value = bound->get(element);
                if (field.Has(record_flag::Repeated))
                    for (const QVariant& item : value.toList())
                        WriteTagValue(res, field.tag, field.kind, item);
                else
                    WriteTagValue(res, field.tag, field.kind, value);
            }
        }
    }

private:
    struct Slot {
        const RecordTag<T>* bound = nullptr;
        const RecordField* field = nullptr;
    };
    const RecordSchema& m_schema;
    std::vector<RecordTag<T>> m_tags;
    std::vector<Slot> m_byTag;  // by tag number, for the readers' lookups
};

// A tag that gives and takes one value through two calls.
template <class T, typename Get, typename Set>
RecordTag<T> ValueTag(quint16 tag, Get get, Set set)
{
    return {tag, [get](const T& e) { return QVariant(get(e)); }, [set](T& e, const QVariant& v, int) { set(e, v); }};
}

// A tag read straight into a member (a bool member is stored as 0 or 1).
template <class T, typename M>
RecordTag<T> MemberTag(quint16 tag, M T::*member)
{
    return {tag, [member](const T& e) { return QVariant::fromValue(e.*member); },
            [member](T& e, const QVariant& v, int) { e.*member = v.value<M>(); }};
}

template <class T>
RecordTag<T> MemberTag(quint16 tag, bool T::*member)
{
    return {tag, [member](const T& e) { return QVariant(int(e.*member ? 1 : 0)); },
            [member](T& e, const QVariant& v, int) { e.*member = v.toInt() != 0; }};
}

// A tag read straight into a member of a part of the element (its description).
template <class T, class P, typename M>
RecordTag<T> MemberTag(quint16 tag, P T::*part, M P::*member)
{
    return {tag, [part, member](const T& e) { return QVariant::fromValue(e.*part.*member); },
            [part, member](T& e, const QVariant& v, int) { e.*part.*member = v.value<M>(); }};
}

// A repeated tag whose records are the lines of a list member, appended as they are read.
template <class T>
RecordTag<T> LinesTag(quint16 tag, QStringList T::*member)
{
    return {tag, [member](const T& e) { return QVariant(e.*member); },
            [member](T& e, const QVariant& v, int) { (e.*member) << v.toString(); }};
}

template <class T, class P>
RecordTag<T> LinesTag(quint16 tag, P T::*part, QStringList P::*member)
{
    return {tag, [part, member](const T& e) { return QVariant(e.*part.*member); },
            [part, member](T& e, const QVariant& v, int) { (e.*part.*member) << v.toString(); }};
}

// Tags of Top, Left, Width and Height (`which` 0 to 3), each set through the bounds.
template <class T>
RecordTag<T> GeometryTag(quint16 tag, int which)
{
    return {tag,
            [which](const T& e) {
                const int values[4] = {e.Top(), e.Left(), e.Width(), e.Height()};
                return QVariant(values[which]);
            },
            [which](T& e, const QVariant& v, int) {
                int values[4] = {e.Top(), e.Left(), e.Width(), e.Height()};
                values[which] = v.toInt();
                e.SetBounds(values[1], values[0], values[2], values[3]);
            }};
}

// A tag that is read and dropped: older files hold it, nothing uses it.
template <class T>
RecordTag<T> IgnoredTag(quint16 tag)
{
    return {tag, nullptr, [](T&, const QVariant&, int) {}};
}

}  // namespace zentra
