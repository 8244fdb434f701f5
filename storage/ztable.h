#pragma once
// TZTable: a table dataset bound to one session context. It hides the differences of
// the three SQL dialects behind one set of operations: opening a table by name,
// choosing an index, finding a record by index values, navigating, appending, editing
// and posting. The schema table that owns it (TSTable) installs its event hooks here.
//
// Opening never raises: a failure is logged with the command text and leaves the table
// closed. A failed post raises the session's pending error, or the table name with the
// database's message, and stores it as the session's last error.

#include "platform/db/dataset.h"
#include "storage/flat_table.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace zentra {

class TSTable;
class TZThread;

class TZTable {
public:
    explicit TZTable(TZThread* session);
    ~TZTable();
    TZTable(const TZTable&) = delete;
    TZTable& operator=(const TZTable&) = delete;

    QString CurIndex;
    QString SourceTable;
    bool Offline = false;
    QString LinkField;
    QStringList DeletedKeys;      // keys of rows deleted while offline, in order
    qint32 DeletedKeyCount = 0;
    QString KeyField;
    QString OperationMarker;      // "append", "edit" or "delete"; read by the record triggers
    QString LastKeyText;          // key of the record being posted
    TZThread* Session = nullptr;
    quint8 PostKind = 0;          // 3 after Append, 2 after Edit
    QString Dialect;
    TSTable* Tag = nullptr;       // the schema table, or none
    QString CommandText;          // on "MSSQLSERVER" and "ORACLE" the SELECT that reads the table
    std::unique_ptr<TZFlatTable> OfflineCopy;  // while offline

    // The schema table's hooks; each may raise to stop the operation.
    std::function<void(TZTable&)> BeforeInsert, BeforeEdit, BeforeDelete, BeforePost, AfterPost;

    // Ignored while the table is open.
    void SetTableName(const QString& name);
    void Activate(bool open);
    bool IsActive() const { return m_data.isActive(); }

    void ChangeIndex(const QString& name);
    const QString& CurrentIndex() const { return CurIndex; }
    // Finds the first record whose index fields (the current index) equal the values.
    // False for a dialect other than the three and for no match; database errors raise.
    bool SeekValues(const QVariantList& values);

    // Navigation and counts follow the offline copy while offline.
    void First() { Offline && OfflineCopy ? OfflineCopy->first() : m_data.first(); }
    void Last() { Offline && OfflineCopy ? OfflineCopy->last() : m_data.last(); }
    void Next() { Offline && OfflineCopy ? OfflineCopy->next() : m_data.next(); }
    void Prior() { Offline && OfflineCopy ? OfflineCopy->prior() : m_data.prior(); }
    int MoveBy(int distance) { return Offline && OfflineCopy ? OfflineCopy->moveBy(distance) : m_data.moveBy(distance); }
    bool Eof() const { return Offline && OfflineCopy ? OfflineCopy->eof() : m_data.eof(); }
    bool Bof() const { return Offline && OfflineCopy ? OfflineCopy->bof() : m_data.bof(); }
    int RecordCount() const
    {
        if (Offline && OfflineCopy)
            return OfflineCopy->recordCount();
        return m_data.isActive() ? m_data.recordCount() : 0;
    }
    // The table dataset's own record number and fields.
    int RecNo() const { return m_data.recNo(); }
    void SetRecNo(int recNo) { m_data.setRecNo(recNo); }
    int FieldCount() const { return m_data.fieldCount(); }
    db::Field& FieldByName(const QString& name) { return m_data.fieldByName(name); }
    db::Field* FindField(const QString& name) { return m_data.findField(name); }

    // Switches the offline copy on (made anew: the schema table's fields, one text column
    // of 150 characters per extra name, xxEdited, _order and _delkey) or off (dropped).
    void SetOffline(const QString& linkField, bool on, const QStringList& extraNames = {});
    // Row order of the offline copy by _order; rows move by copying their values.
    bool AppendOffline();
    bool InsertOffline();
    bool MoveOfflineUp();
    bool MoveOfflineDown();

    void Append();
    void Edit();
    void Post();
    void Cancel() { m_data.cancel(); }
    void Delete();

    db::Dataset& Data() { return m_data; }

private:
    QStringList offlineRowTexts();
    bool copiedField(const QString& name) const;
    void writeOfflineRow(const QStringList& texts);
    bool swapOfflineRows(int a, int b, int endOn);

    db::Dataset m_data;
};

// Set by every post: the schema table's hooks write their trace lines while it is on
// (shown as "Database Recording" among the application settings).
extern std::atomic<int> PostTraceFlag;

// Stores `text` as the session's last error and raises it.
[[noreturn]] void RaiseSessionError(TZThread* session, const QString& text);

}  // namespace zentra
