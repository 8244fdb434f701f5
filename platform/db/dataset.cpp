/*
 * Supplies the part of a dataset that does not depend on the storage: field lookup by name, hooks
 * around the record operations, and a row search built on navigation. The public operations run
 * their hook and then the storage's do* method, while locate() calls doPost() directly, so a
 * pending edit is saved without hooks. locateKey() converts the wanted values once, and matches()
 * compares them with the rows visited.
 */
#include "platform/db/dataset.h"

#include "platform/db/db_error.h"
#include "platform/db/field_values.h"
#include "platform/db/unicode_fold.h"

#include <vector>

namespace zentra::db {

namespace {

// The test is needed because calling an empty std::function throws.
void run(const std::function<void(Dataset&)>& hook, Dataset& dataset)
{
    if (hook)
        hook(dataset);
}

}  // namespace

Field* Dataset::findField(const QString& name)
{
    const int count = fieldCount();
    for (int i = 0; i < count; ++i) {
        // Names that differ in length never compare equal: most are passed over at once.
        Field& f = field(i);
        if (f.fieldName().size() == name.size() && f.fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

void Dataset::edit()
{
    run(m_events.beforeEdit, *this);
    doEdit();
}

void Dataset::insert()
{
    run(m_events.beforeInsert, *this);
    doInsert();
}

void Dataset::append()
{
    run(m_events.beforeInsert, *this);
    doAppend();
}

void Dataset::post()
{
    run(m_events.beforePost, *this);
    doPost();
    // Reached only when doPost() returns; a post that throws skips this hook.
    run(m_events.afterPost, *this);
}

void Dataset::deleteRecord()
{
    run(m_events.beforeDelete, *this);
    doDelete();
}

Dataset::LocateKey Dataset::locateKey(const QString& fieldNames, const QVariantList& values, int options)
{
    LocateKey key;
    for (const QString& n : fieldNames.split(u';', Qt::SkipEmptyParts))
        key.fields.push_back(&fieldByName(n.trimmed()));
    if (key.fields.empty() || int(key.fields.size()) != values.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per field"));
    key.noCase = options & CaseInsensitive;
    key.partial = options & PartialKey;
    for (size_t k = 0; k < key.fields.size(); ++k) {
        const FieldType t = key.fields[k]->dataType();
        QVariant v;
        try {
            v = valueForField(values[int(k)], t, formatSettings());
        } catch (const EDatabaseError&) {
            // Leaves `wanted` shorter than `fields`, so a caller must check `possible` before it
            // calls matches().
            key.possible = false;
            return key;
        }
        if (isTextType(t) && key.noCase)
            v = fold::caseFolded(v.toString());
        key.wanted.push_back(v);
    }
    return key;
}

bool Dataset::LocateKey::matches(size_t k, const QVariant& have) const
{
    const QVariant& want = wanted[k];
    const FieldType type = fields[k]->dataType();
    // A null matches only another null. Without this test a null number would convert to 0 and
    // equal a stored 0.
    if (want.isNull() || have.isNull())
        return want.isNull() && have.isNull();
    if (isTextType(type)) {
        // locateKey() has already folded the wanted text, so only the row's side is folded here.
        // With `partial`, a wanted "Par" matches "Paris".
        const QString h = noCase ? fold::caseFolded(have.toString()) : have.toString();
        const QString w = want.toString();
        return partial ? h.startsWith(w) : h == w;
    }
    if (isDateType(type))
        return have.toDateTime() == want.toDateTime();
    if (type == FieldType::Blob)
        return have.toByteArray() == want.toByteArray();
    return have.toDouble() == want.toDouble();
}

bool Dataset::locate(const QString& fieldNames, const QVariantList& values, int options)
{
    if (state() == State::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Settles the pending edit before the start row is noted, so recNo() below gives the position
    // after the post or cancel.
    if (state() != State::Browse)
        modified() ? doPost() : cancel();
    const LocateKey key = locateKey(fieldNames, values, options);
    // Returns before any move, which keeps the current row in place.
    if (!key.possible)
        return false;
    const int start = recNo();
    for (first(); !eof(); next()) {
        bool match = true;
        // The Field pointers stay the same during the walk; value() reads whichever row is
        // current.
        for (size_t k = 0; k < key.fields.size() && match; ++k)
            match = key.matches(k, key.fields[k]->value());
        if (match)
            return true;
    }
    // Row numbers start at 1; 0 means there was no current row to go back to.
    if (start > 0)
        setRecNo(start);
    return false;
}

}  // namespace zentra::db
