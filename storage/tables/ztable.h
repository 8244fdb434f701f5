#pragma once
// TZTable: a table dataset bound to one session context. It hides the differences of
// the three SQL dialects behind one set of operations: opening a table by name,
// choosing an index, finding a record by index values, navigating, appending, editing
// and posting. The schema table that owns it (TSTable) installs its event hooks here.
//
// Opening never raises: a failure is logged with the command text and leaves the table
// closed. A failed post raises the session's pending error, or the table name with the
// database's message, and stores it as the session's last error.
//
// As a dataset (db::Dataset) it is its table's rows on the session's connection, with the
// schema table's hooks in events(). While offline, navigation and counts follow the
// offline copy (the rows a form edits then); the record number, the fields and edits
// stay the table dataset's own.

#include "platform/db/sql_dataset.h"
#include "storage/query/dataset_names.h"
#include "storage/tables/flat_table.h"

#include <QStringList>

#include <atomic>
#include <memory>

namespace zentra {

class TSTable;
class TZThread;

class TZTable final : public TDatasetNames {
public:
    explicit TZTable(TZThread* session);
    ~TZTable() override;

    QString CurIndex;
    QString SourceTable;
    bool Offline = false;
    QString LinkField;
    QStringList DeletedKeys;  // keys of rows deleted while offline, in order
    qint32 DeletedKeyCount = 0;
    QString KeyField;
    QString OperationMarker;  // "append", "edit" or "delete"; read by the record triggers
    QString LastKeyText;      // key of the record being posted
    TZThread* Session = nullptr;
    quint8 PostKind = 0;  // 3 after Append, 2 after Edit
    QString Dialect;
    TSTable* Tag = nullptr;                    // the schema table, or none
    QString CommandText;                       // on "MSSQLSERVER" and "ORACLE" the SELECT that reads the table
    std::unique_ptr<TZFlatTable> OfflineCopy;  // while offline

    // Ignored while the table is open.
    void SetTableName(const QString& name);
    void Activate(bool open);
    bool IsActive() const { return m_data.isActive(); }

    // For a caller that only appends, and seeks and edits by index values, as the
    // posting's table copies do: the table then holds only the rows sought or just
    // written, so opening, seeking and appending cost what they touch rather than the
    // table's size; browsing sees those rows only. Set after SetTableName. Only where the
    // rows come through the platform's dataset (MSACCESS); the other dialects read the
    // whole table as before.
    void SetKeyedOnly(bool on);
    bool KeyedOnly() const { return m_keyedOnly; }
    // A keyed table opened anew on the rows whose columns equal the values (compared by
    // the database), standing on the first; false when there is none.
    bool ReadKeyedRows(const QStringList& columns, const QVariantList& values);

    void ChangeIndex(const QString& name);
    const QString& CurrentIndex() const { return CurIndex; }
    // Finds the first record whose index fields (the current index) equal the values.
    // False for a dialect other than the three and for no match; database errors raise.
    bool SeekValues(const QVariantList& values);

    // Switches the offline copy on (made anew: the schema table's fields, one text column
    // of 150 characters per extra name, xxEdited, _order and _delkey) or off (dropped).
    void SetOffline(const QString& linkField, bool on, const QStringList& extraNames = {});
    // Row order of the offline copy by _order; rows move by copying their values.
    bool AppendOffline();
    bool InsertOffline();
    bool MoveOfflineUp();
    bool MoveOfflineDown();

    db::SqlDataset& Data() { return m_data; }

    // db::Dataset. Append and insert set PostKind 3, edit 2, before the hooks run; a post
    // sets PostTraceFlag and raises its failure as the session's error (see above).
    void open() override { Activate(true); }
    void close() override { Activate(false); }
    State state() const override { return m_data.state(); }
    const FormatSettings& formatSettings() const override { return m_data.formatSettings(); }
    void first() override { browsed().first(); }
    void last() override { browsed().last(); }
    void next() override { browsed().next(); }
    void prior() override { browsed().prior(); }
    int moveBy(int distance) override { return browsed().moveBy(distance); }
    bool eof() const override { return browsed().eof(); }
    bool bof() const override { return browsed().bof(); }
    bool isEmpty() const override { return browsed().isEmpty(); }
    int recordCount() const override { return browsed().recordCount(); }
    int recNo() const override { return m_data.recNo(); }
    void setRecNo(int recNo) override { m_data.setRecNo(recNo); }
    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0) override
    {
        return m_data.locate(fieldNames, values, options);
    }
    int fieldCount() const override { return m_data.fieldCount(); }
    db::Field& field(int index) override { return m_data.field(index); }
    db::Field* findField(const QString& name) override { return m_data.findField(name); }
    void edit() override;
    void insert() override;
    void append() override;
    void post() override;
    void cancel() override { m_data.cancel(); }
    bool modified() const override { return m_data.modified(); }

private:
    void doEdit() override { m_data.edit(); }
    void doInsert() override { m_data.insert(); }
    void doAppend() override { m_data.append(); }
    void doPost() override { m_data.post(); }
    void doDelete() override { m_data.deleteRecord(); }
    // The rows navigation moves over: the offline copy while offline, else the table's.
    db::Dataset& browsed();
    const db::Dataset& browsed() const;

    QStringList offlineRowTexts();
    bool copiedField(const QString& name) const;
    void writeOfflineRow(const QStringList& texts);
    bool swapOfflineRows(int a, int b, int endOn);
    void narrowToSeek(const QVariantList& values);

    bool seekStillRead(const QVariantList& values) const;

    db::SqlDataset m_data;
    bool m_keyedOnly = false;
    // What a keyed seek last read: the values, the index and the table's write stamp. A
    // seek for the same values on the same index finds the rows read while no statement
    // of the session has written the table since.
    struct SeekRead {
        bool valid = false;
        QVariantList values;
        QString index;
        quint64 stamp = 0;
    } m_seekRead;
};

// Set by every post: the schema table's hooks write their trace lines while it is on
// (shown as "Database Recording" among the application settings).
extern std::atomic<int> PostTraceFlag;

// Stores `text` as the session's last error and raises it.
[[noreturn]] void RaiseSessionError(TZThread* session, const QString& text);

}  // namespace zentra
