/*
 * Stores a user's plan input and writes or removes a process's production plan in the database.
 * Creating and deleting both resolve the process through ProcessKey and clear the earlier plan
 * through RemovePlan; creating then passes each parsed row to WriteRow. The link between writing
 * and removing is what WriteRow leaves behind: the step description, the budget flag on the
 * scheduled item and the order document at the head of the step's parameters. RemovePlan finds its
 * rows by exactly these marks, so the two must change together. Each event commits as its last
 * database action, after every row has gone through.
 */
#include "planning/plan_events.h"

#include "agents/agent_rights.h"
#include "core/context/process_context.h"
#include "core/context/zthread.h"
#include "planning/plan_protocol.h"
#include "planning/production_order_port.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"

#include <QDateTime>

#include <cmath>

namespace zentra::planning {

namespace {

using sched::Key;
using sched::NumberText;
using sched::ScheduleSql;

// Floor rather than truncation keeps the result from 0 up to but not including 1 even below zero:
// 2.75 gives 0.75, and −1.25 gives 0.75 as well.
double Fraction(double moment)
{
    return moment - std::floor(moment);
}

// The planner right of the request's user (OV_USER.ACTPLANOWNER, a column only
// administrators write).
bool HasPlannerRight(ScheduleSql& db, const TSessionIdentity& identity)
{
    // Blanks around the stored value are ignored; anything but a plain 1, an empty result
    // included, means no planner right.
    return db.value(QStringLiteral("SELECT ACTPLANOWNER FROM OV_USER WHERE (UNAME = :U)"), {identity.userName})
               .trimmed()
           == u"1";
}

// The process the plan belongs to: a key of an existing process that the request's user
// may plan: its owner, a holder of its position, a user with the planner right or an
// administrator.
QString ProcessKey(ScheduleSql& db, const TActionCall& call)
{
    // Create and delete both carry the process in parameter 4, which is why they can share this
    // check. A text that yields no key and a key without a row in OV_PROCESS end in the same
    // message, with the text cut to 40 characters.
    const QString text = call.parameters.value(4);
    const QString process = Key(text, QStringLiteral("a process"));
    if (process.isEmpty()
        || db.value(QStringLiteral("SELECT OV_PROCESS FROM OV_PROCESS WHERE (OV_PROCESS = :P)"), {process}).isEmpty())
        throw Exception(QStringLiteral("There is no process %1 to plan").arg(text.left(40)));
    // The user's planner flag is asked first; ownership and position are looked at only when it is
    // not set.
    if (call.identity && !HasPlannerRight(db, *call.identity)
        && !MayActOnProcess(call.identity, process, ActionSession(call)))
        throw Exception(
            QStringLiteral("The plan of process %1 is for its owner, a holder of its position, a planner or an "
                           "administrator")
                .arg(process));
    return process;
}

// The ERP's production orders; null in an installation without them.
const ProductionOrderPort* OrderPort()
{
    // A port that lacks either function counts as no port at all, so WriteRow does not create
    // orders that RemovePlan would have no means to delete. Callers need to test only the returned
    // pointer.
    ProcessContext* context = ProcessContext::Instance();
    const ProductionOrderPort* port = context ? context->Find<ProductionOrderPort>() : nullptr;
    return port && port->WriteOrder && port->DeleteOrder ? port : nullptr;
}

// The posting values of the plan's header (items 6 to 12).
ProductionOrder OrderOf(const QString& process, const ParsedPlan& plan)
{
    // Fills only what is common to the whole plan. Station, product and quantity differ by row and
    // are set in WriteRow; RemovePlan uses the order without them, as context for the deletions.
    ProductionOrder order;
    order.process = process;
    order.agentName = plan.header.value(4);
    order.agentId = plan.header.value(5);
    order.fiscalYear = plan.header.value(6);
    order.company = plan.header.value(7);
    order.tag = plan.header.value(8);
    order.componentWarehouse = plan.header.value(9);
    order.productWarehouse = plan.header.value(10);
    return order;
}

// The earlier plan of the process: the production orders its steps name first (deleted,
// and so unposted: a plan made again leaves no stock behind), then its items, as they name
// its steps, then the steps.
void RemovePlan(ScheduleSql& db, TZThread& session, const QString& process, const ProductionOrder& context)
{
    // The documents are gathered before the steps are deleted, because the steps' PARAMS are the
    // only place here that names them. The port is called after the query loop has ended, not from
    // within it. Without a port the orders are left alone and just the plan's rows go.
    if (const ProductionOrderPort* port = OrderPort()) {
        QStringList documents;
        db.forEach(QStringLiteral("SELECT PARAMS FROM OV_STEP WHERE (OV_PROCESS = :P) AND (STEP_DESCR = :D) ORDER BY "
                                  "OV_STEP"),
                   {process, kProductionStep}, [&](TZQuery& q) {
                       // The document is the text before the first mark, as WriteRow composes it.
                       // A step written without an order has nothing there and is passed over.
                       const QString document = sched::Text(q, QStringLiteral("PARAMS")).section(kStepParamsMark, 0, 0);
                       if (!sched::Key(document, QStringLiteral("a production order")).isEmpty())
                           documents << document;
                   });
        for (const QString& document : documents)
            port->DeleteOrder(session, context, document);
    }
    // The budget flag is what WriteRow sets on its items; scheduled items of the same process
    // without it stay. Steps are likewise chosen by their two descriptions, so other steps of the
    // process survive.
    db.execute(QStringLiteral("DELETE FROM OV_STEP_SCHED WHERE (OV_PROCESS = :P) AND (BUDGET_FLAG = '1')"), {process});
    db.execute(QStringLiteral("DELETE FROM OV_STEP WHERE (OV_PROCESS = :P) AND ((STEP_DESCR = :A) OR (STEP_DESCR = "
                              ":B))"),
               {process, kProductionStep, kSetupStep});
}

// The product's title for the plan's rows: TITLE where the goods table has one, else its
// name.
QString ProductTitle(ScheduleSql& db, const QString& product)
{
    if (product.isEmpty())
        return {};
    QString title;
    // Selecting all columns keeps the statement valid where the goods table has no TITLE column;
    // naming it would make the query itself fail.
    db.forEach(QStringLiteral("SELECT * FROM OV_GOOD WHERE (OV_GOOD = :G)"), {product}, [&](TZQuery& q) {
        title = sched::Text(q, QStringLiteral("TITLE"));
        if (title.isEmpty())
            title = sched::Text(q, QStringLiteral("DESCR"));
    });
    return title;
}

// Turns one plan row into one OV_STEP row and one OV_STEP_SCHED row. The order comes first because
// the step's parameters hold its document, then the step, because the item needs the step's key.
// Any kind other than "prod" is written as a setup step and gets no order.
void WriteRow(ScheduleSql& db, TZThread& session, const QString& process, const ParsedPlan& plan,
              const PlanTextRow& row, double now)
{
    const bool production = row.kind == u"prod";
    const QString group = Key(row.station, QStringLiteral("a station"));
    const QString product = Key(row.product, QStringLiteral("a product"));
    if (group.isEmpty() || product.isEmpty())
        throw Exception(QStringLiteral("A row of the plan names no station or no product"));
    const QString title = row.comment.isEmpty() ? ProductTitle(db, product) : row.comment;
    const QString description = production ? kProductionStep : kSetupStep;
    // Header item 3 identifies the production step and item 2 the setup step; an empty one is
    // stored as 0 in the insert below.
    const QString stepId = Key(plan.header.value(production ? 3 : 2), QStringLiteral("a plan step"));
    const double span = row.end - row.start;
    // A production slot's order: its step opens the document (the step's parameters).
    QString params;
    if (const ProductionOrderPort* port = production ? OrderPort() : nullptr) {
        ProductionOrder order = OrderOf(process, plan);
        order.station = group;
        order.product = product;
        order.quantity = row.quantity;
        // An empty document leaves the parameters empty, so the step names no order and a later
        // removal has none to delete for it.
        if (const QString document = port->WriteOrder(session, order); !document.isEmpty())
            params = document + kStepParamsMark + QStringLiteral("OV_PROD_ORDER_E.FM") + kStepParamsMark;
    }
    // Dates and times are put into the statement as SQL text made by db, while the other values
    // are bound. The day comes from row.start and the time of day from the fraction of
    // row.startTime, so 12.25 there contributes 0.25.
    db.execute(
        QStringLiteral("INSERT INTO OV_STEP (OV_PROCESS, STEP_DESCR, ACTIVITY, STEP_CODE, STEP_ID, RNAME, "
                       "TOSTART_AT_DATE, TOSTART_AT_TIME, BRANCH_ID, COMM, WARNINGS, STEP_MODE, "
                       "OV_RESOURCE_GROUP, OV_GOOD, QUANT0, ISTEP, EVENT_FLAG, CLD_TOT, CLD_FIN, MONIT_FLAG, "
                       "ASSIGNED_AT_DATE, ASSIGNED_AT_TIME, FINISHED, FINISHED_AT_DATE, PARAMS) VALUES (:P, :D, :A, "
                       ":C, :I, :R, %1, %2, 0, :M, 0, 0, :G, :O, :Q, '0', '0', 0, 0, '1', %3, %4, 0, %5, :X)")
            .arg(db.date(row.start), db.time(Fraction(row.startTime)), db.date(now), db.time(Fraction(now)),
                 db.date(row.end)),
        {process, description, description, description.left(30), stepId.isEmpty() ? QStringLiteral("0") : stepId,
         plan.header.value(1), title, group, product, NumberText(row.quantity), params});
    // The key must be read before another step is inserted, since it ties the scheduled item to
    // the step just written.
    const QString step = db.lastKey(QStringLiteral("OV_STEP"));
    // STIME and SMHOURS take the plain span, SHHOURS the span times the persons: a span of 3 with
    // 2 persons stores 3, 3 and 6. The colour is rounded to a whole number.
    db.execute(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_PROCESS, OV_STEP, SDATE1, SDATE2, STIME1, STIME2, STITLE, "
                              "ACTIVITY, QUANT0, OV_RESOURCE_GROUP, COLOR_ID, SWORKERS, STIME, SHHOURS, SMHOURS, "
                              "BUDGET_FLAG, FINISHED) VALUES (:P, :S, %1, %2, %3, %4, :T, :A, :Q, :G, :C, :W, :ST, :H, "
                              ":M, '1', 0)")
                   .arg(db.date(row.start), db.date(row.end), db.time(Fraction(row.startTime)),
                        db.time(Fraction(row.endTime))),
               {process, step, row.title, row.kind, NumberText(row.quantity), group,
                QString::number(std::llround(row.colour)), NumberText(row.persons), NumberText(span),
                NumberText(span * row.persons), NumberText(span)});
}

// Registration and removal both pass this one table, so an event added here is covered by both.
const ServerAgentHandlerRow kPlanEvents[] = {
    {"store_prod_plan_input", StorePlanInputEvent},
    {"create_prod_plan_activities", CreatePlanEvent},
    {"delete_prod_plan_activities", DeletePlanEvent},
};

}  // namespace

CommandReply StorePlanInputEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    const QStringList items = call.parameters.value(4).split(kPlanSeparator);
    bool ok = false;
    // The text is a count followed by seven values per cell, so 2 cells need exactly 15 items. The
    // count is bounded before it is multiplied, and the exact size makes the indexing below stay
    // in range. A count of 0 is valid and just clears the user's rows.
    const int count = items.value(0).toInt(&ok);
    if (!ok || count < 0 || count > kMaxPlanProducts * kMaxPlanStations || items.size() != 1 + 7 * count)
        throw Exception(QStringLiteral("The plan input's durations are not a list of %1 cells at most")
                            .arg(kMaxPlanProducts * kMaxPlanStations));
    // Every cell is read before anything is written.
    QList<QStringList> rows;
    for (int k = 0; k < count; ++k) {
        QStringList row;
        for (int j = 0; j < 7; ++j) {
            const QString& item = items[1 + 7 * k + j];
            // The first three values are the whole numbers for product, station and setup; the
            // other four are durations and rates that may have decimals. Their order must match
            // the columns of the insert below.
            if (j < 3)
                row << QString::number(sched::Integer(item, QStringLiteral("a plan cell's number")));
            else {
                double value = 0;
                if (!TryStrToFloat(UnmarkNumberText(item), value, AppFormatSettings()))
                    throw Exception(
                        QStringLiteral("A duration of the plan input is no number: \"%1\"").arg(item.left(40)));
                row << NumberText(value);
            }
        }
        rows << row;
    }
    ScheduleSql db(session);
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    // The new input replaces the user's former one entirely; rows of other users are untouched.
    db.execute(QStringLiteral("DELETE FROM OV_SCHEDULING WHERE (UNAME = :U)"), {session.UserName});
    for (const QStringList& row : rows)
        db.execute(QStringLiteral("INSERT INTO OV_SCHEDULING (UNAME, PROD_ID, STATION_ID, SETUP_ID, D_SETUP, D_RATE, "
                                  "HD_SETUP, HD_RATE) VALUES (:U, :P, :S, :G, :DS, :DP, :HS, :HP)"),
                   QStringList{session.UserName} + row);
    transaction.Commit();
    return nullptr;
}

CommandReply CreatePlanEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    // Parsing comes before the transaction, so a text the parser refuses with an exception changes
    // nothing.
    const ParsedPlan plan = ParsePlanText(call.parameters.value(5));
    ScheduleSql db(session);
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    const QString process = ProcessKey(db, call);
    // Clearing first makes a repeated creation replace the plan instead of doubling it. The old
    // orders are deleted with the posting values of the new plan's header.
    RemovePlan(db, session, process, OrderOf(process, plan));
    // Taken once, so all steps of the plan carry the same assignment moment.
    const double now = daynum::fromDateTime(QDateTime::currentDateTime());
    for (const PlanTextRow& row : plan.rows)
        WriteRow(db, session, process, plan, row, now);
    transaction.Commit();
    return nullptr;
}

CommandReply DeletePlanEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    ScheduleSql db(session);
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    const QString process = ProcessKey(db, call);
    // There is no plan text to read a header from, so the tag, fiscal year and company come as
    // parameters of their own; the other posting values keep their defaults.
    ProductionOrder context;
    context.process = process;
    context.tag = call.parameters.value(5);
    context.fiscalYear = call.parameters.value(6);
    context.company = call.parameters.value(7);
    RemovePlan(db, session, process, context);
    transaction.Commit();
    return nullptr;
}

void RegisterPlanEvents()
{
    RegisterServerAgentHandlers(kPlanEvents);
}

void UnregisterPlanEvents()
{
    UnregisterServerAgentHandlers(kPlanEvents);
}

}  // namespace zentra::planning
