/*
 * Fills in fields that depend on another record or on the kind of save. The marker rule looks only
 * at the record being stored, the payroll rule reads one name from the partner table, and the cost
 * rule writes a second record through its own table copy. A missing code, partner or marker column
 * ends the rule quietly and does not stop the save.
 */
#include "erp/schema_g_record_rules.h"

#include "core/context/zthread.h"
#include "erp/posting_tables.h"
#include "platform/db/dataset.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "storage/tables/ztable.h"

namespace zentra::erp {

void MarkRecordChange(TSTable& record, const QString& column)
{
    if (!HasField(record, column))
        return;
    // A new record is marked "1" whatever the field held. A record without TableData shows no
    // state and goes by the second rule.
    if (record.TableData && record.TableData->state() == db::Dataset::State::Insert)
        SetFieldText(record, column, QStringLiteral("1"));
    else if (IsNoKey(FieldText(record, column)))
        SetFieldText(record, column, QStringLiteral("2"));
}

void KencostAfterPost(PostingRun& run, TSTable& cost)
{
    const PostingNames& n = run.names;
    const QString code = FieldText(cost, QStringLiteral("CODE"));
    // A cost record without a code has no place in the chart.
    if (code.trimmed().isEmpty())
        return;
    // The account is looked up by CODE, not by the cost record's key, so a changed code leads to
    // another account.
    const QString key =
        QueryValue(&run.session, QStringLiteral("SELECT %1 FROM %1 WHERE (CODE = :C)").arg(n.account), {code});
    TableCopy chart(run.session, n.account);
    if (chart.seekKey(key)) {
        chart.edit();
    } else {
        chart.append();
        // A chart keyed by text has no counter to give the new account its key: its code is.
        const TSField* keyField = chart.entry().keyField;
        if (keyField && !ftype::IsNumericKey(keyField->dtype))
            SetFieldText(chart.entry(), keyField->name, code);
    }
    // These fields are copied at each save, so values typed into the chart by hand are
    // overwritten.
    for (const char* column : {"CODE", "TITLE", "KYRIO"})
        SetFieldText(chart.entry(), QLatin1String(column), FieldText(cost, QLatin1String(column)));
    SetFieldText(chart.entry(), n.accountMovable, QStringLiteral("2"));
    SetFieldText(chart.entry(), QStringLiteral("ANAL"), QStringLiteral("1"));
    chart.post();
}

void UpdateKefMarker(PostingRun&, TSTable& transfer)
{
    MarkRecordChange(transfer, QStringLiteral("UPDATE_KEF"));
}

void MisthBeforePost(PostingRun& run, TSTable& payroll)
{
    const PostingNames& n = run.names;
    const QString key = FieldText(payroll, n.partner);
    if (IsNoKey(key))
        return;
    const Record partner =
        FirstRow(run.session, QStringLiteral("SELECT %2 FROM %1 WHERE (%1 = :K)").arg(n.partner, n.partnerName), {key});
    // When the partner is not found, the name already in the record stays.
    if (!partner.isEmpty())
        SetFieldText(payroll, QStringLiteral("SYNAL_D"), partner.value(n.partnerName.toUpper()));
}

}  // namespace zentra::erp
