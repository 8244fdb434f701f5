// The offline copy of a table dataset: an in-memory table that holds the rows while a
// form edits a detail list, with its own row order (_order) and a log of deleted keys.

#include "storage/tables/ztable.h"

#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "storage/schema/schema_model.h"
#include "storage/storage_ports.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_utils.h"

namespace zentra {

namespace {

const QString kOrder = QStringLiteral("_order");

void logError(const std::exception& error)
{
    LogError(error);
}

// The copy's column of a schema field: texts with their size, counters as integers,
// every other type as it is.
void addSchemaField(TZFlatTable& copy, const TSField& field)
{
    const auto type = db::FieldType(field.dtype);
    if (ftype::IsText(field.dtype))
        copy.addFieldDef(field.name, type, field.width);
    else if (field.dtype == ftype::AutoInc)
        copy.addFieldDef(field.name, db::FieldType::Integer);
    else
        copy.addFieldDef(field.name, type);
}

}  // namespace

// Any earlier copy is dropped first, so switching on again starts with no rows. The new copy is
// built in a local and stored in OfflineCopy only once it has opened; if building throws,
// OfflineCopy stays null and browsed() falls back to the table's own dataset.
void TZTable::SetOffline(const QString& linkField, bool on, const QStringList& extraNames)
{
    try {
        Offline = on;
        OfflineCopy.reset();
        if (on) {
            LinkField = linkField;
            KeyField = Tag && Tag->keyField ? Tag->keyField->name : QString();
            auto copy = std::make_unique<TZFlatTable>();
            if (Tag) {
                for (int i = 0; i < Tag->fldcount; ++i) {
                    // Each field has its own try, so a column that cannot be added is logged and
                    // the others still go in.
                    try {
                        if (TSField* field = Tag->FieldAt(i))
                            addSchemaField(*copy, *field);
                    } catch (const std::exception& error) {
                        logError(error);
                    }
                }
            }
            for (const QString& name : extraNames) {
                try {
                    copy->addFieldDef(name, db::FieldType::String, 150);
                } catch (const std::exception& error) {
                    logError(error);
                    ShowStorageUserMessage(QStringLiteral("A_USERS_MESSAGE"), {ExceptionMessage(error)});
                }
            }
            copy->addFieldDef(QStringLiteral("xxEdited"), db::FieldType::Integer);
            copy->addFieldDef(kOrder, db::FieldType::Integer);
            copy->addFieldDef(QStringLiteral("_delkey"), db::FieldType::Integer);
            // Without a key field there is nothing to index here; with a key field named ID the
            // index is called _uID.
            if (!KeyField.isEmpty())
                copy->addIndexDef(QStringLiteral("_u") + KeyField, KeyField);
            copy->addIndexDef(kOrder, kOrder);
            PrepareFlatTable(*copy);
            copy->open();
            OfflineCopy = std::move(copy);
            DeletedKeyCount = 0;
        }
        if (Tag)
            Tag->offline = on;
    } catch (const std::exception& error) {
        logError(error);
    }
}

// The values of a row as texts, except _order and, when the link field is the key field,
// the key field: what moves when rows change places.
QStringList TZTable::offlineRowTexts()
{
    QStringList texts;
    for (int i = 0; i < OfflineCopy->fieldCount(); ++i) {
        TZFlatField& field = OfflineCopy->field(i);
        // Null and empty text both become an empty string, which writeOfflineRow turns back into
        // null, so an empty text does not survive a move.
        if (copiedField(field.fieldName()))
            texts << (field.isNull() ? QString() : field.asString());
    }
    return texts;
}

// Reader and writer share this test, which keeps their text lists aligned. _order stays with its
// position because only the other values move. The key stays too when it is also the link field;
// the isEmpty check keeps two unset names from counting as a match.
bool TZTable::copiedField(const QString& name) const
{
    if (name == kOrder)
        return false;
    return !(LinkField == KeyField && !KeyField.isEmpty() && name == KeyField);
}

void TZTable::writeOfflineRow(const QStringList& texts)
{
    OfflineCopy->edit();
    int next = 0;
    for (int i = 0; i < OfflineCopy->fieldCount(); ++i) {
        TZFlatField& field = OfflineCopy->field(i);
        if (!copiedField(field.fieldName()))
            continue;
        // The texts are taken by position, so the list must hold one entry for each copied field,
        // in column order.
        const QString& text = texts.at(next++);
        if (text.isEmpty())
            field.clear();
        else
            field.setAsString(text);
    }
    OfflineCopy->post();
}

bool TZTable::AppendOffline()
{
    if (!OfflineCopy)
        return false;
    OfflineCopy->setIndexFieldNames(kOrder);
    OfflineCopy->last();
    // The new row sorts last: after rows with _order 1, 2 and 3 it gets 4, and in an empty copy it
    // gets 1. It is left unposted for the caller to fill and post.
    const qint64 last = OfflineCopy->isEmpty() ? 0 : OfflineCopy->fieldByName(kOrder).asInteger();
    OfflineCopy->append();
    OfflineCopy->fieldByName(kOrder).setAsInteger(last + 1);
    return true;
}

// Opens a gap by shifting values, not rows. With four rows and the cursor on 2, a fifth is
// appended, then 4 is copied to 5, 3 to 4 and 2 to 3, and row 2 is blanked. Going from the bottom
// up copies each row before it is overwritten. In an empty copy p is 1 and the loop does not run.
bool TZTable::InsertOffline()
{
    if (!OfflineCopy)
        return false;
    OfflineCopy->setIndexFieldNames(kOrder);
    const int p = std::max(OfflineCopy->recNo(), 1);
    AppendOffline();
    // The appended row must be posted before the loop, which counts it in recordCount and moves to
    // it by number.
    OfflineCopy->post();
    for (int r = OfflineCopy->recordCount() - 1; r >= p; --r) {
        OfflineCopy->setRecNo(r);
        const QStringList texts = offlineRowTexts();
        OfflineCopy->setRecNo(r + 1);
        writeOfflineRow(texts);
    }
    OfflineCopy->setRecNo(p);
    QStringList blank;
    for (int i = 0; i < OfflineCopy->fieldCount(); ++i)
        if (copiedField(OfflineCopy->field(i).fieldName()))
            blank << QString();
    writeOfflineRow(blank);
    OfflineCopy->setRecNo(p);
    return true;
}

bool TZTable::swapOfflineRows(int a, int b, int endOn)
{
    OfflineCopy->setRecNo(a);
    const QStringList first = offlineRowTexts();
    OfflineCopy->setRecNo(b);
    const QStringList second = offlineRowTexts();
    // Both rows are read before either is written, and the cursor still stands on b, so the first
    // row's texts go there without another move.
    writeOfflineRow(first);
    OfflineCopy->setRecNo(a);
    writeOfflineRow(second);
    OfflineCopy->setRecNo(endOn);
    return true;
}

bool TZTable::MoveOfflineUp()
{
    if (!OfflineCopy)
        return false;
    OfflineCopy->setIndexFieldNames(kOrder);
    const int p = OfflineCopy->recNo();
    if (p <= 1)
        return false;
    // From row 3 this swaps the values of rows 2 and 3 and leaves the cursor on position 3.
    return swapOfflineRows(p - 1, p, p);
}

bool TZTable::MoveOfflineDown()
{
    if (!OfflineCopy)
        return false;
    OfflineCopy->setIndexFieldNames(kOrder);
    const int p = OfflineCopy->recNo();
    if (p < 1 || p >= OfflineCopy->recordCount())
        return false;
    return swapOfflineRows(p, p + 1, p);
}

}  // namespace zentra
