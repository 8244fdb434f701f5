/*
 * Builds the dictionary from the application's own dictionary tables and hands the result on for
 * saving. For each table list it reads the table rows, and each row opens a table in the builder,
 * which then receives the field rows and index rows queried by that table's name before it is
 * closed. Columns are found by name once per result, so their order in the database does not
 * matter. The builder is finished once, after the last list and before the save, and an exception
 * on the way skips both.
 */
#include "storage/schema/schema_sysdict.h"

#include "platform/base/log_sink.h"
#include "storage/sql/sql_dialect.h"
#include "storage/sql/sql_text.h"

#include "platform/base/exception.h"
#include "platform/db/dialect_column_names.h"

namespace zentra {

namespace {

// Reads the columns of one row by name.
class RowReader {
public:
    // Keeps a reference to the rows, so the result set must outlive the reader. The table name
    // serves only the error message.
    RowReader(const TSysRows& rows, const QString& table) : m_rows(rows), m_table(table) {}

    int Required(const QString& column) const
    {
        const int position = m_rows.Column(column);
        if (position < 0)
            throw Exception(QStringLiteral("Column %1 not found in %2").arg(column, m_table));
        return position;
    }
    // -1 for a column the table may lack.
    int Optional(const QString& column) const { return m_rows.Column(column); }

    // A position of -1, from an optional column the table lacks, reads as an empty text. Flag then
    // gives false and Int gives 0, so callers need no check of their own.
    static QString Text(const QStringList& row, int position) { return position < 0 ? QString() : row.value(position); }
    // Only the exact text "1" counts as set; "-1", "True" or " 1" read as false.
    static bool Flag(const QStringList& row, int position) { return Text(row, position) == QLatin1String("1"); }
    // Text that is not a whole number becomes 0 without an error: " 40 " gives 40, while "40.0"
    // gives 0.
    static qint32 Int(const QStringList& row, int position) { return Text(row, position).trimmed().toInt(); }

private:
    const TSysRows& m_rows;
    QString m_table;
};

QString tableColumn(const QString& dialect)
{
    // The name before :: is looked up among namespaces and types only, so the parameter also
    // called dialect does not hide it.
    return dialect == dialect::Oracle ? QStringLiteral("TABLE_ORCL") : QStringLiteral("TABLE");
}

}  // namespace

int TSysRows::Column(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The order of the lists, and of the tables inside them, is the order in which rows reach the
// builder. In the full build a table listed in OV_SYS21 gets its fields from OV_SYS22 first and
// then from OV_ESYS22.
QList<TSysList> SysDictionaryLists(bool system)
{
    if (system)
        return {{"OV_SYS21", {"OV_SYS22"}, {"OV_SYS23"}, SysList::Sys}};
    return {
        {"OV_SYS21", {"OV_SYS22", "OV_ESYS22"}, {"OV_SYS23", "OV_ESYS23"}, SysList::Sys},
        {"OV_ZEN21", {"OV_ZEN22", "OV_PRO22"}, {"OV_ZEN23", "OV_PRO23"}, SysList::Zen},
        {"OV_LOC21", {"OV_LOC22"}, {"OV_LOC23"}, SysList::Loc},
    };
}

QStringList SysFieldRowsQuery(const QString& dialect, const QString& fieldTable, const QString& tableName)
{
    // The two texts are separate query lines. For Oracle the condition compares TABLE_ORCL, for
    // other dialects TABLE.
    return {QStringLiteral("SELECT DESCR, FLDNAME, LEN, DTYPE, PUB, WEB, REQ, RTABLE0, RTABLE, RTABLE2, OV_DATAITEM"),
            QStringLiteral("FROM [") + fieldTable + QStringLiteral("] WHERE ([") + tableColumn(dialect)
                + QStringLiteral("] = ") + sql::QuoteText(tableName) + QLatin1Char(')')};
}

QStringList SysIndexRowsQuery(const QString& dialect, const QString& indexTable, const QString& tableName)
{
    // Selecting all columns keeps the query valid when OLD_NAME is absent and lets the caller look
    // up the names that depend on the dialect in the result.
    return {QStringLiteral("SELECT * FROM [") + indexTable + QStringLiteral("] WHERE ([") + tableColumn(dialect)
            + QStringLiteral("] = ") + sql::QuoteText(tableName) + QLatin1Char(')')};
}

void SysDataToSchema(TRdb& schema, const QString& dialect, QStringList& report, TSysDictSource& source, bool system,
                     const SchemaSaver& save, const TSchemaBuilder::TraceSink& traceSink)
{
    // Captures traceSink by reference, which holds because the builder given this lambda is a
    // local declared later and is destroyed first.
    auto trace = [&](const QString& line) {
        if (traceSink)
            traceSink(line);
        else
            LogTrace(line);
    };
    // The names of these two index columns depend on the dialect, so they are worked out once here
    // and used for each index table below.
    const QString indexNameColumn = db::DialectColumnName(QStringLiteral("INDEXNAME"), dialect);
    const QString fieldsColumn = db::DialectColumnName(QStringLiteral("FIELDS"), dialect);

    trace(QStringLiteral("SysDataToSchema START"));
    const QList<TSysList> lists = SysDictionaryLists(system);
    trace(QStringLiteral("SysDataToSchema start reading *21 tables"));
    TSchemaBuilder builder(schema, report, trace);

    for (const TSysList& list : lists) {
        // Must stay a named local: the reader below refers to it, and its rows are walked until
        // the list is done.
        const TSysRows tables = source.TableRows(list.tableList);
        const RowReader t(tables, list.tableList);
        const int filename = t.Required(QStringLiteral("FILENAME"));
        const int descr = t.Required(QStringLiteral("DESCR"));
        const int ufield = t.Required(QStringLiteral("UFIELD"));
        const int pub = t.Required(QStringLiteral("PUB"));
        // These three flags may be missing from the table; their position is then -1 and each row
        // reads them as false.
        const int rodata = t.Optional(QStringLiteral("READ_ONLY_DATA_FLAG"));
        const int roschema = t.Optional(QStringLiteral("READ_ONLY_SCHEMA_FLAG"));
        const int process = t.Optional(QStringLiteral("PROCESS_FLAG"));

        for (const QStringList& row : tables.rows) {
            const TSysTableRow tableRow{RowReader::Text(row, filename), RowReader::Text(row, descr),
                                        RowReader::Text(row, ufield),   RowReader::Flag(row, pub),
                                        RowReader::Flag(row, rodata),   RowReader::Flag(row, roschema),
                                        RowReader::Flag(row, process)};
            builder.BeginTable(tableRow, list.list);

            for (const QString& fieldTable : list.fieldTables) {
                // One query runs per table row and field table, matched on the FILENAME text
                // exactly as it was read.
                const TSysRows fields = source.QueryRows(SysFieldRowsQuery(dialect, fieldTable, tableRow.filename));
                const RowReader f(fields, fieldTable);
                // The columns are checked before any row is looked at, so a source must supply
                // column names even for a result without rows. Otherwise a table without fields
                // would stop the whole build.
                const int fDescr = f.Required(QStringLiteral("DESCR"));
                const int fName = f.Required(QStringLiteral("FLDNAME"));
                const int fLen = f.Required(QStringLiteral("LEN"));
                const int fType = f.Required(QStringLiteral("DTYPE"));
                const int fPub = f.Required(QStringLiteral("PUB"));
                const int fReq = f.Required(QStringLiteral("REQ"));
                const int fRel0 = f.Required(QStringLiteral("RTABLE0"));
                const int fRel = f.Required(QStringLiteral("RTABLE"));
                const int fRel2 = f.Required(QStringLiteral("RTABLE2"));
                const int fItem = f.Required(QStringLiteral("OV_DATAITEM"));
                for (const QStringList& fr : fields.rows) {
                    builder.AddField({RowReader::Text(fr, fDescr), RowReader::Text(fr, fName), RowReader::Int(fr, fLen),
                                      RowReader::Int(fr, fType), RowReader::Flag(fr, fPub), RowReader::Flag(fr, fReq),
                                      RowReader::Text(fr, fRel0), RowReader::Text(fr, fRel), RowReader::Text(fr, fRel2),
                                      RowReader::Int(fr, fItem)});
                }
            }
            for (const QString& indexTable : list.indexTables) {
                const TSysRows indexes = source.QueryRows(SysIndexRowsQuery(dialect, indexTable, tableRow.filename));
                const RowReader x(indexes, indexTable);
                const int xName = x.Required(indexNameColumn);
                // Where the column is missing, the old name reaches the builder as an empty text.
                const int xOld = x.Optional(QStringLiteral("OLD_NAME"));
                const int xFields = x.Required(fieldsColumn);
                const int xProp = x.Required(QStringLiteral("PROP"));
                for (const QStringList& xr : indexes.rows) {
                    builder.AddIndex({RowReader::Text(xr, xName), RowReader::Text(xr, xOld),
                                      RowReader::Text(xr, xFields), RowReader::Text(xr, xProp)});
                }
            }
            // Comes only after all field and index tables of the list are read, so rows from a
            // second table such as OV_ESYS22 still join the same entry.
            builder.EndTable();
        }
    }
    builder.Finish();
    trace(QStringLiteral("close and free the system tables"));
    trace(QStringLiteral("save the resource"));
    // Calling an empty std::function would throw, so without a saver the dictionary is just left
    // built in `schema`.
    if (save)
        save(schema, system ? kSystemSchemaFile : kFullSchemaFile);
    trace(QStringLiteral("SysDataToSchema FINISH"));
}

}  // namespace zentra
