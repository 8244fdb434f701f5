#pragma once
// What a provider gives the connection and its datasets. Statements here are already in
// the provider's own dialect, with "?" for each bound value.

#include "platform/db/field_type.h"
#include "platform/db/statement_bounds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace zentra::db {

class RowStore;

struct ColumnInfo {
    QString name;
    QString baseTable;  // the table the column is read from; empty for an expression
    QString baseColumn;
    FieldType type = FieldType::Unknown;
    int size = 0;  // declared length of a text column
};

struct IndexInfo {
    QString name;
    QStringList fields;
    bool unique = false;
    bool primary = false;
    bool descending = false;
};

class Statement {
public:
    virtual ~Statement() = default;
    virtual int parameterCount() const = 0;
    // index from 0; a null QVariant binds NULL; dates are written as the provider stores them.
    virtual void bind(int index, const QVariant& value) = 0;
    // Runs the statement; a query then stands before its first row.
    virtual void execute() = 0;
    // Appends the next row to the store; false after the last.
    virtual bool fetch(RowStore& store) = 0;
    virtual int columnCount() const = 0;
    virtual ColumnInfo column(int index) const = 0;
    virtual qint64 rowsAffected() const = 0;
    // Ends a run early (rows not read), releasing what it holds; the statement stays
    // ready for the next run.
    virtual void finish() = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString providerName() const = 0;
    // Raises EDatabaseError with the provider's text.
    virtual std::unique_ptr<Statement> prepare(const QString& nativeSql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual qint64 lastIdentity() = 0;
    virtual QStringList tableNames() = 0;
    virtual QList<IndexInfo> indexes(const QString& table) = 0;
    virtual QStringList primaryKey(const QString& table) = 0;
    virtual QString quoteName(const QString& name) const = 0;
    // Whether dates are kept as ISO texts, so a stored date is matched by its own text.
    virtual bool datesAreText() const { return false; }
    // The caller's SQL (the platform's flavour) in the provider's dialect.
    virtual QString translate(const QString& sql) = 0;
    // Whether a query may stay part-read while other statements run on the connection, so
    // that a dataset reads only the rows it shows (SQLite's reads see the state of the
    // moment they began; other providers allow one open result per connection).
    virtual bool keepsPartReadResults() const { return false; }
    // A number that changes whenever the database's schema does, read inside the
    // transaction just begun; none when the provider tells none. What a connection learnt
    // of the schema lasts as long as the number stays.
    virtual std::optional<qint64> schemaStamp() { return std::nullopt; }
    // Runs before every statement that writes and before a rollback: the connection's
    // part-read results are read to their end first, so no dataset sees its own rows
    // change under it, and a rollback aborts none of them.
    void setBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }

    // How long each statement may run, from its execute to its last row (0: as long as
    // it takes); one beyond it fails with EDatabaseError saying so.
    void setTimeLimit(int ms)
    {
        m_clock.setLimit(ms);
        timeLimitChanged();
    }
    int timeLimit() const { return m_clock.limitMs(); }
    // From any thread while the connection is open: the running statement stops, and the
    // statements that follow fail at once, until resume().
    void interrupt()
    {
        m_clock.stop();
        stopRunning();
    }
    void resume() { m_clock.resume(); }

protected:
    virtual void timeLimitChanged() {}
    virtual void stopRunning() {}
    void beforeWrite() const
    {
        if (m_beforeWrite)
            m_beforeWrite();
    }
    StatementClock m_clock;
    std::function<void()> m_beforeWrite;
};

}  // namespace zentra::db
