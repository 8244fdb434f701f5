/*
 * Reads from a link row which table it points into, confirms that the linked row exists and sets
 * that row's TIMOL_FLAG.
 */
#include "erp/invoicing_marks.h"

#include "core/context/zthread.h"
#include "erp/goods_schema.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "storage/query/service_queries.h"

namespace zentra::erp {

namespace {

constexpr int kLinksEvent = 1;
constexpr int kLinksGoodsLine = 3;

}  // namespace

void MarkLinkedInvoiced(PostingRun& run, TSTable& link)
{
    // Integer division by the scale drops any decimals, so a FLAG1 of "3.00" still selects the
    // goods line.
    const qint64 kind = Amount::FromText(FieldText(link, QStringLiteral("FLAG1"))).units() / Amount::Scale;
    QString table;
    int missing = 0;
    if (kind == kLinksEvent) {
        table = run.names.event;
        missing = 1020;
    } else if (kind == kLinksGoodsLine) {
        table = GoodsNamesOf(run.schema).line;
        missing = 1021;
    } else {
        // Links of another kind are left alone, without a message.
        return;
    }
    const QString key = FieldText(link, QStringLiteral("EVENT0")).trimmed();
    // An empty key is refused before any query runs, with the same message as a key that finds no
    // row.
    if (IsNoKey(key)
        || QueryValue(&run.session, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (%1 = :K)").arg(table), {key})
               == u"0")
        RefusePosting(PostingMessage(missing, run.schema), run.session);
    ExecuteStatement(&run.session, QStringLiteral("UPDATE %1 SET TIMOL_FLAG = 1 WHERE (%1 = :K)").arg(table), {key});
}

}  // namespace zentra::erp
