#pragma once
// The rows of a client-mode query as a dataset: the whole result on the server, moved
// over page by page (zquery_client.h), with the fields of the page cache. Moves that
// need another page fetch it and raise when the fetch does; with no rows known they do
// nothing; a read that goes on with Next is sent pages ahead (TPagesAhead). The rows are
// the server's: they are read here, never edited.
//
// The window (which rows of the result the cache holds) is kept here and moved only by
// the paging; the query and the rest of the system read it.

#include "storage/query/zquery.h"
#include "storage/query/zquery_client.h"

namespace zentra {

class TClientPages final : public TClientRows {
public:
    explicit TClientPages(TZQuery& query) : m_query(query) {}

    // Opening fetches the first page (TZQuery::Activate).
    void open() override;
    void close() override;
    State state() const override;
    const FormatSettings& formatSettings() const override;

    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    // Moves to the row `distance` away (clamped to the result) and reports no distance,
    // as client mode always has.
    int moveBy(int distance) override;
    bool eof() const override;
    bool bof() const override;
    bool isEmpty() const override;
    int recordCount() const override;  // of the whole result
    int recNo() const override;        // in the whole result
    void setRecNo(int recNo) override;

    int fieldCount() const override;
    db::Field& field(int index) override;

    void cancel() override {}
    bool modified() const override { return false; }

    // The page of rows held here, and where it stands in the whole result.
    TZFlatTable& Cache() const { return m_window.cache; }
    int TotalRows() const { return m_window.total; }
    int FirstRow() const { return m_window.first; }
    int LastRow() const { return m_window.last; }
    // The first page has not defined the cache's columns yet.
    bool ColumnsPending() const { return m_window.columnsPending; }
    // A page (or a refusal once the columns are known) is in the cache.
    bool CacheReady() const { return m_window.cacheReady; }

    // The remote layer's opening: fetches the page last left unless one is held open.
    void OpenPage() override;
    // Closing: the cache closes and holds no page.
    void ClosePage() override;
    // The statement was rebuilt: the total is asked again and the cached rows go.
    void Restart() override;

    // Opening, closing, a rebuilt statement and a statement run through the server end a
    // read: the pages held ahead for it are dropped.
    void DropPagesAhead() override { m_ahead.Drop(); }

    // TClientRows: the link to the server agent and a statement sent there.
    bool ReachesServer() const override;
    void ExecuteOnServer(const QStringList& lines) override;
    TClientPages& Pages() override { return *this; }

private:
    [[noreturn]] static void readOnly();
    void doEdit() override { readOnly(); }
    void doInsert() override { readOnly(); }
    void doAppend() override { readOnly(); }
    void doPost() override {}  // nothing is ever pending
    void doDelete() override { readOnly(); }

    TZQuery& m_query;
    mutable TPageWindow m_window;  // the cache's dataset calls are not const
    TPagesAhead m_ahead;
};

}  // namespace zentra
