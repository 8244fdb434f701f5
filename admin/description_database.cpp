/*
 * Builds a demo database from a description held in memory, and turns a database's dictionary
 * tables into schema files. Creation goes from the description to a TRdb schema, from there to
 * CREATE statements, and then to rows: first those that describe the tables, then the described
 * data. What BuildDictionary gives the schema and what writeDictionaryRows stores come from the
 * same description and have to agree. WriteSchemaFiles goes the other way, reading the dictionary
 * back through ConnectionDictionary.
 */
#include "admin/description_database.h"

#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/sql_dataset.h"
#include "storage/schema/schema_ddl.h"
#include "storage/schema/schema_file.h"
#include "storage/schema/schema_sysdict.h"
#include "storage/sql/sql_dialect.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>

namespace zentra::demo {

namespace {

SysList listOf(const QString& list)
{
    if (list == QLatin1String("ZEN"))
        return SysList::Zen;
    if (list == QLatin1String("LOC"))
        return SysList::Loc;
    return SysList::Sys;
}

QString flag(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

// Inserts one row with bound values.
void insertRow(db::Connection& connection, const QString& table, const QStringList& columns, const QVariantList& values)
{
    // Columns and values are matched by position and must be equal in number. Names go in brackets
    // because the dictionary has columns such as TABLE that are SQL keywords. Columns A and B of
    // table T give INSERT INTO [T] ([A], [B]) VALUES (:V0, :V1).
    QStringList names, markers, parameterNames;
    for (int i = 0; i < columns.size(); ++i) {
        names.append(QLatin1Char('[') + columns[i] + QLatin1Char(']'));
        parameterNames.append(QStringLiteral("V%1").arg(i));
        markers.append(QLatin1Char(':') + parameterNames.last());
    }
    db::Parameters parameters;
    parameters.refresh(parameterNames);
    for (int i = 0; i < values.size(); ++i)
        parameters[i].value = values[i];
    connection.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                           .arg(table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))),
                       &parameters);
}

// A described value as the column's type stores it; an empty text is NULL for a number
// or a date.
QVariant columnValue(const FieldDescription& field, const QJsonValue& value, const QString& table)
{
    if (value.isNull())
        return {};
    switch (field.dtype) {
    case ftype::SmallInt:
    case ftype::Integer:
    case ftype::AutoInc:
        if (value.isString() && value.toString().isEmpty())
            return {};
        return QVariant(qlonglong(value.toDouble()));
    case ftype::Float:
        if (value.isString() && value.toString().isEmpty())
            return {};
        return QVariant(value.toDouble());
    case ftype::Date:
    case ftype::DateTime: {
        const QString text = value.toString();
        if (text.isEmpty())
            return {};
        // A plain date ends up at midnight: 2024-03-05 becomes 2024-03-05 00:00. Text that fits
        // neither form raises an error, on which CreateDemoDatabase rolls back.
        QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
        if (!moment.isValid())
            moment = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (!moment.isValid())
            throw Exception(
                QStringLiteral("demo rows: %1.%2: \"%3\" is no yyyy-mm-dd date").arg(table, field.name, text));
        return QVariant(moment);
    }
    default: return QVariant(value.isString() ? value.toString() : value.toVariant().toString());
    }
}

void createTables(db::Connection& connection, const TRdb& schema)
{
    for (int t = 0; t < schema.tablecount; ++t) {
        const TSTable& table = *schema.Table(t);
        connection.execute(ddl::CreateTableLines(dialect::MsAccess, table, table.ufname).join(QLatin1Char('\n')));
        for (int i = 0; i < table.indcount; ++i)
            connection.execute(
                ddl::CreateIndexLines(dialect::MsAccess, table, *table.IndexAt(i)).join(QLatin1Char('\n')));
    }
}

// One row per table in its list, one per field and one per index, in described order.
void writeDictionaryRows(db::Connection& connection, const DemoDescription& demo)
{
    // The list picks the dictionary tables: a table in LOC gets its row in OV_LOC21, its fields go
    // to OV_LOC22 and its indexes to OV_LOC23. These must exist already, so createTables runs
    // first.
    for (const TableDescription& table : demo.tables) {
        const QString prefix = QStringLiteral("OV_") + table.list;
        insertRow(
            connection, prefix + QStringLiteral("21"),
            {"FILENAME", "DESCR", "UFIELD", "PUB", "READ_ONLY_DATA_FLAG", "READ_ONLY_SCHEMA_FLAG", "PROCESS_FLAG"},
            {table.name, table.caption, table.key, flag(false), flag(false), flag(false), flag(false)});
        // PARENT_REC is optional. The description of the field table itself tells whether it has
        // the column, because naming a column that was not created would make the insert fail.
        const TableDescription* layer = demo.Table(prefix + QStringLiteral("22"));
        const bool marksParents = layer && layer->Field(QStringLiteral("PARENT_REC"));
        for (const FieldDescription& field : table.fields) {
            // Thirteen names stand against thirteen values, matched by position alone; a new entry
            // has to go into both lists at the same place.
            QStringList columns{"TABLE", "TABLE_ORCL", "DESCR",   "FLDNAME", "LEN",     "DTYPE",      "PUB",
                                "WEB",   "REQ",        "RTABLE0", "RTABLE",  "RTABLE2", "OV_DATAITEM"};
            QVariantList values{table.name,
                                table.name,
                                field.caption,
                                field.name,
                                qlonglong(field.length),
                                qlonglong(field.dtype),
                                flag(field.published),
                                flag(false),
                                flag(field.required),
                                QString(),
                                field.related,
                                QString(),
                                qlonglong(0)};
            if (marksParents) {
                columns << QStringLiteral("PARENT_REC");
                values << flag(field.parentLink);
            }
            insertRow(connection, prefix + QStringLiteral("22"), columns, values);
        }
        for (const IndexDescription& index : table.indexes) {
            insertRow(
                connection, prefix + QStringLiteral("23"),
                {"TABLE", "TABLE_ORCL", "INDEXNAME", "INDEXNAME_ORCL", "OLD_NAME", "FIELDS", "FIELDS_ORCL", "PROP"},
                {table.name, table.name, index.name, index.name, QString(), index.fields, index.fields, index.prop});
        }
    }
}

// The description has to be consistent by now: tables and columns are looked up and dereferenced
// without a test, and a row needs a value for each column.
void writeDescribedRows(db::Connection& connection, const DemoDescription& demo, const QString& passwordHash)
{
    for (const RowsDescription& rows : demo.rows) {
        const TableDescription& table = *demo.Table(rows.table);
        // The table name is compared without regard to case. In the next line nameColumn becomes
        // -1 when the rows do not list that column, and no password is then added.
        const bool users = table.name.compare(demo.loginTable, Qt::CaseInsensitive) == 0;
        const int nameColumn = rows.columns.indexOf(demo.loginNameColumn);
        for (const QList<QJsonValue>& row : rows.rows) {
            // Copied for each row because the login user's row grows by the password column; with
            // a shared list the following rows would have more columns than values.
            QStringList columns = rows.columns;
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values.append(columnValue(*table.Field(columns[i]), row[i], table.name));
            if (users && nameColumn >= 0 && row[nameColumn].toString() == demo.loginUser) {
                columns.append(demo.loginPasswordColumn);
                values.append(passwordHash);
            }
            insertRow(connection, table.name, columns, values);
        }
    }
}

// The system dictionary read through table datasets and queries on the connection.
class ConnectionDictionary : public TSysDictSource {
public:
    explicit ConnectionDictionary(db::Connection& connection) : m_connection(connection) {}

    TSysRows TableRows(const QString& table) override
    {
        db::SqlDataset dataset(&m_connection);
        dataset.setTableName(table);
        return read(dataset);
    }
    TSysRows QueryRows(const QStringList& lines) override
    {
        db::SqlDataset dataset(&m_connection);
        dataset.setCommandText(lines.join(QLatin1Char('\n')));
        return read(dataset);
    }

private:
    // Column names and cell texts are collected in the same field order, so they match by
    // position; a table without rows still returns its column names.
    static TSysRows read(db::Dataset& dataset)
    {
        dataset.open();
        TSysRows rows;
        for (int i = 0; i < dataset.fieldCount(); ++i)
            rows.columns.append(dataset.field(i).fieldName());
        for (dataset.first(); !dataset.eof(); dataset.next()) {
            QStringList row;
            for (int i = 0; i < dataset.fieldCount(); ++i)
                row.append(dataset.field(i).asString());
            rows.rows.append(row);
        }
        dataset.close();
        return rows;
    }

    db::Connection& m_connection;
};

}  // namespace

// Goes through the lists in a fixed order, and within a list in described order: A in LOC, B in
// SYS and C in LOC are added as B, A, C. A table in none of the three lists is left out.
void BuildDictionary(const DemoDescription& demo, TRdb& schema)
{
    QStringList report;
    TSchemaBuilder builder(schema, report, [](const QString&) {});
    for (const QString& list : {QStringLiteral("SYS"), QStringLiteral("ZEN"), QStringLiteral("LOC")}) {
        for (const TableDescription& table : demo.tables) {
            if (table.list != list)
                continue;
            builder.BeginTable({table.name, table.caption, table.key, false, false, false, false}, listOf(list));
            for (const FieldDescription& field : table.fields)
                builder.AddField({field.caption, field.name, field.length, field.dtype, field.published, field.required,
                                  QString(), field.related, QString(), 0});
            for (const IndexDescription& index : table.indexes)
                builder.AddIndex({index.name, QString(), index.fields, index.prop});
            builder.EndTable();
        }
    }
    builder.Finish();
    schema.ResolveKeys();
    // The builder leaves problems as text lines in the report. The first line with one of these
    // beginnings is raised; other lines are dropped, so this test depends on the builder's exact
    // wording.
    for (const QString& line : report)
        if (line.startsWith(QLatin1String("Error in Index")) || line.startsWith(QLatin1String("Undefined relation")))
            throw Exception(QStringLiteral("demo dictionary: ") + line);
}

void CreateDemoDatabase(const DemoDescription& demo, const QString& connectionText, const QString& passwordHash)
{
    // The schema is built before the connection is opened, so a description that BuildDictionary
    // refuses leaves the database untouched.
    TRdb schema;
    BuildDictionary(demo, schema);
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    // Tables and rows share one transaction: an error in one of the three steps rolls it back and
    // is passed on to the caller.
    connection.beginTrans();
    try {
        createTables(connection, schema);
        writeDictionaryRows(connection, demo);
        writeDescribedRows(connection, demo, passwordHash);
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
    connection.close();
}

void SetDemoUserPassword(const DemoDescription& demo, const QString& connectionText, const QString& passwordHash)
{
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    db::Parameters parameters;
    // The order here fixes the positions used below: 0 is HASH, 1 is NAME. Table and column names
    // go into the text because SQL parameters stand for values only.
    parameters.refresh({QStringLiteral("HASH"), QStringLiteral("NAME")});
    parameters[0].value = passwordHash;
    parameters[1].value = demo.loginUser;
    const qint64 changed = connection.execute(QStringLiteral("UPDATE [%1] SET [%2] = :HASH WHERE [%3] = :NAME")
                                                  .arg(demo.loginTable, demo.loginPasswordColumn, demo.loginNameColumn),
                                              &parameters);
    connection.close();
    // An UPDATE that matches no row is not an SQL error, so the count is what reveals an unknown
    // user.
    if (changed < 1)
        throw Exception(QStringLiteral("demo-install: the demo database has no user \"%1\"").arg(demo.loginUser));
}

// Problems gathered in the report are returned, not raised as in BuildDictionary, so the caller
// has to look at them.
QStringList WriteSchemaFiles(const QString& connectionText, const QString& resourceFolder)
{
    db::Connection connection;
    connection.setConnectionString(connectionText);
    connection.open();
    ConnectionDictionary source(connection);
    QStringList report;
    // Each pass starts with a fresh schema, so the system pass does not carry over tables from the
    // first, while the report runs on through both.
    for (const bool system : {false, true}) {
        TRdb schema;
        SysDataToSchema(
            schema, dialect::MsAccess, report, source, system,
            [&](const TRdb& built, const QString& fileName) {
                SaveSchemaFile(built, resourceFolder + QLatin1Char('/') + fileName);
            },
            [](const QString&) {});
    }
    connection.close();
    return report;
}

}  // namespace zentra::demo
