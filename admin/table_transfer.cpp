/*
 * Fills a table of one database from the same table of another, guided by the dictionary.
 * TransferTable first makes sure through CreateTableIfMissing that the target has the table, then
 * matches the dictionary's columns with the source's, and last deletes and refills the target's
 * rows in one transaction. The creation comes before that transaction, so the rollback does not
 * cover a table just created.
 */
#include "admin/table_transfer.h"

#include "platform/base/exception.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/parameters.h"
#include "platform/db/sql_dataset.h"
#include "storage/schema/schema_ddl.h"
#include "storage/schema/schema_model.h"
#include "storage/sql/sql_text.h"

#include <QStringList>

#include <vector>

namespace zentra {

namespace {

bool hasTable(db::Connection& connection, const QString& name)
{
    for (const QString& table : connection.tableNames())
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

bool CreateTableIfMissing(const TSTable& table, db::Connection& target, const QString& targetDialect)
{
    target.open();
    if (hasTable(target, table.name))
        return false;
    // A table without a key field passes an empty key name on to the DDL.
    const QString key = table.keyField ? table.keyField->name : QString();
    target.execute(ddl::CreateTableLines(targetDialect, table, key).join(QLatin1Char('\n')));
    return true;
}

int TransferTable(const TSTable& table, db::Connection& source, db::Connection& target, const QString& targetDialect)
{
    source.open();
    CreateTableIfMissing(table, target, targetDialect);

    db::SqlDataset rows(&source);
    rows.setCommandText(QStringLiteral("SELECT * FROM ") + sql::Bracketed(table.name));
    rows.open();
    // The dictionary's columns the source has: names from the dictionary, never from the
    // other database.
    QStringList columns;
    std::vector<db::Field*> fields;
    for (int i = 0; i < table.fldcount; ++i)
        if (const TSField* field = table.FieldAt(i))
            if (db::Field* found = rows.findField(field->name)) {
                // The lists stay parallel: position i is the same column in columns, fields, names
                // and bracketed. With dictionary columns A, B, C and a source without B, A and C
                // are bound as P0 and P1 and the statement ends in VALUES (:P0,:P1).
                columns << field->name;
                fields.push_back(found);
            }
    // Thrown before the DELETE, so the target keeps its rows.
    if (columns.isEmpty())
        throw Exception(QStringLiteral("The table %1 has none of its dictionary's columns").arg(table.name));
    QStringList names;
    QStringList bracketed;
    for (int i = 0; i < columns.size(); ++i) {
        names << QStringLiteral("P%1").arg(i);
        bracketed << sql::Bracketed(columns[i]);
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                               .arg(sql::Bracketed(table.name), bracketed.join(u','), names.join(QStringLiteral(",:")));
    db::Parameters parameters;
    parameters.refresh(names);

    int written = 0;
    target.beginTrans();
    try {
        target.execute(QStringLiteral("DELETE FROM ") + sql::Bracketed(table.name));
        for (rows.first(); !rows.eof(); rows.next()) {
            // The fields were looked up once; their value() follows the dataset's current row.
            for (size_t i = 0; i < fields.size(); ++i)
                parameters.setValue(names[qsizetype(i)], fields[i]->value());
            target.execute(insert, &parameters);
            ++written;
        }
        target.commitTrans();
    } catch (...) {
        target.rollbackTrans();
        throw;
    }
    rows.close();
    return written;
}

}  // namespace zentra
