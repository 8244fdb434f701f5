#pragma once
// A dataset with a client-side cursor: opening reads every row of a query or a table
// into memory; navigation, bookmarks and locate work on those rows; edits, inserts and
// deletes are written to the base table at once (by key, with bound values) and then
// kept in the rows. The semantics follow the framework's datasets: Bof after First,
// Eof after Last or a Next past the last row, navigation posts a pending edit.

#include "platform/db/field.h"
#include "platform/db/parameters.h"
#include "platform/db/row_cursor.h"
#include "platform/db/row_store.h"
#include "platform/format/format_settings.h"

#include <memory>
#include <vector>

namespace zentra::db {

class Connection;

class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    using Bookmark = qint64;  // -1: none

    explicit Dataset(Connection* connection = nullptr);
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }

    // A query in the platform's flavour; its ":NAME" parameters appear in parameters().
    void setCommandText(const QString& sql);
    const QString& commandText() const { return m_commandText; }
    // The whole table instead of a query.
    void setTableName(const QString& table);
    const QString& tableName() const { return m_tableName; }
    Parameters& parameters() { return m_parameters; }

    // Raises EDatabaseError (the provider's text); the dataset then stays closed.
    void open();
    void close();
    void requery();  // closes and opens again
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);  // returns the rows actually moved
    bool eof() const { return m_nav.eof; }
    bool bof() const { return m_nav.bof; }
    bool isEmpty() const { return m_nav.order.empty() && m_state != State::Insert; }
    int recordCount() const { return int(m_nav.order.size()); }
    int recNo() const;  // 1-based; 0 without a current row
    void setRecNo(int recNo);

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int index);
    Field* findField(const QString& name);
    Field& fieldByName(const QString& name);  // raises "Field 'X' not found"

    void edit();
    void insert();  // a new row before the current one
    void append();  // a new row after the last
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const;

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);  // raises for a row that is gone

    // Goes to the first row whose fields (names separated by ";") hold the values.
    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0);

    // A table's index by name (as the table reports it, case ignored): the rows follow
    // its order from then on, and seek finds rows by its fields. Empty: the table's own
    // order. Raises EDatabaseError for a name the table does not have.
    void setIndexName(const QString& name);
    const QString& indexName() const { return m_indexName; }
    // Goes to the first row (in index order) whose index fields equal the values, texts
    // compared without regard to case as the index does; not found: Eof, no current row
    // change. Fewer values than index fields compare the leading fields only.
    bool seek(const QVariantList& values);

private:
    friend class Field;
    friend class Connection;
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    int currentRow() const;  // physical row, -1 when none
    QVariant cellValue(int row, int column) const;
    QVariant bufferValue(int column) const { return m_buffer[size_t(column)]; }
    void setBufferValue(int column, const QVariant& value);
    const RowStore& store() const { return m_store; }
    void checkActive() const;
    void checkBrowseMode();
    void resolveUpdateTarget();
    int identityColumn() const;
    void storeValue(int row, int column, const QVariant& value);
    void startInsert(int position);
    QString keyCondition(int row, QVariantList& values) const;
    void rebuildPositions() const;
    void sortByIndex();
    int compareCells(int rowA, int rowB, int column) const;
    int compareWithValue(int row, int column, const QVariant& value) const;
    // The statements of posts and deletes, kept while the dataset is open: a loop of
    // appends prepares its INSERT once.
    Statement& writeStatement(const QString& sql);

    Connection* m_connection = nullptr;
    FormatSettings m_format;  // the connection's, taken at open
    QString m_commandText;
    QString m_tableName;
    Parameters m_parameters;

    State m_state = State::Inactive;
    RowStore m_store;
    RowCursor m_nav;  // physical rows in cursor order, the current one, Bof and Eof
    std::vector<std::unique_ptr<Field>> m_fields;

    std::vector<QVariant> m_buffer;  // values of the row being edited or inserted
    std::vector<bool> m_changed;
    int m_insertAt = 0;

    bool m_targetResolved = false;
    QString m_updateTable;          // where edits are written; empty: read-only
    std::vector<int> m_keyColumns;  // field indexes of the table's key; empty: every column

    std::vector<std::pair<QString, std::unique_ptr<Statement>>> m_writeStatements;

    QString m_indexName;
    QStringList m_indexFields;
    std::vector<bool> m_indexDescending;  // per index field

    mutable std::vector<int> m_position;  // physical row -> index in m_nav.order, -1 gone
    mutable bool m_positionsValid = false;
};

}  // namespace zentra::db
