/*
 * Builds SQL text for creating tables, adding columns and making or dropping indexes from the
 * entries of the schema. Nothing is run here and no entry is changed. Field types are first
 * reduced to a few base kinds and then spelled for the dialect; Access and SQL Server are tested
 * by name, and any other dialect gets the Oracle form. Index lines find their columns through
 * field positions, so the schema's indexes must be resolved beforehand.
 */
#include "storage/schema/schema_ddl.h"

#include "storage/sql/sql_dialect.h"

namespace zentra::ddl {

namespace {

// Column types by dialect; the field types without a column type of their own take the
// nearest one (an identity counter that is not the key is a plain integer, a date-time a
// date, a wide string a string), and any other code a long text, which holds any value.
int baseType(int code)
{
    switch (code) {
    case ftype::String:
    case ftype::WideString: return ftype::String;
    case ftype::SmallInt:
    case ftype::Integer:
    case ftype::AutoInc: return ftype::Integer;
    case ftype::Float: return ftype::Float;
    case ftype::Date:
    case ftype::DateTime: return ftype::Date;
    case ftype::Blob: return ftype::Blob;
    default: return ftype::Memo;
    }
}

// Only string types use the width: a wide string of width 30 becomes STRING(30), NVARCHAR(30) or
// VARCHAR2(30).
QString columnType(const QString& dialect, int code, int width)
{
    const QString w = QString::number(width);
    const int type = baseType(code);
    // The parameter does not hide the namespace of the same name, because a name before :: is
    // looked up among namespaces and types only.
    if (dialect == dialect::MsAccess) {
        switch (type) {
        case ftype::String: return QStringLiteral("STRING(") + w + QStringLiteral(")");
        case ftype::Integer: return QStringLiteral("INTEGER");
        case ftype::Float: return QStringLiteral("DOUBLE");
        case ftype::Date: return QStringLiteral("DATETIME");
        case ftype::Blob: return QStringLiteral("LONGBINARY");
        default: return QStringLiteral("TEXT");
        }
    }
    if (dialect == dialect::MsSqlServer) {
        switch (type) {
        case ftype::String: return QStringLiteral("NVARCHAR(") + w + QStringLiteral(")");
        // Whole numbers share FLOAT with Float here, and NUMBER in the Oracle form, so the column
        // type alone does not tell them apart.
        case ftype::Integer:
        case ftype::Float: return QStringLiteral("FLOAT");
        case ftype::Date: return QStringLiteral("SMALLDATETIME");
        case ftype::Blob: return QStringLiteral("VARBINARY(MAX)");
        default: return QStringLiteral("NTEXT");
        }
    }
    switch (type) {  // "ORACLE" and any other flavour
    case ftype::String: return QStringLiteral("VARCHAR2(") + w + QStringLiteral(")");
    case ftype::Integer:
    case ftype::Float: return QStringLiteral("NUMBER");
    case ftype::Date: return QStringLiteral("DATE");
    case ftype::Blob: return QStringLiteral("BLOB");
    default: return QStringLiteral("LONG");
    }
}

}  // namespace

QString ColumnDefinition(const QString& dialect, const TSField& field, bool isKeyField)
{
    const QString& f = field.name;
    const bool oracle = dialect != dialect::MsAccess && dialect != dialect::MsSqlServer;
    // Both conditions are needed: a key field of another type, such as a string, gets the ordinary
    // column definition below.
    if (isKeyField && ftype::IsNumericKey(field.dtype)) {
        if (dialect == dialect::MsAccess)
            return QStringLiteral("[") + f + QStringLiteral("] AUTOINCREMENT");
        if (dialect == dialect::MsSqlServer)
            return QStringLiteral("[") + f + QStringLiteral("] INT IDENTITY (1,1) NOT NULL");
        // Unlike the two forms above, this column does not number itself, so the key value has to
        // come from elsewhere.
        return f + QStringLiteral(" NUMBER");
    }
    const QString type = columnType(dialect, field.dtype, field.width);
    if (oracle)
        return f + QLatin1Char(' ') + type;
    return QStringLiteral("[") + f + QStringLiteral("] ") + type;
}

// For SQL Server, a table CITY with numeric key ID and a string NAME of width 40 gives "CREATE
// TABLE [CITY] (", "[ID] INT IDENTITY (1,1) NOT NULL," and "[NAME] NVARCHAR(40))". The key is
// recognised by exact name.
QStringList CreateTableLines(const QString& dialect, const TSTable& table, const QString& keyFieldName)
{
    QStringList lines{QStringLiteral("CREATE TABLE [") + table.name + QStringLiteral("] (")};
    for (int i = 0; i < table.fldcount; ++i) {
        const TSField* field = table.FieldAt(i);
        if (!field)
            continue;
        const bool last = i == table.fldcount - 1;
        lines.append(ColumnDefinition(dialect, *field, field->name == keyFieldName)
                     + (last ? QStringLiteral(")") : QStringLiteral(",")));
    }
    return lines;
}

QString AddColumnStatement(const QString& dialect, const QString& tableName, const TSField& field)
{
    // Takes the plain type rather than ColumnDefinition, so a column added later never gets the
    // self-numbering key form.
    const QString type = columnType(dialect, field.dtype, field.width);
    const QString head = QStringLiteral("ALTER TABLE ") + tableName;
    if (dialect == dialect::MsAccess)
        return head + QStringLiteral(" ADD COLUMN ") + field.name + QLatin1Char(' ') + type;
    if (dialect == dialect::MsSqlServer)
        return head + QStringLiteral(" ADD ") + field.name + QLatin1Char(' ') + type;
    // The Oracle form puts the new column in parentheses and has no COLUMN keyword.
    return head + QStringLiteral(" ADD (") + field.name + QLatin1Char(' ') + type + QLatin1Char(')');
}

QString DropIndexStatement(const QString& dialect, const QString& tableName, const QString& indexName)
{
    // Access names the table in an ON clause, while SQL Server accepts the index name qualified by
    // its table.
    if (dialect == dialect::MsAccess)
        return QStringLiteral("DROP INDEX [") + indexName + QStringLiteral("] ON [") + tableName + QStringLiteral("]");
    return QStringLiteral("DROP INDEX [") + tableName + QStringLiteral("].[") + indexName + QStringLiteral("]");
}

QStringList CreateIndexLines(const QString& dialect, const TSTable& table, const TSIndex& index)
{
    const QString& i = index.name;
    const QString& t = table.name;
    const bool oracle = dialect != dialect::MsAccess && dialect != dialect::MsSqlServer;
    QString first;
    if (oracle) {
        first = (index.unique ? QStringLiteral("CREATE UNIQUE INDEX  ") : QStringLiteral("CREATE INDEX  ")) + i
                + QStringLiteral(" ON ") + t + QStringLiteral(" (");
    } else {
        QString head = QStringLiteral("CREATE INDEX  [");
        if (index.unique) {
            if (dialect == dialect::MsAccess)
                head = QStringLiteral("CREATE UNIQUE INDEX  [");
            else if (table.keyIndex && table.keyIndex->name == i)
                head = QStringLiteral("CREATE UNIQUE CLUSTERED INDEX [");
            else
                head = QStringLiteral("CREATE UNIQUE INDEX [");
        }
        first = head + i + QStringLiteral("] ON [") + t + QStringLiteral("] (");
    }
    QStringList lines{first};
    // The index has one direction, which is repeated for each of its fields.
    const QString order = index.ascend ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    // Keeps the loop inside the rfid array whatever fldcount says.
    const int count = std::min<int>(index.fldcount, TSIndex::MaxFields);
    for (int k = 0; k < count; ++k) {
        // rfid holds positions in the schema's whole field list, not in the table's own range,
        // hence the lookup through the schema.
        const TSField* field = table.schema ? table.schema->Field(index.rfid[static_cast<size_t>(k)]) : nullptr;
        const QString f = field ? field->name : QString();
        const QString name = oracle ? f : QStringLiteral("[") + f + QStringLiteral("]");
        // Fields CODE and DAY, ascending, give "[CODE] ASC," and "[DAY] ASC);" outside the Oracle
        // form.
        lines.append(name + order + (k == count - 1 ? QStringLiteral(");") : QStringLiteral(",")));
    }
    return lines;
}

}  // namespace zentra::ddl
