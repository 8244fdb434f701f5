#pragma once
// The posting context of a session: what storing an event header leaves for the posting of
// its lines (the sides, their company entries, currencies and number patterns, the
// partners and reasons, the entry's running totals), with the saving client's fiscal use,
// company and process. One per saved record set: opened at the start of the set (3012),
// closed after its end (3013); it belongs to the session, so two sessions posting at once
// never share it.
//
// A header written outside a saved record set (a script's own write on the hosting
// instance) gets a context made on demand from the session's values that a save sets
// (__event_year, __event_company, __event_agent, __event_agent_id, __event_process; a
// script sets them with SetThrVal); it has no end, so no balance check runs for it.

#include "erp/fixed_point.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zentra {
class TZQuery;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

class TableCopy;

// What the goods lines of an event post to one account in one company's books, written as
// one ledger row when the last goods line is stored.
struct GoodsAccountTotal {
    QString entry, account;  // the key: a company entry and an account
    QString eventKey, company, reason, document;
    QVariant date;
    int currency = 0;
    int decimals = 2;
    Amount debit, credit;
};

// A statement and the values it was read with: the key of a row kept (KeptRow).
struct KeptRead {
    QString sql;
    QStringList values;
    bool operator==(const KeptRead& other) const { return sql == other.sql && values == other.values; }
};
inline size_t qHash(const KeptRead& read, size_t seed = 0)
{
    return qHashMulti(seed, read.sql, read.values);
}

// Rows of one table read during the set (KeptRow), as the table stood at a write stamp of
// the session's connection.
struct KeptRows {
    quint64 stamp = 0;
    QHash<KeptRead, QHash<QString, QString>> rows;
};

struct PostingContext {
    // Totals of the event's account rows.
    Amount debitSum, creditSum;
    // From the save request.
    QString fiscalUse, company, agentName, agentId, processKey;

    bool accountSwitch = false;      // the event posts to the account ledger
    QString fromRecord, toRecord;    // the event's entry in each side's company books
    QString fromCompany, toCompany;  // own company of each side; empty when none
    int fromJournal = 0, toJournal = 0;
    quint32 kind1 = 0, kind2 = 0;  // the event type's kinds
    int fromCurrency = 0, toCurrency = 0;
    QString eventPattern, fromPattern, toPattern;  // number patterns ("%12.2f")
    QString fromPartner, toPartner, fromPartnerName, toPartnerName;
    QString fromWarehouse, toWarehouse;
    QString reason1, reason2;
    // The header's state at its last before-write: 3 new, 2 edited, 1 deleted.
    quint8 headerState = 0;
    QString newEventKey;  // the key of a new event once its header is stored
    quint8 invoicingMark = 0, orderingMark = 0, securitiesMark = 0;
    // The securities ledger row being deleted: its security's recount leaves it out.
    QString securityRowBeingDeleted;
    // A goods line's serial text as it stood when the line was put into edit (empty for
    // a new line): its rows are rebuilt after the post only when the text changed.
    QString rememberedSerialNumber;
    // Set by a securities line's before-post that made or updated its security, for the
    // same line's after-post.
    bool securityLineMadeSecurity = false;
    // The goods lines' account totals not yet written; as many as the lines need.
    std::vector<GoodsAccountTotal> goodsAccounts;

    bool inSavedSet = false;
    // Table copies the lines of the set share (posting_tables.h, SharedCopy); closed with
    // the context.
    std::map<QString, std::shared_ptr<TableCopy>> sharedCopies;
    // Records read by key during the set, by upper-case table name.
    QHash<QString, KeptRows> keptRows;
    // The queries of those reads, by statement: a table written during the set is read
    // again by the same statement, which then keeps its fields and prepared statement.
    std::map<QString, std::shared_ptr<TZQuery>> keptQueries;
    // Whether the schema keeps goods by their own codes, asked once per set (every goods
    // line asks).
    std::optional<bool> goodsKeptByCodes;
    // Whether the schema's units have assortments, asked once per set as well.
    std::optional<bool> unitsHaveAssortments;
};

// A fresh context for a saved record set, filled from the save's values on the session.
PostingContext& OpenPostingContext(TZThread& session);
// The session's context; one made on demand outside a saved record set.
PostingContext& PostingContextOf(TZThread& session);
void ClosePostingContext(TZThread& session);

}  // namespace zentra::erp
