/*
 * Reads the document's currency row through the session's posting context, then returns the factor
 * of the first case that fits: same currency, euro rate, the document's own rate. The row is
 * checked first, so an unknown currency is refused even where the factor would be 10000.
 */
#include "erp/currency_factor.h"

#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_context.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"

namespace zentra::erp {

double EuroBaseRate(TZThread& session)
{
    // A parameter that reads as zero or less falls back too, so the euro factor never starts from
    // such a rate.
    const Amount rate = Amount::FromText(GetAppParam(session.Application, QStringLiteral("OV_ERP_EURO_BASE_RATE")));
    return rate.units() > 0 ? rate.toDouble() : 340.75;
}

qint64 DocCurrencyFactor(Schema schema, TSTable& document, int companyCurrency, TZThread& session)
{
    const PostingNames& n = NamesOf(schema);
    const QString currency = FieldText(document, n.currencyColumn);
    // Every goods line asks for it, twice per leg: kept for the saved set.
    // The statement's text is written once per schema.
    static const QString kRead[] = {
        QStringLiteral("SELECT %1, EUROISOT FROM %1 WHERE (%1 = :C)").arg(NamesOf(Schema::A).currency),
        QStringLiteral("SELECT %1, EUROISOT FROM %1 WHERE (%1 = :C)").arg(NamesOf(Schema::G).currency)};
    const Record row =
        KeptRow(PostingContextOf(session), session, n.currency, kRead[schema == Schema::A ? 0 : 1], {currency});
    if (row.isEmpty())
        RefusePosting(UnknownDocumentCurrencyMessage(), session);
    // Must come before the comparison: a company at 0 and a document in currency 1 then agree.
    if (companyCurrency == 0)
        companyCurrency = 1;
    if (currency.toInt() == companyCurrency)
        return Amount::Scale;
    const Amount euroRate = Amount::FromText(row.value(QStringLiteral("EUROISOT")));
    // With the default 340.75 and a EUROISOT of 2 the factor is 170.375, returned as 1703750. The
    // test above zero also keeps the division from meeting a zero rate.
    if (companyCurrency == 1 && euroRate.units() > 0)
        return Amount::FromDouble(EuroBaseRate(session) / euroRate.toDouble()).units();
    return FieldAmount(document, n.rate).units();
}

}  // namespace zentra::erp
