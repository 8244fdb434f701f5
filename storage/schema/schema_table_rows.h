#pragma once
// The row side of a schema table entry (TSTable): a live handle on the table's rows
// through the dataset it is bound to, a table dataset (TZTable) or, in client mode, a
// query whose rows come through the server (TZQuery). While the hooks are on, every
// insert, edit, delete and post raises the table events 2001 to 2005.

#include <QStringList>
#include <QVariant>

#include <memory>

namespace zentra {

namespace db {
class Field;
}

class TRdb;
class TSField;
class TSTable;
class TZQuery;
class TZTable;
class TZThread;

// A table entry made for a session with the dataset it works on (TRdb.NewTable): mode 2
// a client query, any other mode a table dataset. The entry's dictionary attributes
// are left empty for the creator to fill.
class TSessionTable {
public:
    TSessionTable();
    ~TSessionTable();
    TSessionTable(const TSessionTable&) = delete;
    TSessionTable& operator=(const TSessionTable&) = delete;

    TSTable& Entry() { return *m_entry; }
    TZTable* Table() const { return m_table.get(); }
    TZQuery* Query() const { return m_query.get(); }

private:
    friend std::unique_ptr<TSessionTable> NewTable(TRdb& schema, int mode, TZThread* session);
    std::unique_ptr<TZTable> m_table;
    std::unique_ptr<TZQuery> m_query;
    std::unique_ptr<TSTable> m_entry;
};

std::unique_ptr<TSessionTable> NewTable(TRdb& schema, int mode, TZThread* session);

// Binds an entry (a dictionary entry or a working copy) to a table dataset it does not own.
void BindTableData(TSTable& entry, TZTable& table);

// A field of whichever dataset a schema table works on: the table dataset, the client
// query or, while offline, the offline copy; empty when there is no such field, and then
// it reads as NULL and takes no value.
class TFieldRef {
public:
    TFieldRef() = default;
    TFieldRef(db::Field* field) : m_field(field) {}
    explicit operator bool() const { return m_field != nullptr; }
    // So callers write FieldByName(t, "NAME")->asString() as with a dataset field.
    TFieldRef* operator->() { return this; }

    QString fieldName() const;
    int typeCode() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    QVariant value() const;
    void setAsString(const QString& text);
    void setAsInteger(qint64 value);
    void setValue(const QVariant& value);

private:
    db::Field* m_field = nullptr;
};

namespace rows {

void First(TSTable& t);
void Last(TSTable& t);
void Next(TSTable& t);
void Prior(TSTable& t);
bool Eof(TSTable& t);
bool Bof(TSTable& t);
int RecordCount(TSTable& t);
int MoveBy(TSTable& t, int distance);  // 0 without a dataset
int FieldCount(TSTable& t);
int RecNo(TSTable& t);
void GotoRecNo(TSTable& t, int recNo);
TFieldRef FieldByName(TSTable& t, const QString& name);  // empty without a dataset or field
TFieldRef DataField(TSTable& t, const TSField& field);

void Activate(TSTable& t, bool open);
bool IsOpen(TSTable& t);  // also stored in the entry's `open`
void ChangeIndex(TSTable& t, const QString& indexName);
QString CurrentIndex(TSTable& t);

// By the key index and one value.
bool SeekKey(TSTable& t, const QString& keyValue);
// One to five values; an empty value seeks the integer 0. More than five give false. A
// seek that raises shows "ERROR_IN_RECORD_SEEKING", is logged and gives false.
bool SeekIndex(TSTable& t, const QString& indexName, const QStringList& values);

// Edit and Append retry a dataset that refuses for a short while, then raise.
void Edit(TSTable& t);
void Append(TSTable& t);
// A post that raises cancels the pending insert or edit and raises the same error.
void Post(TSTable& t);
void Delete(TSTable& t);
void DeleteRecord(TSTable& t);

// Installs (on) or removes the five event hooks when the dictionary's access mode is 0;
// the entry's hooks-on flag takes the value in any case.
void SetEventHooks(TSTable& t, bool on);

}  // namespace rows

}  // namespace zentra
