/*
 * Builds the bytes of one record through chained calls, for a test to hand to a reader. The
 * constructor puts the kind word first, the item calls append to one shared byte array in the
 * order they are made, and end() closes the record with a zero word and returns a copy.
 */
#pragma once
// A form-file record put together item by item, as another writer (or an older one) may
// have written it.

#include <QByteArray>
#include <QtEndian>

namespace zentra::test {

class RecordBytes {
public:
    explicit RecordBytes(quint16 kind) { word(kind); }
    RecordBytes& word(quint16 w)
    {
        const quint16 le = qToLittleEndian(w);
        bytes.append(reinterpret_cast<const char*>(&le), 2);
        return *this;
    }
    RecordBytes& raw(quint16 tag, const QByteArray& value)
    {
        word(tag);
        const quint32 size = qToLittleEndian(quint32(value.size()));
        bytes.append(reinterpret_cast<const char*>(&size), 4);
        bytes.append(value);
        return *this;
    }
    RecordBytes& int32(quint16 tag, qint32 v)
    {
        const qint32 le = qToLittleEndian(v);
        return raw(tag, QByteArray(reinterpret_cast<const char*>(&le), 4));
    }
    RecordBytes& int16(quint16 tag, qint16 v)
    {
        const qint16 le = qToLittleEndian(v);
        return raw(tag, QByteArray(reinterpret_cast<const char*>(&le), 2));
    }
    RecordBytes& byte(quint16 tag, quint8 v) { return raw(tag, QByteArray(1, char(v))); }
    // The length byte counts towards the item's size: "AB" is stored as 02 41 42 with size 3.
    RecordBytes& text(quint16 tag, const QByteArray& latin) { return raw(tag, char(latin.size()) + latin); }
    QByteArray end() { return word(0).bytes; }
    QByteArray bytes;
};

}  // namespace zentra::test
