#pragma once
// Building blocks shared by the form and schema parsers of the property index.

#include "storage/schema/form_record_schema.h"

#include <QString>

namespace zentra {

class TRes;

namespace res_index {

// Appends an unnamed entry (no value, no type, element -1) for an item of tag `tag` and
// returns its position. Past `capacity` entries (when one is given) Count is raised and
// "Range check error" is thrown with the columns unchanged.
qsizetype AppendEntry(TRes& res, quint16 tag, int capacity = -1);

// Reads a record's value with the primitive of its kind (`size` is used only by strings)
// and returns it as text: integers in decimal, texts as read.
QString ReadValue(TRes& res, ValueKind kind, qint32 size);

// Names entry `i` as a property, or as an object (type "object", no value).
void NameProperty(TRes& res, qsizetype i, const QString& name, ValueKind kind, const QString& value,
                  qint32 element = -1);
void NameObject(TRes& res, qsizetype i, const QString& name);

// Index the rest of a form (kind 10000) or a schema file (kind 10010), from just after
// the kind word through the top object's end tag.
void IndexForm(TRes& res);
void IndexSchema(TRes& res);

}  // namespace res_index
}  // namespace zentra
