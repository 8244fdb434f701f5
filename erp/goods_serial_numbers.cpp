/*
 * Splits the serial text of a goods line into rows of a companion table and keeps those rows
 * matching the text. RememberLineSerialNumber has to run when the line enters insert or edit,
 * because RebuildChangedSerialNumbers compares the stored text with what it left in the posting
 * context. A rebuild deletes the old rows and writes new ones instead of matching them one by one.
 */
#include "erp/goods_serial_numbers.h"

#include "core/context/zthread.h"
#include "erp/goods_schema.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

namespace zentra::erp {

namespace {

const QString kSerialText = QStringLiteral("SERIAL_NUMBER");
const QString kSerialColumn = QStringLiteral("SEIR");

// Gives KE_EID_SEIR in schema G and OV_KE_GOOD_SEIR in schema A.
QString serialRowsTable(const PostingRun& run)
{
    return GoodsNamesOf(run.schema).line + QStringLiteral("_SEIR");
}

void deleteSerialRows(PostingRun& run, const QString& lineKey)
{
    const QString line = GoodsNamesOf(run.schema).line;
    // A line without a key, or a dictionary without the companion table, has nothing to delete, so
    // callers need no check of their own.
    if (lineKey.isEmpty() || !SchemaHasColumn(run.session, serialRowsTable(run), line))
        return;
    ExecuteStatement(&run.session, QStringLiteral("DELETE FROM %1 WHERE (%2 = :K)").arg(serialRowsTable(run), line),
                     {lineKey});
}

}  // namespace

QStringList SerialNumberItems(const QString& text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    for (const QString& item : text.split(u',')) {
        // "A1,A2,,A4" gives A1 and A2: the empty item ends the list and A4 is dropped. A
        // twenty-first number is dropped the same way.
        if (item.isEmpty() || items.size() == kMaxSerialNumbers)
            break;
        items << item;
    }
    return items;
}

void RememberLineSerialNumber(PostingRun& run, int code, TSTable& line)
{
    PostingContext& c = run.context;
    if (code == table_event::BeforeInsert) {
        // A new line starts from an empty text, so storing it with serial numbers counts as a
        // change and storing it without any writes nothing.
        c.rememberedSerialNumber.clear();
    } else if (code == table_event::BeforeEdit) {
        c.rememberedSerialNumber = FieldText(line, kSerialText);
    }
}

void RebuildChangedSerialNumbers(PostingRun& run, TSTable& line)
{
    const QString text = FieldText(line, kSerialText);
    if (text == run.context.rememberedSerialNumber)
        return;
    WriteSerialNumbers(run, line);
    // The line as stored is what the next edit of it starts from.
    run.context.rememberedSerialNumber = text;
}

void WriteSerialNumbers(PostingRun& run, TSTable& line)
{
    const QString lineColumn = GoodsNamesOf(run.schema).line;
    const QString lineKey = FieldText(line, lineColumn);
    // Deleting comes before the check for an empty list, so clearing the text also clears the
    // rows.
    deleteSerialRows(run, lineKey);
    const QStringList items = SerialNumberItems(FieldText(line, kSerialText));
    if (items.isEmpty() || !SchemaHasColumn(run.session, serialRowsTable(run), lineColumn))
        return;
    TableCopy rows(run.session, serialRowsTable(run));
    for (const QString& item : items) {
        rows.append();
        SetFieldText(rows.entry(), lineColumn, lineKey);
        SetFieldText(rows.entry(), kSerialColumn, item);
        rows.post();
    }
}

void DeleteLineSerialRows(PostingRun& run, TSTable& line)
{
    deleteSerialRows(run, FieldText(line, GoodsNamesOf(run.schema).line));
}

}  // namespace zentra::erp
