#pragma once
// The dataset every consumer of rows binds to, whatever stores them: a query or table on
// a database connection (SqlDataset), an in-memory table (TZFlatTable), the session query
// and table of the storage layer that hold one of those, or the pages a client-mode query
// fetches from its server. Forms, lists and reports read and write rows only through it.
//
// The rules every implementation keeps (the framework's dataset semantics):
//   - Bof after first(), Eof after last() or a next() past the last row; on an empty
//     dataset both; a move that stops at an end sets that end's flag (see RowCursor);
//   - navigation posts a pending edit that changed a value, else cancels it;
//   - edit() on an empty dataset starts an insert;
//   - fields are `Field`, the same type for every storage (the storage reads and writes
//     its cells through FieldStore); a field reads the current row, or the row being
//     edited or inserted, and takes values only while one is;
//   - the hooks of `events` run around the operation called by name on the dataset they
//     are set on, once; what an operation does on its own (the post of a pending edit
//     before a move, the insert that an edit of an empty dataset starts) runs without
//     them. A hook that raises stops the operation.

#include "platform/db/field.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace zentra::db {

class Dataset {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };

    struct Events {
        std::function<void(Dataset&)> beforeInsert, beforeEdit, beforeDelete, beforePost, afterPost;
    };

    Dataset() = default;
    virtual ~Dataset() = default;
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    Events& events() { return m_events; }

    virtual void open() = 0;
    virtual void close() = 0;
    virtual State state() const = 0;
    bool isActive() const { return state() != State::Inactive; }
    // How dates and numbers read and write as text through the fields.
    virtual const FormatSettings& formatSettings() const = 0;

    virtual void first() = 0;
    virtual void last() = 0;
    virtual void next() { moveBy(1); }
    virtual void prior() { moveBy(-1); }
    virtual int moveBy(int distance) = 0;  // returns the rows actually moved
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual bool isEmpty() const = 0;
    virtual int recordCount() const = 0;
    virtual int recNo() const = 0;  // 1-based; 0 without a current row
    virtual void setRecNo(int recNo) = 0;
    // Goes to the first row whose fields (names separated by ";") hold the values; not
    // found: false, and the current row stays. Raises for a field not there or a count of
    // values that differs from the fields'. This one walks the rows through navigation; a
    // storage with its rows at hand overrides it.
    virtual bool locate(const QString& fieldNames, const QVariantList& values, int options = 0);

    virtual int fieldCount() const = 0;
    virtual Field& field(int index) = 0;  // raises "List index out of bounds (n)"
    // Letter case ignored; the first field of the name. A storage with its fields at hand
    // may override it to find a name faster, with the same result.
    virtual Field* findField(const QString& name);
    Field& fieldByName(const QString& name);  // raises "Field 'X' not found"

    // The hooks run here; the work is the storage's (the do* below). A storage that adds
    // its own rules around an operation overrides it and calls this one.
    virtual void edit();
    virtual void insert();  // a new row before the current one, where the storage has an order of its own
    virtual void append();  // a new row after the last
    virtual void post();
    virtual void deleteRecord();
    virtual void cancel() = 0;
    virtual bool modified() const = 0;

protected:
    virtual void doEdit() = 0;
    virtual void doInsert() = 0;
    virtual void doAppend() = 0;
    virtual void doPost() = 0;
    virtual void doDelete() = 0;

    // The fields and wanted values of a locate, each value in its field's own form, so
    // that every storage finds the same rows; a value no row can hold (a text that is no
    // number for a number field) makes the locate impossible.
    struct LocateKey {
        std::vector<Field*> fields;
        std::vector<QVariant> wanted;
        bool noCase = false, partial = false, possible = true;
        bool matches(size_t k, const QVariant& have) const;
    };
    LocateKey locateKey(const QString& fieldNames, const QVariantList& values, int options);

private:
    Events m_events;
};

}  // namespace zentra::db
