#pragma once
// The names scripts and the other layers use for the dataset operations (First, FieldByName,
// Post …), written once for every dataset of the storage layer that carries them.

#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace zentra {

class TDatasetNames : public db::Dataset {
public:
    void First() { first(); }
    void Last() { last(); }
    void Next() { next(); }
    void Prior() { prior(); }
    int MoveBy(int distance) { return moveBy(distance); }
    bool Eof() const { return eof(); }
    bool Bof() const { return bof(); }
    int RecordCount() const { return recordCount(); }
    int RecNo() const { return recNo(); }
    void SetRecNo(int recNo) { setRecNo(recNo); }
    int FieldCount() const { return fieldCount(); }
    db::Field& Field(int index) { return field(index); }
    db::Field& FieldByName(const QString& name) { return fieldByName(name); }
    db::Field* FindField(const QString& name) { return findField(name); }

    void Append() { append(); }
    void Edit() { edit(); }
    void Post() { post(); }
    void Cancel() { cancel(); }
    void Delete() { deleteRecord(); }
};

}  // namespace zentra
