// LoadTableSchema: the dictionary rows of a table of any database the session reaches.

#include "storage/sql/db_connection.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "storage/query/zquery.h"
#include "storage/sql/sql_dialect.h"
#include "storage/tables/ztable.h"

namespace zentra {

namespace {

// A table name from a script stands in the statement text: only letters, digits, "_",
// "$", "#", "." and brackets around the parts may make it up.
void checkTableName(const QString& name)
{
    // An empty name fails at once. "Shop.dbo.Orders" passes, while a space, quote or semicolon
    // makes the name invalid; letters of any alphabet are accepted.
    bool ok = !name.isEmpty();
    for (QChar c : name)
        ok = ok && (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.' || c == u'[' || c == u']');
    if (!ok)
        throw Exception(QStringLiteral("Invalid table name: %1").arg(name));
}

// The first column of the first row of a query, empty when there is none.
QString selectFrom(TZThread* session, const QString& sql)
{
    TZQuery q(session);
    q.SQL = QStringList{sql};
    q.Activate(true);
    // A query that did not open, has no rows or has no columns gives the same empty text, so the
    // caller cannot tell these cases apart.
    if (!q.IsOpen() || q.Eof() || q.FieldCount() == 0)
        return {};
    return q.Field(0).asString();
}

QString part(const QString& text, int index)
{
    // Parts count from 0: in "Shop.dbo.Orders" part 0 is "Shop" and part 2 is "Orders". An index
    // past the last part gives an empty text.
    return text.split(u'.').value(index);
}

}  // namespace

// The four calls go straight to the wrapped dataset: Append or Edit opens a row, SetField fills a
// column as text, and Post completes the row. LoadTableSchema calls its writers in that order.
void TDatasetRowWriter::Append()
{
    m_dataset.append();
}
void TDatasetRowWriter::Edit()
{
    m_dataset.edit();
}
void TDatasetRowWriter::SetField(const QString& name, const QString& value)
{
    m_dataset.fieldByName(name).setAsString(value);
}
void TDatasetRowWriter::Post()
{
    m_dataset.post();
}

void SetDBConnection(TZQuery& query, TZThread* context)
{
    // Handed over as a plain pointer, so the context keeps the connection; without a context the
    // query is left with none.
    query.Data().setConnection(context ? context->Connection.get() : nullptr);
}

void SetDBConnection(TZTable& table, TZThread* context)
{
    table.Data().setConnection(context ? context->Connection.get() : nullptr);
}

// Works in three steps: columns, then indexes, then the table's own row, which comes last because
// its UFIELD is found during the index step. An error raises at once, and nothing here takes back
// the rows already posted.
void LoadTableSchema(const QString& tableName, TRowWriter& tables, TRowWriter& fields, TRowWriter& indexes,
                     TZThread* session)
{
    // A null session counts as an empty flavour. An unsupported flavour returns before any writer
    // is touched.
    const QString dialect = session ? session->SqlFlavour : QString();
    if (dialect != dialect::MsSqlServer && dialect != dialect::MsAccess)
        return;
    // Must precede the queries, because the name is joined into the SELECT text as it stands.
    checkTableName(tableName);

    {
        TZQuery query(session);
        query.UseClientMode();
        // Only the column descriptions of the result are used; no row is read.
        query.SQL = QStringList{QStringLiteral("SELECT * FROM ") + tableName};
        query.Activate(true);
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
        for (int i = 0; i < query.FieldCount(); ++i) {
            const db::Field& field = query.Field(i);
            fields.Append();
            // Column numbers are stored from 1, while the query counts its fields from 0.
            fields.SetField(QStringLiteral("_order"), QString::number(i + 1));
            fields.SetField(QStringLiteral("TABLE"), tableName);
            fields.SetField(QStringLiteral("DESCR"), field.fieldName());
            fields.SetField(QStringLiteral("FLDNAME"), field.fieldName());
            fields.SetField(QStringLiteral("DTYPE"), QString::number(field.typeCode()));
            // One lookup query runs per column; a type without a row in OV_DATATYPE gets an empty
            // description.
            fields.SetField(QStringLiteral("F_DTYPE_DESCR"),
                            selectFrom(session, QStringLiteral("SELECT DESCR FROM OV_DATATYPE WHERE (OV_DATATYPE=")
                                                    + QString::number(field.typeCode()) + u')'));
            // For other type codes LEN is not set at all, rather than set to zero.
            if (field.typeCode() == 1 || field.typeCode() == 24)
                fields.SetField(QStringLiteral("LEN"), QString::number(field.size()));
            fields.Post();
        }
    }

    QString keyText;
    if (dialect == dialect::MsSqlServer) {
        const QString database = part(tableName, 0);
        const QString table = part(tableName, 2);
        TZQuery query(session);
        query.UseClientMode();
        // The procedure is called through the table's own database, which is why the name is split
        // and its first part used here. Quotes are doubled because the table name stands inside a
        // string literal.
        query.SQL = QStringList{QStringLiteral("EXEC [") + database + QStringLiteral("].DBO.sp_helpindex N'")
                                + QString(table).replace(u'\'', QStringLiteral("''")) + u'\''};
        query.Activate(true);
        if (!query.LastError.isEmpty())
            throw Exception(query.LastError);
        for (query.First(); !query.Eof(); query.Next()) {
            const bool unique = query.FieldByName(QStringLiteral("INDEX_DESCRIPTION")).asString().contains(u" unique ");
            const QString keys = query.FieldByName(QStringLiteral("INDEX_KEYS")).asString();
            indexes.Append();
            indexes.SetField(QStringLiteral("TABLE"), tableName);
            indexes.SetField(QStringLiteral("INDEXNAME"), query.FieldByName(QStringLiteral("INDEX_NAME")).asString());
            indexes.SetField(QStringLiteral("FIELDS"), keys);
            indexes.SetField(QStringLiteral("PROP"), unique ? QStringLiteral("Asc;Un") : QStringLiteral("Asc"));
            indexes.Post();
            // The first index taken as unique supplies the key; later ones do not replace it.
            if (unique && keyText.isEmpty())
                keyText = keys;
        }
    } else {
        // The index list is asked of the connection itself rather than through a query, so its
        // presence is tested here.
        if (!session->Connection)
            throw Exception(QStringLiteral("The session has no database connection"));
        const QList<db::IndexInfo> list = session->Connection->indexes(tableName);
        for (const db::IndexInfo& index : list) {
            indexes.Append();
            indexes.SetField(QStringLiteral("TABLE"), tableName);
            indexes.SetField(QStringLiteral("INDEXNAME"), index.name);
            indexes.SetField(QStringLiteral("FIELDS"), index.fields.join(u';'));
            // Gives "Asc", "Desc", "Asc;Un" or "Desc;Un"; a descending unique index gets the last.
            indexes.SetField(QStringLiteral("PROP"), QLatin1String(index.descending ? "Desc" : "Asc")
                                                         + QLatin1String(index.unique ? ";Un" : ""));
            indexes.Post();
        }
        if (!list.isEmpty())
            keyText = list.first().name;
    }

    // Edit, not Append: the caller must have `tables` standing on the row that describes this
    // table. UFIELD is written empty when no key was found.
    tables.Edit();
    tables.SetField(QStringLiteral("DESCR"), tableName);
    tables.SetField(QStringLiteral("FILENAME"), tableName);
    tables.SetField(QStringLiteral("UFIELD"), keyText);
    tables.SetField(QStringLiteral("READ_ONLY_DATA_FLAG"), QStringLiteral("1"));
    tables.SetField(QStringLiteral("READ_ONLY_SCHEMA_FLAG"), QStringLiteral("1"));
    tables.Post();
}

}  // namespace zentra
