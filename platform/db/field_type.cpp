/*
 * Classifies a declared SQL column type by its name, upper-cased and cut at the parenthesis, and
 * reads the size from inside the parenthesis. The tests run from the special to the general and
 * the first hit wins, so their order is part of the result.
 */
#include "platform/db/field_type.h"

#include <QString>

namespace zentra::db {

FieldType fieldTypeFromDeclared(QStringView declared, int* size)
{
    // Cleared first, so a declaration without a readable number reports 0, as VARCHAR(MAX) does.
    if (size)
        *size = 0;
    const QString t = declared.trimmed().toString().toUpper();
    if (t.isEmpty())
        return FieldType::Unknown;
    const qsizetype paren = t.indexOf(u'(');
    const QString base = (paren < 0 ? t : t.left(paren)).trimmed();
    if (paren >= 0 && size) {
        const qsizetype close = t.indexOf(u')', paren);
        bool ok = false;
        // Only the part before a comma counts: VARCHAR(50) gives 50 and DECIMAL(10,2) gives 10.
        const int n = t.mid(paren + 1, close - paren - 1).section(u',', 0, 0).trimmed().toInt(&ok);
        if (ok)
            *size = n;
    }
    // Must precede the CHAR test, which NVARCHAR and NCHAR would also pass.
    if (base.startsWith(u"NVARCHAR") || base.startsWith(u"NCHAR") || base == u"NATIONAL CHARACTER")
        return FieldType::WideString;
    if (base.contains(u"CHAR") || base == u"STRING")
        return FieldType::String;
    if (base == u"TEXT" || base == u"MEMO" || base == u"NTEXT" || base == u"LONGTEXT" || base == u"CLOB")
        return FieldType::Memo;
    // SMALLINT and TINYINT contain INT, so they are caught before the next test; BIGINT goes on to
    // Integer.
    if (base == u"SMALLINT" || base == u"TINYINT" || base == u"SHORT" || base == u"BYTE" || base == u"BIT")
        return FieldType::SmallInt;
    if (base.contains(u"INT") || base == u"LONG")
        return FieldType::Integer;
    // Takes the bare DATE only; DATETIME and TIMESTAMP fall to the test after it.
    if (base == u"DATE")
        return FieldType::Date;
    if (base.contains(u"DATE") || base.contains(u"TIME"))
        return FieldType::DateTime;
    if (base.contains(u"BLOB") || base.contains(u"BINARY") || base == u"IMAGE")
        return FieldType::Blob;
    if (base.contains(u"REAL") || base.contains(u"FLOA") || base.contains(u"DOUB") || base == u"NUMERIC"
        || base == u"DECIMAL" || base == u"NUMBER" || base == u"CURRENCY" || base == u"MONEY")
        return FieldType::Float;
    return FieldType::Unknown;
}

}  // namespace zentra::db
