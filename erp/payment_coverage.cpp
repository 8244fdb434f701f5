/*
 * Plans the payments of a saved order or invoice from its coverage scenario and rewrites them at
 * each save that gets that far. ApplyPaymentCoverage picks the stage from the marks in the posting
 * context, reads the scenario's steps for it, and finds or makes the check list item the payments
 * hang under. It then removes the payments planned earlier and stores one budget event per step,
 * with a link row back to the document. The pair of check list item and origin document ties the
 * saves together: it is written on each payment and is what the next save searches by. Removal
 * must therefore come after the item is known and before the first new payment.
 */
#include "erp/payment_coverage.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "core/context/zthread.h"
#include "erp/fixed_point.h"
#include "erp/posting_messages.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/db/dialect_column_names.h"
#include "storage/query/service_queries.h"
#include "storage/sql/sql_literal.h"

#include <QDate>
#include <QDateTime>

#include <functional>

namespace zentra::erp {

namespace {

// Key columns come back as text, so both a blank and "0" stand for no reference. Only the exact
// text "0" counts, after trimming: "0.0" would pass as a key.
bool isEmptyOrZero(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == u"0";
}

// With both marks set, invoicing wins because it is tested first. An empty result tells
// ApplyPaymentCoverage that there is nothing to plan. The texts returned are matched against
// OV_COVER_STAGE.CODE.
QString stageOf(const PostingContext& c)
{
    if (c.invoicingMark == 1)
        return QStringLiteral("OV_INVOICING");
    if (c.orderingMark == 1)
        return QStringLiteral("OV_ORDERING");
    return {};
}

// The steps of a scenario for a stage, with their payment means.
QList<ServiceRow> stepsOf(PostingRun& run, const QString& scenario, const QString& stage)
{
    // The inner joins drop a step whose stage or payment means has no row, so it plans nothing.
    // Ordering by the step key makes the payments come out in the same sequence at each save. The
    // aliases are the names the step loop reads its values by.
    return QueryRows(&run.session,
                     QStringLiteral("SELECT S.OV_COVER_SCEN_CP AS STEP, M.CODE AS METHOD, S.AMOUNT AS SHARE, "
                                    "S.PC_FLAG AS PC_FLAG, S.DAYCOUNT AS DAYCOUNT, "
                                    "S.DAYCOUNT_INV_FLAG AS DAYCOUNT_INV_FLAG, S.INVOICING_FLAG AS INVOICING_FLAG "
                                    "FROM (OV_COVER_SCEN_CP S INNER JOIN OV_COVER_STAGE G "
                                    "ON S.OV_COVER_STAGE = G.OV_COVER_STAGE) "
                                    "INNER JOIN OV_COVER_METH M ON S.OV_COVER_METH = M.OV_COVER_METH "
                                    "WHERE (G.CODE = :STAGE) AND (S.OV_COVER_SCEN = :SCEN) "
                                    "ORDER BY S.OV_COVER_SCEN_CP"),
                     {stage, scenario});
}

// The key of the row the statement finds, else of the row the insert makes (its values
// gathered only then).
QString foundOrMade(PostingRun& run, const QString& select, const QStringList& keys, const QString& insert,
                    const std::function<QStringList()>& values)
{
    // The callback runs only when nothing was found, which spares the agent lookup on the usual
    // path. The inserted key is asked for straight after the insert on the same session; another
    // insert between the two could change the answer.
    const QString found = QueryValue(&run.session, select, keys);
    if (!isEmptyOrZero(found))
        return found;
    ExecuteStatement(&run.session, insert, values());
    return LastInsertedKey(&run.session);
}

// A new check list's title and description: the process agent's own, when it runs here.
QStringList processAgentTexts(PostingRun& run)
{
    const PostingContext& c = run.context;
    // The lease is asked for only when the session has an application and the context names an
    // agent; otherwise it stays null.
    const AgentLease agent = run.session.Application && !c.agentName.isEmpty()
                                 ? LeaseRunningAgent(*run.session.Application, c.agentName, c.agentId)
                                 : nullptr;
    // Two empty texts, not an empty list: the caller splices this result between the agent id and
    // the date, and the insert needs exactly five values.
    if (!agent)
        return {QString(), QString()};
    return {agent->GetVar(QStringLiteral("AgentDescr"), 0), agent->GetVar(QStringLiteral("__comment"), 0)};
}

// The "INVOICING" item of the check list of the saving client's process agent.
QString checkListItem(PostingRun& run)
{
    const PostingContext& c = run.context;
    const QString today = sql::SqlDateLiteral(run.session.SqlFlavour, daynum::fromDate(QDate::currentDate()));
    // The search uses name and id only, so a list found keeps the title, description and date it
    // was made with. The insert's values must follow the column order: name, id, title,
    // description, date.
    const QString list = foundOrMade(
        run, QStringLiteral("SELECT OV_PROC_CLIST FROM OV_PROC_CLIST WHERE (AGNAME = :N) AND (AGID = :I)"),
        {c.agentName, c.agentId},
        QStringLiteral("INSERT INTO OV_PROC_CLIST (AGNAME, AGID, PRNAME, DESCR, DATE1) VALUES (:N, :I, :T, :C, :D)"),
        [&] {
            return QStringList{c.agentName, c.agentId} + processAgentTexts(run) + QStringList{today};
        });
    // Searched within the list just found or made, so each check list has its own "INVOICING"
    // item.
    return foundOrMade(
        run,
        QStringLiteral("SELECT OV_PROC_CLIST_LST FROM OV_PROC_CLIST_LST WHERE (DESCR = 'INVOICING') AND "
                       "(OV_PROC_CLIST = :L)"),
        {list},
        QStringLiteral("INSERT INTO OV_PROC_CLIST_LST (OV_PROC_CLIST, DESCR, CWEIGHT) VALUES (:L, 'INVOICING', 1)"),
        [&] { return QStringList{list}; });
}

// Deletes the document's earlier planned payments through the event table, so each one's
// own unposting runs; refuses once one of them has been paid.
void removePlannedPayments(PostingRun& run, TableCopy& events, const QString& item, const QString& origin)
{
    // Both conditions matter: the item alone would also bring in payments planned for other
    // documents under the same check list.
    const QList<ServiceRow> planned = QueryRows(
        &run.session, QStringLiteral("SELECT OV_EVENT FROM OV_EVENT WHERE (OV_PROC_CLIST_LST = :L) AND (EVENT_E = :E)"),
        {item, origin});
    for (const ServiceRow& row : planned) {
        const QString key = row.value(QStringLiteral("OV_EVENT"));
        if (!events.seekKey(key))
            continue;
        // Payments are planned with BUDGET_FLAG "1"; a "0" here means this one has since become a
        // real payment, and deleting it would lose that.
        if (FieldText(events.entry(), QStringLiteral("BUDGET_FLAG")) == u"0")
            RefusePosting(PaymentsAlreadyDoneMessage(), run.session);
        // The link rows name the payment in OV_EVENT, so they are deleted by its key before the
        // payment itself goes.
        ExecuteStatement(&run.session, QStringLiteral("DELETE FROM OV_KE_EVENT WHERE (OV_EVENT = :K)"), {key});
        events.remove();
    }
}

// The date may arrive as a date-time, a date or a day number, and goes back in the same form: day
// number 45000 plus 30 gives 45030. A value that is none of these, such as an empty one, is
// returned unchanged.
QVariant plusDays(const QVariant& date, int days)
{
    if (date.typeId() == QMetaType::QDateTime)
        return date.toDateTime().addDays(days);
    if (date.typeId() == QMetaType::QDate)
        return date.toDate().addDays(days);
    bool ok = false;
    const double day = date.toDouble(&ok);
    return ok ? QVariant(day + days) : date;
}

}  // namespace

QString PaymentsAlreadyDoneMessage()
{
    return QStringLiteral("Order Payments have been already done!");
}

void ApplyPaymentCoverage(PostingRun& run, TSTable& header)
{
    if (run.schema != Schema::A)
        return;
    const QString stage = stageOf(run.context);
    if (stage.isEmpty())
        return;
    // A header that points to another event through EVENT_E is planned on behalf of that event. If
    // invoice 12 names order 10, the origin is 10, so saving the invoice replaces the payments
    // planned when the order was saved. A header without such a reference is its own origin.
    const QString headerKey = FieldText(header, QStringLiteral("OV_EVENT"));
    QString origin = FieldText(header, QStringLiteral("EVENT_E"));
    if (isEmptyOrZero(origin))
        origin = headerKey;
    // Scenario, reasons and currency come from the origin's stored row, while date, sides and
    // amounts are taken from the header being saved. A missing origin row yields no scenario, and
    // the method ends there.
    const Record document = FirstRow(
        run.session,
        QStringLiteral("SELECT OV_COVER_SCEN, REASON1, REASON2, OV_CURRENCY FROM OV_EVENT WHERE (OV_EVENT = :E)"),
        {origin});
    const QString scenario = document.value(QStringLiteral("OV_COVER_SCEN"));
    if (isEmptyOrZero(scenario))
        return;
    const QList<ServiceRow> steps = stepsOf(run, scenario, stage);
    if (steps.isEmpty())
        return;
    const QString paymentType =
        QueryValue(&run.session, QStringLiteral("SELECT OV_T_EVENT FROM OV_T_EVENT WHERE (CODE = 'OV_PAYMENT')"));
    const QString paymentMethod =
        QueryValue(&run.session, QStringLiteral("SELECT OV_T_PAYMENT FROM OV_T_PAYMENT WHERE (CODE = 'OV_CASHCOVER')"));
    const QString item = checkListItem(run);

    TableCopy events(run.session, QStringLiteral("OV_EVENT"));
    removePlannedPayments(run, events, item, origin);
    TableCopy links(run.session, QStringLiteral("OV_KE_EVENT"));
    const QString currency = document.value(QStringLiteral("OV_CURRENCY"));
    // The date column is renamed on Oracle.
    const QString dateColumn = db::DialectColumnName(QStringLiteral("DATE"), run.session.SqlFlavour);
    const QVariant date = FieldValue(header, dateColumn);
    for (const ServiceRow& step : steps) {
        // This reference follows the table copy's current entry, so the same name serves the new
        // row once append has run.
        TSTable& payment = events.entry();
        events.append();
        // Origin and item together are what removePlannedPayments looks for at the next save; a
        // payment lacking either would be left behind and duplicated.
        SetFieldText(payment, QStringLiteral("EVENT_E"), origin);
        SetFieldText(payment, QStringLiteral("OV_PROC_CLIST_LST"), item);
        SetFieldText(payment, QStringLiteral("BUDGET_FLAG"), QStringLiteral("1"));
        // Without its day count a payment falls due on the document's date: an undated
        // event fits no fiscal period, so the document could never be saved.
        const int days = step.value(QStringLiteral("DAYCOUNT_INV_FLAG")) == u"1"
                             ? int(Amount::FromText(step.value(QStringLiteral("DAYCOUNT"))).units() / Amount::Scale)
                             : 0;
        // The day count is cut to whole days, so 30.5 moves the date by 30.
        SetFieldValue(payment, dateColumn, plusDays(date, days));
        // The payment runs the other way.
        SetFieldText(payment, QStringLiteral("BUSINESS_FROM"), FieldText(header, QStringLiteral("BUSINESS_TO")));
        SetFieldText(payment, QStringLiteral("BUSINESS_TO"), FieldText(header, QStringLiteral("BUSINESS_FROM")));
        SetFieldText(payment, QStringLiteral("OV_CURRENCY"), currency);
        // The reasons change places along with the sides, so each stays with the partner it
        // belonged to.
        SetFieldText(payment, QStringLiteral("REASON1"), document.value(QStringLiteral("REASON2")));
        SetFieldText(payment, QStringLiteral("REASON2"), document.value(QStringLiteral("REASON1")));
        SetFieldText(payment, QStringLiteral("OV_T_EVENT"), paymentType);
        SetFieldText(payment, QStringLiteral("OV_T_PAYMENT"), paymentMethod);
        const QString method = step.value(QStringLiteral("METHOD"));
        // For these three means the payment is also flagged in AS_SECUR_FLAG and issued on the
        // document's own date, not on the shifted due date.
        if (method == u"OV_LC" || method == u"OV_LG" || method == u"OV_GREEKCHECK") {
            SetFieldText(payment, QStringLiteral("AS_SECUR_FLAG"), QStringLiteral("1"));
            SetFieldValue(payment, QStringLiteral("ISSUE_DATE"), date);
        }
        // Amounts are set only when both flags are "1"; otherwise the new row keeps whatever
        // amounts it started with.
        if (step.value(QStringLiteral("PC_FLAG")) == u"1" && step.value(QStringLiteral("INVOICING_FLAG")) == u"1") {
            const Amount share = Amount::FromText(step.value(QStringLiteral("SHARE")));
            const auto part = [&](const char* column) {
                const Amount whole = FieldAmount(header, QLatin1String(column));
                // Both factors carry Scale, so dividing by 100 * Scale removes one Scale and the
                // percent: 250 at a share of 30 gives 75. The 128-bit product keeps large amounts
                // from overflowing, and a tie rounds to the even unit.
                return Amount::FromUnits(DivideHalfEven(__int128(whole.units()) * share.units(), 100 * Amount::Scale));
            };
            SetFieldAmount(payment, QStringLiteral("AMOUNT"), part("AMOUNT"), 4);
            SetFieldAmount(payment, QStringLiteral("TOTAL_AMOUNT"), part("TOTAL_AMOUNT"), 4);
        }
        // Read before the post, while the entry surely still holds this payment's values, for use
        // in the link row below.
        const QVariant amount = FieldValue(payment, QStringLiteral("AMOUNT"));
        events.post();
        // The link needs the payment's key, which is known only after its post.
        const QString paymentKey = events.lastKey();
        links.append();
        SetFieldText(links.entry(), QStringLiteral("OV_EVENT"), paymentKey);
        SetFieldValue(links.entry(), QStringLiteral("AMOUNT"), amount);
        // The link points to the header being saved, not to the origin, so the two differ when an
        // invoice was made from an order.
        SetFieldText(links.entry(), QStringLiteral("EVENT0"), headerKey);
        SetFieldText(links.entry(), QStringLiteral("OV_CURRENCY"), currency);
        links.post();
    }
}

}  // namespace zentra::erp
