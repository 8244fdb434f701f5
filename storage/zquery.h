#pragma once
// TZQuery: the query dataset nearly every routine uses. It is created on a session
// context, given SQL in the Access flavour (as lines or as clause parts), opened, read,
// closed and freed. It rewrites the SQL for the session's dialect when it runs, builds
// INSERT and UPDATE statements from field values for script table handles, and in
// client mode fetches its rows through the server (a later layer registers that).
//
// Opening never raises: a failure is logged, traced with the SQL and kept in LastError.
// Execute raises after closing the query and storing the error as the session's last
// error.

#include "platform/db/dataset.h"
#include "storage/flat_table.h"
#include "storage/sql_builder.h"
#include "storage/sql_split.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace zentra {

class TZThread;

class TZQuery {
public:
    // Without a session the application's main session context is used.
    explicit TZQuery(TZThread* session = nullptr);
    ~TZQuery();
    TZQuery(const TZQuery&) = delete;
    TZQuery& operator=(const TZQuery&) = delete;

    TZThread* Session = nullptr;
    QString Dialect;
    QStringList SQL;          // the statement, one text per line
    QStringList ParamValues;  // one value per SQL parameter, by position
    QString LastError;        // of the last failed open or statement, else empty
    bool Prepare = true;      // the SQL may be split and rewritten for Oracle
    bool RebuildOnChange = true;
    bool Silent = false;
    bool ClientMode = false, RemoteRows = false;
    // Client mode's page cache and window; the remote layer fills them.
    std::unique_ptr<TZFlatTable> PageCache;
    bool ColumnsPending = false;  // the page cache has no columns yet
    quint8 CacheReady = 0;        // 1 once a page of rows is in the cache
    qint32 TotalRows = 0, FirstRow = 0, PrevFirstRow = 0, LastRow = 0;
    int FetchRowCount = 100;
    quintptr Tag = 0;

    // Statement builder of script table handles.
    bool BuilderMode = false;
    QString BuilderTable;
    QStringList PairNames, PairValues;
    QStringList KeyNames, KeyValues;
    bool InsertFlag = false, UpdateFlag = false;
    QList<sql::TypedValue> SetValues;  // typed values (SetFieldValue)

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

    void Activate(bool open);
    bool IsOpen() const;
    void Close() { Activate(false); }
    void Execute() { ExecuteStatement(true); }
    void ExecuteStatement(bool raiseErrors);

    void NormalizeSQL();
    void SplitSQL();
    void BuildSQL();
    void AddCondition(const QString& field, const QString& value, int fieldType);
    void ParseParams();
    void SetFieldValue(const QString& name, int fieldType, const QString& value);
    // Hook after a query is closed and before it is freed.
    void Finish() {}

    // A named wrapper around a flat table (the query owns it): opening and closing,
    // navigation and counts act on that table; its fields are read through Flat().
    bool WrapsFlat() const { return m_flat != nullptr; }
    void WrapFlatTable(std::unique_ptr<TZFlatTable> table) { m_flat = std::move(table); }
    TZFlatTable* Flat() const { return m_flat.get(); }

    // Rows of the open result. In client mode they move over the whole result on the
    // server, fetching pages as needed (zquery_client.h); the fields are the page cache's.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const;
    void SetRecNo(int recNo);
    int FieldCount() const;
    bool PagesRows() const { return ClientMode && RemoteRows && !m_flat && PageCache; }
    db::Field& Field(int index) { return m_data.field(index); }
    db::Field& FieldByName(const QString& name) { return m_data.fieldByName(name); }
    db::Field* FindField(const QString& name) { return m_data.findField(name); }
    db::Dataset& Data() { return m_data; }

    // The SQL text as one string, lines joined by line feeds.
    QString SqlText() const { return SQL.join(u'\n'); }
    // The SQL lines as opening runs them: rewritten for the session's dialect.
    QStringList OpenLines() const;

private:
    void setPart(QString sql::TSqlParts::*part, const QString& text);
    void bindParameters(db::Parameters& parameters) const;
    void fail(const std::exception& error, const QStringList& lines);
    // The debug switch "OV_DBG_WRITESQLTEXT": the SQL saved as TEMP\SQL<n>.SQL under the
    // application's resource folder, on opening and on closing.
    void writeSqlFile() const;

    sql::TSqlParts m_parts;
    sql::TSqlParts m_splitParts;  // as found by the last split, to restore after a failed rebuild
    QList<int> m_hitKinds;
    quint64 m_serial = 0;  // names the query's SQL file
    db::Dataset m_data;
    std::unique_ptr<TZFlatTable> m_flat;  // the wrapped flat table, if any
};

// What client mode needs of the remote layer: opening fetches the first page, a
// statement runs on the server. Until the remote layer registers it, a client-mode query
// fails clearly.
struct TClientModeService {
    std::function<void(TZQuery& query)> open;
    std::function<void(TZQuery& query, const QStringList& lines)> execute;
};
void RegisterClientModeService(TClientModeService service);

}  // namespace zentra
