#pragma once
// Conversions between the values callers give or ask for and the values a field holds.

#include "platform/db/field_type.h"
#include "platform/format/format_settings.h"

#include <QVariant>

namespace zentra::db {

// The value in the field's own form (see Field::value); raises EDatabaseError for a text
// that cannot be read as the field's type. An empty text is NULL for all but texts.
QVariant valueForField(const QVariant& value, FieldType type, const FormatSettings& format);

// A value of the field's own form as the text Field::asString shows.
QString textOfValue(const QVariant& value, FieldType type, const FormatSettings& format);

}  // namespace zentra::db
