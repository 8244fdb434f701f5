#pragma once
// TZQuery: the query dataset nearly every routine uses. It is created on a session
// context, given SQL in the Access flavour (as lines or as clause parts), opened, read,
// closed and freed. It rewrites the SQL for the session's dialect when it runs, builds
// INSERT and UPDATE statements from field values for script table handles, and in
// client mode fetches its rows through the server (TClientRows, which the client side
// implements; a later layer registers the link to the server).
//
// Opening never raises: a failure is logged, traced with the SQL and kept in LastError.
// Execute raises after closing the query and storing the error as the session's last
// error.
//
// As a dataset (db::Dataset) it is the rows it holds: its own result on the session's
// connection, a wrapped flat table, or in client mode the pages of the result on the
// server (zquery_pages.h). Navigation, fields and editing go to that one; which one it is
// is settled when the query is made a wrapper or put in client mode.

#include "platform/db/sql_dataset.h"
#include "storage/query/dataset_names.h"
#include "storage/sql/sql_builder.h"
#include "storage/sql/sql_split.h"
#include "storage/tables/flat_table.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

class TClientPages;
class TZQuery;
class TZThread;

// The rows of a query in client mode as the query drives them: its result on the server,
// paged, and its statements sent there. The client side (zquery_pages.h) is the one
// implementation, made by MakeClientRows; the query knows nothing else of it.
class TClientRows : public db::Dataset {
public:
    // The query's application has its link to the server agent.
    virtual bool ReachesServer() const = 0;
    // Opening fetches the page last left unless one is held open; closing drops the page.
    virtual void OpenPage() = 0;
    virtual void ClosePage() = 0;
    // The statement was rebuilt: the total is asked again and the cached rows go.
    virtual void Restart() = 0;
    // Opening, closing, a rebuilt statement and a statement run through the server end a
    // read: the pages held ahead for it are dropped.
    virtual void DropPagesAhead() = 0;
    // Runs a statement without rows on the server; the query's LastError is empty
    // afterwards exactly when it ran.
    virtual void ExecuteOnServer(const QStringList& lines) = 0;
    // The client side's own view of these rows: the page cache and where it stands.
    virtual TClientPages& Pages() = 0;
};

// The client mode's rows of the query, made by the client side (zquery_pages.cpp).
std::unique_ptr<TClientRows> MakeClientRows(TZQuery& query);

class TZQuery final : public TDatasetNames {
public:
    // Every query runs on the session of the work it serves; none is an error in the
    // caller (raised here), never answered on the main session's connection.
    explicit TZQuery(TZThread* session);
    ~TZQuery() override;

    TZThread* Session = nullptr;
    QString Dialect;
    QStringList SQL;          // the statement, one text per line
    QStringList ParamValues;  // one value per SQL parameter, by position
    QString LastError;        // of the last failed open or statement, else empty
    bool Prepare = true;      // the SQL may be split and rewritten for Oracle
    bool RebuildOnChange = true;
    bool Silent = false;
    int FetchRowCount = 100;  // rows of a page in client mode
    quintptr Tag = 0;

    // Clause parts; writing one rebuilds the SQL.
    const sql::TSqlParts& Parts() const { return m_parts; }
    void SetSelect(const QString& text) { setPart(&sql::TSqlParts::Select, text); }
    void SetFrom(const QString& text) { setPart(&sql::TSqlParts::From, text); }
    void SetWhere(const QString& text) { setPart(&sql::TSqlParts::Where, text); }
    void SetHaving(const QString& text) { setPart(&sql::TSqlParts::Having, text); }
    void SetGroupBy(const QString& text) { setPart(&sql::TSqlParts::GroupBy, text); }
    void SetOrderBy(const QString& text) { setPart(&sql::TSqlParts::OrderBy, text); }
    int HitCount() const { return int(m_hitKinds.size()); }

    // Client mode: rows through the server when the application is not hosted here.
    void UseClientMode();
    void ForceClientMode();
    bool InClientMode() const { return m_pages != nullptr; }
    // Client mode's rows and the window of the result they hold; none outside client mode.
    TClientPages* Pages() const { return m_pages ? &m_pages->Pages() : nullptr; }

    // The statement builder: typed values for the SQL lines written here, or a script table
    // handle's field values for its schema table (sql_builder.h).
    sql::TStatementBuilder& Builder() { return m_builder; }
    const sql::TStatementBuilder& Builder() const { return m_builder; }
    void SetFieldValue(const QString& name, int fieldType, const QString& value)
    {
        m_builder.SetTypedValue(name, fieldType, value);
    }

    void Activate(bool open);
    bool IsOpen() const { return isActive(); }
    void Close() { Activate(false); }
    void Execute() { ExecuteStatement(true); }
    void ExecuteStatement(bool raiseErrors);

    void NormalizeSQL();
    void SplitSQL();
    void BuildSQL();
    void AddCondition(const QString& field, const QString& value, int fieldType);
    void ParseParams();
    // Hook after a query is closed and before it is freed.
    void Finish() {}

    // A named wrapper around a flat table (the query owns it): opening and closing,
    // navigation, counts and fields act on that table.
    bool WrapsFlat() const { return m_flat != nullptr; }
    void WrapFlatTable(std::unique_ptr<TZFlatTable> table);
    TZFlatTable* Flat() const { return m_flat.get(); }

    // In client mode the rows move over the whole result on the server, fetching pages as
    // needed (zquery_client.h); the fields are the page cache's.
    bool PagesRows() const { return m_pages && !m_flat; }
    // The query's own result on the session's connection.
    db::SqlDataset& Data() { return m_data; }

    // db::Dataset: opening is Activate; the rest goes to the rows the query holds. A
    // closed query counts no rows.
    void open() override { Activate(true); }
    void close() override { Activate(false); }
    State state() const override { return rows().state(); }
    const FormatSettings& formatSettings() const override { return rows().formatSettings(); }
    void first() override { rows().first(); }
    void last() override { rows().last(); }
    void next() override { rows().next(); }
    void prior() override { rows().prior(); }
    int moveBy(int distance) override { return rows().moveBy(distance); }
    bool eof() const override { return rows().eof(); }
    bool bof() const override { return rows().bof(); }
    bool isEmpty() const override { return rows().isEmpty(); }
    int recordCount() const override { return isActive() ? rows().recordCount() : 0; }
    int recNo() const override { return rows().recNo(); }
    void setRecNo(int recNo) override { rows().setRecNo(recNo); }
    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0) override
    {
        return rows().locate(fieldNames, values, options);
    }
    int fieldCount() const override { return rows().fieldCount(); }
    db::Field& field(int index) override { return rows().field(index); }
    // The rows' own look-up: the query's result finds a name by its hashed map.
    db::Field* findField(const QString& name) override { return rows().findField(name); }
    void cancel() override { rows().cancel(); }
    bool modified() const override { return rows().modified(); }

    // The SQL text as one string, lines joined by line feeds.
    QString SqlText() const { return SQL.join(u'\n'); }
    // The SQL lines as opening runs them: rewritten for the session's dialect.
    QStringList OpenLines() const;

private:
    void doEdit() override { rows().edit(); }
    void doInsert() override { rows().insert(); }
    void doAppend() override { rows().append(); }
    void doPost() override { rows().post(); }
    void doDelete() override { rows().deleteRecord(); }
    db::Dataset& rows() const { return *m_rows; }

    void setPart(QString sql::TSqlParts::*part, const QString& text);
    void bindParameters(db::Parameters& parameters) const;
    void fail(const std::exception& error, const QStringList& lines);
    // The debug switch "OV_DBG_WRITESQLTEXT": the SQL saved as TEMP\SQL<n>.SQL under the
    // application's resource folder, on opening and on closing.
    void writeSqlFile() const;

    sql::TSqlParts m_parts;
    sql::TSqlParts m_splitParts;  // as found by the last split, to restore after a failed rebuild
    QList<int> m_hitKinds;
    sql::TStatementBuilder m_builder;
    quint64 m_serial = 0;  // names the query's SQL file
    db::SqlDataset m_data;
    std::unique_ptr<TZFlatTable> m_flat;   // the wrapped flat table, if any
    std::unique_ptr<TClientRows> m_pages;  // client mode's rows
    db::Dataset* m_rows = &m_data;         // the one of the three that holds the rows
};

}  // namespace zentra
