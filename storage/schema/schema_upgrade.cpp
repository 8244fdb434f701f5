/*
 * Compares each dictionary table with the database by opening it, then creates it or adds its
 * missing columns, and separately rebuilds indexes from the dictionary. The public loops choose
 * the tables, skip those marked roschema and close a table before its statements run; the
 * per-table functions look it up again by name and send the statements to the target. Most
 * failures become report lines, so work goes on with the next column, index or table. Altering a
 * table drops its indexes without recreating them, which is the job of the reindex.
 */
#include "storage/schema/schema_upgrade.h"

#include "platform/base/exception_message.h"
#include "storage/schema/schema_ddl.h"
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"

#include <exception>

namespace zentra {

namespace {

// The upgrade's cause for `table`, or 0 when it is as the dictionary says.
int upgradeCause(TSTable& table, TSchemaDdlTarget& target)
{
    QStringList columns;
    try {
        columns = target.OpenTable(table);
    } catch (const std::exception&) {
        return upgrade_cause::Create;
    }
    for (int i = 0; i < table.fldcount; ++i) {
        const TSField* field = table.FieldAt(i);
        if (field && !columns.contains(field->name, Qt::CaseInsensitive))
            return upgrade_cause::Alter;
    }
    return 0;
}

TSTable* firstTableNamed(TRdb& schema, const QString& tableName)
{
    const int position = schema.TableIndexOf(tableName);
    return position < 0 ? nullptr : schema.Table(position);
}

}  // namespace

void UpgradeTable(TRdb& schema, const QString& tableName, bool system, TSchemaDdlTarget& target, QStringList& report,
                  const QString& dialect)
{
    for (int t = 0; t < schema.tablecount; ++t) {
        TSTable* table = schema.Table(t);
        // An empty name selects every table; otherwise the name must match exactly, including
        // case.
        if (!table || (!tableName.isEmpty() && table->name != tableName))
            continue;
        const int cause = upgradeCause(*table, target);
        if (cause == 0)
            continue;
        report.append(QStringLiteral("Table ") + table->name + QStringLiteral(" is upgrading with cause (")
                      + QString::number(cause) + QStringLiteral(")"));
        // The check follows the cause line, so the report still shows that a protected table
        // differs from the dictionary.
        if (table->roschema) {
            report.append(QStringLiteral("Table ") + table->name + QStringLiteral(" is forbidden to upgrade!"));
            continue;
        }
        // upgradeCause left the table's dataset open, so it is closed before the table is changed.
        target.CloseTable(*table);
        try {
            CreateOrAlterTable(schema, dialect, table->name, target, report, cause, table->ufname);
        } catch (const std::exception& error) {
            report.append(ExceptionMessage(error));
        }
    }

    // This step does not depend on `tableName`: an upgrade of a single table also fills the
    // document lists. For the list SYS it adds to OV_SYS_DOC the file names found only in
    // OV_SYS21.
    if (!system) {
        for (const QString& list : {QStringLiteral("SYS"), QStringLiteral("ZEN"), QStringLiteral("LOC")}) {
            report.append(QStringLiteral("- Synchronize OV_") + list + QStringLiteral("_DOC"));
            for (const QString& fileName : target.SelectFirstColumn(MissingDocumentRowsQuery(list)))
                target.ExecuteStatement({InsertDocumentRowStatement(list, fileName)});
        }
    }
    target.ClearTraceMemo();
}

void CreateOrAlterTable(TRdb& schema, const QString& dialect, const QString& tableName, TSchemaDdlTarget& target,
                        QStringList& report, int cause, const QString& keyFieldName)
{
    TSTable* table = firstTableNamed(schema, tableName);
    if (!table)
        return;
    const QString& t = table->name;

    // A created table gets its columns from the create statement, so the steps below are for
    // existing tables only. Any cause other than Create is handled as an alter.
    if (cause == upgrade_cause::Create) {
        try {
            target.ExecuteStatement(ddl::CreateTableLines(dialect, *table, keyFieldName));
        } catch (const std::exception& error) {
            report.append(ExceptionMessage(error));
        }
        return;
    }

    // The names come from the database, so indexes unknown to the dictionary are dropped as well.
    for (const QString& indexName : target.DatabaseIndexNames(t)) {
        try {
            target.ExecuteStatement({ddl::DropIndexStatement(dialect, t, indexName)});
        } catch (const std::exception& error) {
            report.append(ExceptionMessage(error));
        }
    }
    // The columns are read anew and compared without case, as in upgradeCause, so that only those
    // still missing are added.
    const QStringList columns = target.TableColumns(t);
    for (int i = 0; i < table->fldcount; ++i) {
        const TSField* field = table->FieldAt(i);
        if (!field || columns.contains(field->name, Qt::CaseInsensitive))
            continue;
        // A binary column is reported and added like any other, so the next upgrade
        // does not find it missing again.
        if (field->dtype == ftype::Blob)
            report.append(QStringLiteral("BLOB INDEX!!!"));
        // Each column has its own statement and its own catch, so one that throws does not keep
        // the next from being added.
        try {
            target.ExecuteStatement({ddl::AddColumnStatement(dialect, t, *field)});
        } catch (const std::exception& error) {
            report.append(QStringLiteral("============================= ERROR =============================="));
            report.append(ExceptionMessage(error));
        }
    }
}

void ReindexTable(TRdb& schema, const QString& tableName, const QString& dialect, TSchemaDdlTarget& target, bool keep,
                  QStringList& report)
{
    for (int t = 0; t < schema.tablecount; ++t) {
        TSTable* table = schema.Table(t);
        if (!table || (!tableName.isEmpty() && table->name != tableName))
            continue;
        if (table->roschema) {
            report.append(QStringLiteral("Table ") + table->name + QStringLiteral(" is forbidden to reindex!"));
            continue;
        }
        target.CloseTable(*table);
        RebuildIndexes(schema, dialect, table->name, target, keep, report);
    }
}

void RebuildIndexes(TRdb& schema, const QString& dialect, const QString& tableName, TSchemaDdlTarget& target, bool keep,
                    QStringList& report)
{
    TSTable* table = firstTableNamed(schema, tableName);
    if (!table)
        return;
    const QString& t = table->name;
    // With `keep` the drops are skipped but every create below still runs. Without it all drops
    // come before the first create, by the dictionary's index names.
    if (!keep) {
        for (int i = 0; i < table->indcount; ++i) {
            const TSIndex* index = table->IndexAt(i);
            if (!index)
                continue;
            try {
                target.ExecuteStatement({ddl::DropIndexStatement(dialect, t, index->name)});
            } catch (const std::exception& error) {
                report.append(QStringLiteral("(DROP INDEX): Table :") + t + QStringLiteral(" Index :") + index->name
                              + QStringLiteral(", ") + ExceptionMessage(error));
            }
        }
    }
    for (int i = 0; i < table->indcount; ++i) {
        const TSIndex* index = table->IndexAt(i);
        if (!index)
            continue;
        // A database error comes back as text instead of being thrown, so it is reported and the
        // loop goes on to the next index.
        const QString error = target.ExecuteStatement(ddl::CreateIndexLines(dialect, *table, *index));
        if (!error.isEmpty())
            report.append(QStringLiteral("Table ") + t + QStringLiteral(", Index ") + index->name + QStringLiteral(" :")
                          + error);
    }
}

// The left join keeps every row of the "21" table and gives NULL where the document table has no
// equal FILENAME; the condition then leaves just those rows.
QStringList MissingDocumentRowsQuery(const QString& list)
{
    const QString x21 = QStringLiteral("OV_") + list + QStringLiteral("21");
    const QString doc = QStringLiteral("OV_") + list + QStringLiteral("_DOC");
    return {
        QStringLiteral("SELECT ") + x21 + QStringLiteral(".FILENAME"),
        QStringLiteral("FROM ") + x21 + QStringLiteral(" LEFT JOIN ") + doc + QStringLiteral(" ON ") + x21
            + QStringLiteral(".FILENAME = ") + doc + QStringLiteral(".FILENAME"),
        QStringLiteral("WHERE (((") + doc + QStringLiteral(".FILENAME) Is Null))"),
    };
}

// For ZEN the text begins INSERT INTO OV_ZEN_DOC ([FILENAME]) SELECT, followed by the quoted file
// name. `list` goes in unquoted as part of a table name, so it must be one of the fixed list
// names.
QString InsertDocumentRowStatement(const QString& list, const QString& fileName)
{
    // The statement builder's form of an insert with one text value and no source or
    // condition line.
    return QStringLiteral("INSERT INTO OV_") + list + QStringLiteral("_DOC ([FILENAME]) SELECT ")
           + sql::QuoteText(fileName) + QStringLiteral("  ");
}

}  // namespace zentra
