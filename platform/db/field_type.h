#pragma once
// Field type codes of the data-access layer, numbered as the stored dictionaries and the
// script built-ins know them.

#include <QStringView>

namespace zentra::db {

enum class FieldType : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Float = 6,
    Date = 9,
    DateTime = 11,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    WideString = 24,
};

inline bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo;
}
inline bool isIntegerType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc;
}
inline bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime;
}

// The field type of a column from its declared SQL type ("NVARCHAR(40)", "INTEGER",
// "DATETIME"); size receives the declared length of a text column, else 0.
FieldType fieldTypeFromDeclared(QStringView declared, int* size);

}  // namespace zentra::db
