#pragma once
// A database connection made from an ADO-style connection string, as stored in the
// registry value "DBCONNECTION":
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>   the embedded SQLite provider,
//       which runs the Access flavour through the translation pass
//   Provider=SQLOLEDB;Data Source=<server[,port]>;Initial Catalog=<db>;User ID=..;Password=..
//       SQL Server through the ODBC driver "FreeTDS" (or the one named by Driver=)
//   Provider=OraOLEDB.Oracle;Data Source=<tns>;User ID=..;Password=..
//       Oracle through the ODBC driver "Oracle" (or the one named by Driver=)
//   Provider=MSDASQL;Extended Properties="<odbc string>", or DSN=.. / Driver=..
//       any ODBC data source as it is
// The provider name stays as written, so the SQL flavour follows from it (sqlFlavourOf).

#include "platform/db/driver.h"
#include "platform/db/parameters.h"
#include "platform/format/format_settings.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zentra::db {

// "MSACCESS", "MSSQLSERVER" or "ORACLE" for a provider name.
QString sqlFlavourOf(const QString& providerName);

class SqlDataset;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& text) { m_connectionString = text; }
    const QString& connectionString() const { return m_connectionString; }
    // The format settings of date literals and shown values: the application's unless
    // the caller sets others before opening.
    void setFormatSettings(const FormatSettings& settings) { m_format = settings; }
    const FormatSettings& formatSettings() const { return m_format; }

    // Raises EDatabaseError with the provider's text; the connection stays closed.
    // Does nothing when already connected.
    void open();
    // Closes the datasets open on the connection first, as the framework's connections do.
    void close();
    bool isConnected() const { return m_driver != nullptr; }
    // The provider named by the connection string ("Microsoft.Jet.OLEDB.4.0").
    const QString& provider() const { return m_provider; }

    // Runs one statement in the platform's flavour; returns the rows it changed.
    qint64 execute(const QString& sql, const Parameters* parameters = nullptr);

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }
    // The open transaction's number, which no other transaction of the process had; 0
    // outside one. What was checked once in a transaction can be taken as it was for the
    // rest of it, and no longer.
    quint64 transactionSerial() const { return m_inTransaction ? m_transactionSerial : 0; }
    // What a dataset learnt of a table's structure (its indexes, its key) holds while this
    // stays the same and is not 0: inside a transaction, until the structure is forgotten.
    quint64 keptStructure() const { return m_inTransaction ? m_structureGeneration : 0; }

    // The identity value given to the row inserted last on this connection.
    qint64 lastIdentity();

    // User tables, system tables left out; inside a transaction read once, as the tables'
    // structure is.
    QStringList tableNames();
    QList<IndexInfo> indexes(const QString& table);
    QStringList primaryKey(const QString& table);

    // What each statement may cost from now on (statement_bounds.h); none by default.
    void setStatementBounds(const StatementBounds& bounds);
    const StatementBounds& statementBounds() const { return m_bounds; }
    // From any thread while the connection is open: stops the running statement and fails
    // those that follow until resume(). Does nothing on a closed connection.
    void interrupt();
    void resume();

    // For datasets: a statement ready to run, its parameters bound by name.
    std::unique_ptr<Statement> prepare(const QString& sql, const Parameters* parameters);

    // A query a dataset reads, with the columns it gave when it was last read whole. One
    // prepared statement per text is kept between reads: a posting reads the same lookups
    // for every line, a list reopens on the same query, and preparing them again cost more
    // than running them. Outside a transaction, and from one transaction to the next, they
    // are kept only by a provider that stamps its schema (schemaStamp), while the stamp stays.
    struct ReadStatement {
        std::unique_ptr<Statement> statement;
        QStringList names;                // the parameter names, in the order they bind
        std::vector<ColumnInfo> columns;  // empty until the statement has run once
    };
    // `native`: the text is the provider's own (no parameter names, no translation).
    ReadStatement takeRead(const QString& sql, bool native);
    // Given back once its rows are read; kept only while the transaction lasts.
    void giveBackRead(const QString& sql, bool native, ReadStatement read);
    // A dataset's insert, update or delete in the provider's own text, kept as reads are:
    // a posting opens a table copy per handler, and each writes the same statements.
    std::unique_ptr<Statement> takeWrite(const QString& nativeSql);
    void giveBackWrite(const QString& nativeSql, std::unique_ptr<Statement> statement);
    // The provider itself; raises when the connection is closed.
    Driver& driver();

    // A number that moves whenever a statement of this connection may have written
    // `table`: a write whose table cannot be told, a schema change and a transaction's
    // start or end move every table's. Rows read of a table while its number stays are
    // still what the table holds for this connection.
    quint64 writeStamp(const QString& table) const;
    // Called for each statement that writes `table` (empty: a table not told).
    void noteWrite(const QString& table);

private:
    friend class SqlDataset;
    void attach(SqlDataset* dataset);
    void detach(SqlDataset* dataset);

    // Forgets the tables' structure and the kept reads: a new transaction reads them again,
    // so a schema changed meanwhile by another connection is seen, and a schema change
    // made here is seen at once.
    void forgetStructure();
    // At a transaction's start: forgets what was learnt of the schema unless the provider's
    // stamp shows it is the schema it was learnt of.
    void checkStructure();
    // Whether the reads kept may be taken now: always inside a transaction; outside one
    // when the provider's schema stamp is still the one they were kept under (what was
    // kept under another is forgotten first).
    bool keptReadsHold();

    struct CachedStatement {
        QString sql;
        QStringList names;
        std::unique_ptr<Statement> statement;
        bool writes = true;
        QString writtenTable;  // lower case; empty when a write's table is not told
    };
    // Statements run by execute, kept for the next run of the same text.
    std::vector<CachedStatement> m_statements;
    // What a transaction has read of its tables' structure, by lower-case table name.
    QHash<QString, QStringList> m_primaryKeys;
    std::optional<QStringList> m_tableNames;
    QHash<QString, QList<IndexInfo>> m_indexes;
    std::unordered_map<QString, ReadStatement> m_reads;  // by "n:" or "p:" and the text
    std::vector<SqlDataset*> m_datasets;                 // every dataset set to use this connection
    QString m_connectionString;
    QString m_provider;
    FormatSettings m_format = AppFormatSettings();
    std::unique_ptr<Driver> m_driver;
    StatementBounds m_bounds;
    bool m_inTransaction = false;
    // The schema stamp what is kept was learnt under; none: forgotten at the next start.
    std::optional<qint64> m_structureStamp;
    quint64 m_structureGeneration = 1;  // counts the times the structure was forgotten
    quint64 m_writeCount = 0;
    quint64 m_transactionSerial = 0;
    quint64 m_allWritten = 0;               // the count at the last write of every table
    QHash<QString, quint64> m_tableWrites;  // by upper-case table name
};

}  // namespace zentra::db
