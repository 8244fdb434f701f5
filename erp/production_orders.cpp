/*
 * Writes and deletes the event documents that stand for a plan's production orders. Both
 * operations first put the order's posting values on the session, then work through TableCopy
 * objects for the header and its goods lines, raising the table events around them by hand in a
 * fixed order. The header is posted before the lines because they store its key; on deletion the
 * lines go first. If anything throws inside the set, the posting context is closed before the
 * session's own values return.
 */
#include "erp/production_orders.h"

#include "core/context/process_context.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "erp/posting_context.h"
#include "erp/posting_tables.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"

#include <QDateTime>

namespace zentra::erp {

namespace {

// The plan's posting values on the session while one document is written or deleted (the
// posting context is made from them), the session's own values given back after.
class PlanPostingValues {
public:
    // Each old value is read before it is overwritten, so the destructor can put back exactly what
    // GetThrVal returned.
    PlanPostingValues(TZThread& session, const planning::ProductionOrder& order) : m_session(session)
    {
        const std::pair<const char*, QString> values[] = {{"__event_year", order.fiscalYear},
                                                          {"__event_company", order.company},
                                                          {"__event_agent", order.agentName},
                                                          {"__event_agent_id", order.agentId},
                                                          {"__event_process", order.process}};
        for (const auto& [name, value] : values) {
            const QString key = QLatin1String(name);
            m_saved.append({key, GetThrVal(&session, key)});
            SetThrVal(&session, key, value);
        }
    }
    // Runs on normal return and when an exception passes, so the plan's values do not leak into
    // the session's later work.
    ~PlanPostingValues()
    {
        for (const auto& [name, value] : m_saved)
            SetThrVal(&m_session, name, value);
    }
    // A copy would restore the old values a second time, possibly over newer ones.
    PlanPostingValues(const PlanPostingValues&) = delete;
    PlanPostingValues& operator=(const PlanPostingValues&) = delete;

private:
    TZThread& m_session;
    QList<std::pair<QString, QString>> m_saved;
};

// Raises a table-level event by hand, handing the handlers the copy's own table. Without an
// application the schema passed is null.
void raise(TZThread& session, int code, TableCopy& table)
{
    NotifyTableEvent(session.Application ? session.Application->Schema.get() : nullptr, code, &table.entry(), &session);
}

// A document stopped half way leaves no posting context open on the session for its next save.
template <class Work>
auto inOneSet(TZThread& session, Work work)
{
    // Only failure is handled here: the context is closed and the same exception goes on to the
    // caller. On success nothing is closed at this point, and the result of `work` is returned.
    try {
        return work();
    } catch (...) {
        ClosePostingContext(session);
        throw;
    }
}

QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

// The process clock is preferred to the system clock, so a document is dated by the time the
// process works with. Only the day is kept.
double today()
{
    ProcessContext* context = ProcessContext::Instance();
    return daynum::fromDate((context ? context->Clock() : QDateTime::currentDateTime()).date());
}

}  // namespace

QString WriteProductionOrder(TZThread& session, const planning::ProductionOrder& order)
{
    // An application that keeps no production orders (no events, no such type) plans steps alone.
    if (!SchemaHasColumn(session, QStringLiteral("OV_T_EVENT")))
        return {};
    const QString type = QueryValue(&session, QStringLiteral("SELECT OV_T_EVENT FROM OV_T_EVENT WHERE (CODE = :C)"),
                                    {QStringLiteral("OV_PRDORD")});
    if (IsNoKey(type))
        return {};
    // The bill of materials: its first row gives the form and its unit, every row an input.
    const QList<ServiceRow> inputs =
        !SchemaHasColumn(session, QStringLiteral("OV_PROD_FORM_GOOD"))
            ? QList<ServiceRow>()
            : QueryRows(
                &session,
                QStringLiteral(
                    "SELECT OV_PROD_FORM.PQUANT AS PQUANT, OV_PROD_FORM.OV_UNITMEAS AS OV_UNITMEAS, "
                    "OV_PROD_FORM_GOOD.OV_GOOD AS OV_GOOD, OV_PROD_FORM_GOOD.OV_UNITMEAS AS OV_UNITMEAS1, "
                    "OV_PROD_FORM_GOOD.SPC AS SPC, OV_PROD_FORM.OV_PROD_FORM AS OV_PROD_FORM FROM OV_PROD_FORM "
                    "INNER JOIN OV_PROD_FORM_GOOD ON OV_PROD_FORM.OV_PROD_FORM = OV_PROD_FORM_GOOD.OV_PROD_FORM "
                    "WHERE (OV_PROD_FORM.OV_GOOD = :G) ORDER BY OV_PROD_FORM_GOOD.OV_PROD_FORM_GOOD"),
                {order.product});
    // Empty when the product has no form with inputs. The document is then still written, with no
    // form or unit and with the product line alone.
    const ServiceRow first = inputs.value(0);
    // Translates the order's resource group into the record it stands for, accepted only when its
    // RTYPE is OV_POS. Otherwise DELIVERED_TO is set to empty text.
    const QString station =
        SchemaHasColumn(session, QStringLiteral("OV_RESOURCE_GROUP"), QStringLiteral("RECID"))
            ? QueryValue(&session,
                         QStringLiteral("SELECT RECID FROM OV_RESOURCE_GROUP WHERE (OV_RESOURCE_GROUP = :G) AND "
                                        "(RTYPE = 'OV_POS')"),
                         {order.station})
            : QString();

    // Declared outside the set so that it outlives it: the posting context is used, and on failure
    // closed, while the plan's values are still in place.
    const PlanPostingValues values(session, order);
    return inOneSet(session, [&] {
        TableCopy events(session, QStringLiteral("OV_EVENT"));
        // The order matters to handlers: StartUpdates opens the set, BeforeTableRows precedes the
        // rows of each table, LastInGroup follows the final line, and EndUpdates closes the set on
        // the header table.
        raise(session, table_event::StartUpdates, events);
        raise(session, table_event::BeforeTableRows, events);
        TSTable& event = events.entry();
        events.append();
        SetFieldText(event, QStringLiteral("EVENT_E"), order.tag);
        SetFieldValue(event, QStringLiteral("DATE"), today());
        SetFieldText(event, QStringLiteral("OV_T_EVENT"), type);
        SetFieldText(event, QStringLiteral("DELIVERED_TO"), station);
        SetFieldText(event, QStringLiteral("OV_PROD_FORM"), first.value(QStringLiteral("OV_PROD_FORM")));
        SetFieldText(event, QStringLiteral("QUANT"), numberText(order.quantity));
        SetFieldText(event, QStringLiteral("OV_UNITMEAS"), first.value(QStringLiteral("OV_UNITMEAS")));
        events.post();
        // The key is known only after the post, and the lines cannot be attached without it.
        const QString document = events.lastKey();
        if (IsNoKey(document))
            throw Exception(QStringLiteral("The production order was stored without a key"));

        TableCopy lines(session, QStringLiteral("OV_KE_GOOD"));
        raise(session, table_event::BeforeTableRows, lines);
        // Appends and posts one goods line of the document. The direction is carried by COEF, "1"
        // for the product and "-1" for an input, while the quantity is passed without a sign
        // change.
        const auto line = [&](const QString& goods, double quantity, const QString& unit, const char* coefficient,
                              const QString& warehouse) {
            TSTable& row = lines.entry();
            lines.append();
            SetFieldText(row, QStringLiteral("OV_EVENT"), document);
            SetFieldText(row, QStringLiteral("OV_GOOD"), goods);
            SetFieldText(row, QStringLiteral("QUANT2"), numberText(quantity));
            SetFieldText(row, QStringLiteral("OV_UNITMEAS"), unit);
            SetFieldText(row, QStringLiteral("COEF"), QLatin1String(coefficient));
            SetFieldText(row, QStringLiteral("WAREHOUSE"), warehouse);
            lines.post();
        };
        line(order.product, order.quantity, first.value(QStringLiteral("OV_UNITMEAS")), "1", order.productWarehouse);
        for (const ServiceRow& input : inputs) {
            // A form made for no quantity says nothing of its inputs per piece: none is taken.
            const double formQuantity = input.value(QStringLiteral("PQUANT")).toDouble();
            // Scales the form's input to the order: a form for 10 pieces that takes 25 of an input
            // needs 2.5 per piece, so an order of 40 takes 100. With a form quantity of 0 the line
            // is still written, with quantity 0.
            const double each = formQuantity == 0 ? 0 : input.value(QStringLiteral("SPC")).toDouble() / formQuantity;
            line(input.value(QStringLiteral("OV_GOOD")), each * order.quantity,
                 input.value(QStringLiteral("OV_UNITMEAS1")), "-1", order.componentWarehouse);
        }
        raise(session, table_event::LastInGroup, lines);
        raise(session, table_event::EndUpdates, events);
        return document;
    });
}

void DeleteProductionOrder(TZThread& session, const planning::ProductionOrder& context, const QString& document)
{
    const PlanPostingValues values(session, context);
    TableCopy events(session, QStringLiteral("OV_EVENT"));
    // Checked before any event is raised, so an unknown key leaves no opened set behind.
    if (!events.seekKey(document))
        return;
    inOneSet(session, [&] {
        raise(session, table_event::StartUpdates, events);
        raise(session, table_event::BeforeTableRows, events);
        TableCopy lines(session, QStringLiteral("OV_KE_GOOD"));
        // Lines are sought and removed one at a time through the copy so that the table's events
        // run for each; a line that can no longer be found is skipped.
        for (const ServiceRow& row :
             QueryRows(&session, QStringLiteral("SELECT OV_KE_GOOD FROM OV_KE_GOOD WHERE (OV_EVENT = :E)"), {document}))
            if (lines.seekKey(row.value(QStringLiteral("OV_KE_GOOD"))))
                lines.remove();
        // The header is sought again rather than relying on the earlier position, since events
        // have run in between.
        if (events.seekKey(document))
            events.remove();
        raise(session, table_event::EndUpdates, events);
    });
}

}  // namespace zentra::erp
