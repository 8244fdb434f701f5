#pragma once
// The dataset of a database connection (db::Dataset), with a client-side cursor: the rows
// read are kept in memory; navigation, bookmarks and locate work on those rows; edits,
// inserts and deletes are written to the base table at once (by key, with bound values)
// and then kept in the rows.
//
// Where the provider allows a part-read result (SQLite) and the connection sets no
// bounds on statements, opening reads the first rows only and a move reads on as far as
// it goes, so a list over a large table shows its first page at once; its count is the
// database's, in the same snapshot. Whatever needs every row reads the rest first:
// last(), locate, an index order, seek, and every write (the dataset's own, or any
// statement that writes or rolls back on the connection), so the rows are those of the
// moment the dataset was opened, as when opening read them all. A bounded connection
// reads every row at open, where the bounds are checked.

#include "platform/db/dataset.h"
#include "platform/db/parameters.h"
#include "platform/db/row_cursor.h"
#include "platform/db/row_store.h"
#include "platform/format/format_settings.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentra::db {

class Connection;
class Driver;

class SqlDataset final : public Dataset, public FieldStore {
public:
    using Bookmark = qint64;  // -1: none

    explicit SqlDataset(Connection* connection = nullptr);
    ~SqlDataset() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }

    // A query in the platform's flavour; its ":NAME" parameters appear in parameters().
    void setCommandText(const QString& sql);
    const QString& commandText() const { return m_commandText; }
    // The whole table instead of a query.
    void setTableName(const QString& table);
    const QString& tableName() const { return m_tableName; }
    // With a table name: opening reads only the rows whose columns equal the values
    // (bound, compared as the columns' own collation and affinity do), so a caller that
    // seeks one key or only appends reads what it touches, not the whole table. No
    // columns: no rows. Writes, index order and seek work as on the whole table, over the
    // rows read. Kept until cleared or the table name is set again; applies at the next open.
    void setRowFilter(const QStringList& columns, const QVariantList& values);
    void clearRowFilter();
    bool rowFiltered() const { return m_rowFiltered; }
    Parameters& parameters() { return m_parameters; }

    // Raises EDatabaseError (the provider's text); the dataset then stays closed.
    void open() override;
    // Reads every row and lets go of the connection: the rows stay to be read (moves,
    // fields, bookmarks) by whoever keeps them once the session's work is done, on any
    // thread that keeps them alone. Writing, index order and opening need a connection
    // set again.
    void releaseConnection();
    void close() override;
    void requery();  // closes and opens again
    State state() const override { return m_state; }
    const FormatSettings& formatSettings() const override { return m_format; }

    void first() override;
    void last() override;
    int moveBy(int distance) override;
    bool eof() const override { return m_nav.eof; }
    bool bof() const override { return m_nav.bof; }
    bool isEmpty() const override { return m_nav.order.empty() && m_state != State::Insert; }
    int recordCount() const override;
    // The count when it costs no statement: -1 while a part-read result has not been
    // counted, so a screen can show its first rows now and count them a moment later.
    int knownRecordCount() const
    {
        return !m_unread ? int(m_nav.order.size()) : m_unreadTotal >= 0 ? m_unreadTotal : -1;
    }
    // The rows read so far: all of them once no part-read result remains.
    int readRecordCount() const { return int(m_nav.order.size()); }
    int recNo() const override;
    void setRecNo(int recNo) override;

    int fieldCount() const override { return int(m_fields.size()); }
    // Tells the fields of one opening from those of any other (of any dataset): it changes
    // whenever the fields are made again or dropped, so a caller may keep the fields it
    // found by name for as long as it stays. 0 while closed.
    quint64 fieldsSerial() const { return m_fieldsSerial; }
    // The UTF-8 bytes a column of the current row holds when it holds a text and no edit
    // is under way: a caller that writes values out as bytes makes no text of them.
    std::optional<std::string_view> storedText(int column) const;
    Field& field(int index) override;
    Field* findField(const QString& name) override;

    void cancel() override;
    bool modified() const override;

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);  // raises for a row that is gone

    // Compares the rows in memory, without moving through them.
    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0) override;

    // A table's index by name (as the table reports it, case ignored): the rows follow
    // its order from then on, and seek finds rows by its fields. Empty: the table's own
    // order. Raises EDatabaseError for a name the table does not have.
    void setIndexName(const QString& name);
    const QString& indexName() const { return m_indexName; }
    const QStringList& indexFields() const { return m_indexFields; }
    // Goes to the first row (in index order) whose index fields equal the values, texts
    // compared without regard to case as the index does; not found: Eof, no current row
    // change. Fewer values than index fields compare the leading fields only.
    bool seek(const QVariantList& values);

private:
    void doEdit() override;
    void doInsert() override;
    void doAppend() override;
    void doPost() override;
    void doDelete() override;

    bool fieldIsNull(const Field& field) const override;
    QVariant fieldValue(const Field& field) const override;
    QString fieldText(const Field& field) const override;
    qint64 fieldInteger(const Field& field) const override;
    double fieldFloat(const Field& field) const override;
    StoredNumber fieldStoredNumber(const Field& field) const override;
    QByteArray fieldBytes(const Field& field) const override;
    void setFieldValue(const Field& field, const QVariant& value) override;
    void setFieldText(const Field& field, const QString& text) override;

    friend class Connection;
    // The rows of a part-read result: up to `count` of them, or all.
    void readUpTo(int count);
    void readRest();
    // The rows a part-read result will have, counted by the database in the snapshot the
    // result reads (the open statement holds it); -1 when the count cannot be run.
    int countUnread();
    // The prepared writes outlive a close (a keyed table closes at every seek), not the
    // connection they were prepared on.
    void dropWriteStatements();
    FieldType typeOfExpression(int column);
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    int currentRow() const;  // physical row, -1 when none
    QVariant cellValue(int row, int column) const;
    void checkActive() const;
    void checkConnected() const;
    void checkBrowseMode();
    void resolveUpdateTarget();
    void findUpdateTarget();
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
    void dropInsert();
    bool sameFieldNames(const QStringList& names) const;
    const QString& tableReadText(const Driver& driver);

    Connection* m_connection = nullptr;
    FormatSettings m_format;  // the connection's, taken at open
    QString m_commandText;
    QString m_tableName;
    Parameters m_parameters;
    bool m_rowFiltered = false;
    QStringList m_filterColumns;
    QVariantList m_filterValues;
    // The SELECT that reads the table, and what it was built from.
    struct ReadText {
        const Driver* driver = nullptr;
        QString table;
        bool filtered = false;
        QStringList columns;
        QString text;
    };
    ReadText m_readText;

    State m_state = State::Inactive;
    // The open result while rows remain unread; null once every row is in m_store. Given
    // back to the connection, with its parameter names and columns, when read to its end
    // or closed: the next opening of the same text runs it without preparing it again.
    std::unique_ptr<Statement> m_unread;
    QStringList m_unreadNames;
    std::vector<ColumnInfo> m_unreadColumns;
    void giveBackUnread();
    // What counts a part-read result: its statement's text and the values bound to it at
    // open; the count once known, -1 before.
    QString m_countFrom;
    bool m_countFromNative = false;
    QVariantList m_countValues;
    int m_unreadTotal = -1;
    RowStore m_store;
    RowCursor m_nav;  // physical rows in cursor order, the current one, Bof and Eof
    std::vector<std::unique_ptr<Field>> m_fields;
    quint64 m_fieldsSerial = 0;
    // The fields by name, letter case ignored, made at the first look-up after an opening
    // (a posting looks dozens of names up in a row of a hundred fields).
    struct FoldedNameHash {
        size_t operator()(const QString& name) const;
    };
    struct FoldedNameEqual {
        bool operator()(const QString& a, const QString& b) const;
    };
    std::unordered_map<QString, int, FoldedNameHash, FoldedNameEqual> m_fieldsByName;
    bool m_fieldsByNameMade = false;
    // The last opening's fields, set aside by close: a keyed table is opened again after
    // each row it appends, and an opening that gives the same columns takes them back
    // with their names' map instead of making a hundred fields and their map again.
    std::vector<std::unique_ptr<Field>> m_closedFields;
    bool m_closedFieldsByNameMade = false;
    void makeFields(const std::vector<ColumnInfo>& columns);
    bool m_fieldsByNameUsable = false;  // no name the hash could fold otherwise than the comparison
    // The last names found, by the very text they were asked by (a script's literal, a
    // caller's constant): a loop that reads the same fields at every row finds them without
    // hashing. An entry holds its text, so no one changes it in place, and counts for the
    // opening (fieldsSerial) it was made in.
    struct NameSeen {
        QString name;
        quint64 serial = 0;
        int index = -1;
    };
    std::array<NameSeen, 4> m_namesSeen;
    unsigned m_nextNameSeen = 0;
    Field* lookUpField(const QString& name);

    std::vector<QVariant> m_buffer;  // values of the row being edited or inserted
    std::vector<bool> m_changed;
    int m_insertAt = 0;

    bool m_targetResolved = false;
    QString m_readFrom;  // the text of the statement the rows were read by
    // What the update target was resolved for: kept across reopenings by the same text
    // while the connection's structure stays (see Connection::keptStructure).
    struct TargetBasis {
        quint64 structure = 0;
        QString readFrom;
    };
    TargetBasis m_target;
    QString m_updateTable;          // where edits are written; empty: read-only
    std::vector<int> m_keyColumns;  // field indexes of the table's key; empty: every column

    std::vector<std::pair<QString, std::unique_ptr<Statement>>> m_writeStatements;
    // The INSERT of the last post and the columns it names: the next append that fills
    // the same columns binds its values without building the statement's text again.
    std::vector<int> m_insertColumns;
    Statement* m_insertStatement = nullptr;
    // The fields the insert was made for: a reopening that gives the same ones keeps it.
    QStringList m_insertFieldNames;

    QString m_indexName;
    quint64 m_indexStructure = 0;  // the connection's kept structure the index was found under
    QStringList m_indexFields;
    std::vector<bool> m_indexDescending;  // per index field

    mutable std::vector<int> m_position;  // physical row -> index in m_nav.order, -1 gone
    mutable bool m_positionsValid = false;
};

}  // namespace zentra::db
