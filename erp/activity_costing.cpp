/*
 * Turns logged hours, fixed hours, cost drivers and extra consumptions into priced OV_COST rows
 * for a work item or a whole step. The two event handlers take their elements from the request and
 * call CostWorkItem or CostStep, which check keys and date, take the rights, open the transaction
 * and hand over to costWorkItem or costStep. Costing a step clears its rows and then costs its
 * work items one by one through the same costWorkItem. Every cost row goes through Costing::write,
 * including those an activity's script returns. Old rows are deleted before new ones are written,
 * so a repeated calculation replaces its earlier result.
 */
#include "erp/activity_costing.h"

#include "agents/agent.h"
#include "agents/agent_execute.h"
#include "agents/agent_messages.h"
#include "agents/agent_rights.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "script/engine.h"
#include "script/lexer.h"
#include "script/procedure.h"
#include "storage/query/service_queries.h"
#include "storage/sql/session_transaction.h"
#include "storage/sql/sql_literal.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>

namespace zentra::erp {

namespace {

// Accepts 1 to 18 digits after trimming, which always fits a signed 64-bit integer. Empty text, a
// sign or a decimal point is refused; `what` only words the error.
QString costingKey(const QString& text, const char* what)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{1,18}$"));
    const QString key = text.trimmed();
    if (!whole.match(key).hasMatch())
        throw Exception(QStringLiteral("\"%1\" is not a key of %2").arg(text, QLatin1String(what)));
    return key;
}

// Text that is not a number, an empty column included, counts as 0, so a missing quantity or price
// gives a cost of 0 instead of an error.
double costNumber(const QString& text)
{
    return text.trimmed().toDouble();
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3, where 17 digits
// would show the error.
QString costText(double value)
{
    return QString::number(value, 'g', 15);
}

// A log's start or end in a cost row's comment: the shop floor writes times of day into
// date-time columns, which read back on the day the day numbers start from; such a value
// shows as its time. Any other text stays as it is.
QString clockText(const QString& text)
{
    // Day numbers keep the day before the point and the time after it, so only 0 <= value < 1 is a
    // bare time: 0.5 shows as noon, while 45000.5 keeps its full text. Text without a space has no
    // date and time parts to separate and is returned unread.
    double value = 0;
    if (text.contains(u' ') && TryStrToDateTime(text, value, AppFormatSettings()) && value >= 0 && value < 1)
        return TimeToStr(value, AppFormatSettings());
    return text;
}

// A cost date as the request gives it: a day number or a date in the application's format.
QString costDateLiteral(const QString& text, TZThread& session)
{
    // The number reading is tried first, so 45000 is a day number and only text that is no number
    // is read as a date. Day 0 and negative days are refused before a literal is built.
    bool isNumber = false;
    double day = text.trimmed().toDouble(&isNumber);
    if (!isNumber)
        day = StrToDateApp(text, 0);
    if (day <= 0)
        throw Exception(QStringLiteral("\"%1\" is not a cost date").arg(text));
    return sql::SqlDateLiteral(session.SqlFlavour, day);
}

// The default value means that no rate was found: price 0 and empty keys.
struct CostRate {
    double price = 0;
    QString currency, rateRow, resource;
};

// Takes the first row of `sql`, which has to select RCOST0, OV_CURRENCY, OV_RESOURCE_COST and
// OV_RESOURCE under these names. No row is not an error: the caller still writes its cost row, at
// price 0, so the hours stay visible.
CostRate costRateOf(TZThread& session, const QString& sql, const QStringList& values)
{
    const QList<ServiceRow> found = QueryRows(&session, sql, values);
    if (found.isEmpty())
        return {};
    const ServiceRow& r = found.front();
    return {costNumber(r.value(QStringLiteral("RCOST0"))), r.value(QStringLiteral("OV_CURRENCY")),
            r.value(QStringLiteral("OV_RESOURCE_COST")), r.value(QStringLiteral("OV_RESOURCE"))};
}

// Filled by position from brace lists: rate row, resource, currency, comment, quantity, price.
// Four strings and two numbers stand side by side, so a changed order would still compile and put
// values into the wrong columns.
struct CostLine {
    QString rateRow, resource, currency, comment;
    double quantity = 0, price = 0;
};

// What the cost rows of one calculation have in common. It holds the session and the engine by
// reference and must not outlive them. An empty workItem marks rows that belong to the step
// itself.
struct Costing {
    Costing(TZThread& session, ScriptEngine& engine, QString step, QString workItem, const QString& dateLiteral)
        : session(session), engine(engine), step(std::move(step)), workItem(std::move(workItem)),
          insert(QStringLiteral("INSERT INTO OV_COST (OV_STEP, OV_STEP_SCHED, OV_RESOURCE_COST, OV_RESOURCE, CDATE, "
                                "CQUANT, CPRICE, CVALUE, OV_CURRENCY, RES_LEVEL_FLAG, COMM) VALUES (:S, :W, :RC, :R, "
                                "%1, :Q, :P, :V, :C, '1', :M)")
                     .arg(dateLiteral))
    {}

    TZThread& session;
    ScriptEngine& engine;
    QString step, workItem;
    QString insert;  // the cost row's statement, its date written in once per costing

    // The value is worked out here from the unrounded numbers, so callers pass only quantity and
    // price: 2.5 hours at 40 store a CVALUE of 100. The list follows the order of the placeholders
    // in `insert`.
    void write(const CostLine& line) const
    {
        ExecuteStatement(&session, insert,
                         {step, workItem, line.rateRow, line.resource, costText(line.quantity), costText(line.price),
                          costText(line.quantity * line.price), line.currency, line.comment});
    }

    // The activity's cost script with its arguments; its lines as it left them in
    // __count and the arrays __ccur, __cquant, __cprice, __res_cost, __res and __ccomm.
    void scriptLines(const QString& script, const QString& params, const QStringList& arguments) const
    {
        // An activity without a script, or a step without an activity, adds no lines.
        if (script.trimmed().isEmpty())
            return;
        TProcedure procedure(engine);
        procedure.SetName(QStringLiteral("COST_SCRIPT"));
        procedure.SetSource(script.split(QRegularExpression(QStringLiteral("\r?\n"))));
        // What the script raises (raise_exception) is its failure; the caller's error text stays.
        ScriptRunState& state = RunState();
        // RunState is shared with whatever script is already running, so failure is judged by a
        // rise of the error count, not by its value. The error text is emptied first, or an older
        // text of the caller would pass for this script's failure.
        const int errors = state.ErrorCount;
        const QString callerText = std::exchange(state.ErrorText, QString());
        procedure.Compile(&session);
        // __params always gets its elements 1 to 10. The step's "a#$%b" gives 1 = a and 2 = b, and
        // 3 to 10 are set to empty text; parts after the tenth are dropped.
        const QStringList items = params.split(QStringLiteral("#$%"));
        for (int i = 1; i <= 10; ++i)
            procedure.SetVar(QStringLiteral("__params"), items.value(i - 1), 1, i);
        // Arguments count from 0, unlike __params and the result arrays, which count from 1.
        Arguments args;
        for (int i = 0; i < arguments.size(); ++i)
            args[i] = arguments[i];
        procedure.SetParams(int(arguments.size()), args);
        procedure.ExecLine(&session);
        // The caller's text goes back before the check, so it is restored whether or not the
        // script failed. Text raised by the script is preferred for the message; otherwise the
        // last error recorded is shown.
        const QString raised = std::exchange(state.ErrorText, callerText);
        if (state.ErrorCount > errors || !raised.isEmpty())
            throw Exception(QStringLiteral("The cost script failed: ") + (raised.isEmpty() ? state.LastError : raised));
        // Reads one element of a script variable as text; the type that GetVar reports is not
        // used.
        const auto element = [&](const char* name, int i) {
            QString value;
            int type = 0;
            procedure.GetVar(QLatin1String(name), value, type, i);
            return value;
        };
        // A __count that is not a whole number reads as 0 and writes nothing. With 2, elements 1
        // and 2 of each array become two cost rows, and quantity times price is again worked out
        // by write().
        const int count = element("__count", 0).trimmed().toInt();
        for (int i = 1; i <= count; ++i)
            write({element("__res_cost", i), element("__res", i), element("__ccur", i), element("__ccomm", i),
                   costNumber(element("__cquant", i)), costNumber(element("__cprice", i))});
    }
};

struct StepRow {
    ServiceRow row;
    QString activity;  // the OV_ACTIVITY row of the step's title in its process's definition
};

// The step's row of `columns` (its process, title and parameters first) and its activity.
StepRow stepOf(const QString& step, const char* columns, TZThread& session)
{
    // `columns` goes into the statement as it is and must include OV_PROCESS and STEP_DESCR, which
    // the two lookups below read from the row.
    StepRow s;
    s.row = QueryRows(&session,
                      QStringLiteral("SELECT %1 FROM OV_STEP WHERE (OV_STEP = :S)").arg(QLatin1String(columns)), {step})
                .value(0);
    // value(0) of an empty result is an empty row, which is how an unknown step shows.
    if (s.row.isEmpty())
        throw Exception(QStringLiteral("There is no step %1").arg(step));
    const QString agent =
        QueryValue(&session, QStringLiteral("SELECT AGENT_NAME FROM OV_PROCESS WHERE (OV_PROCESS = :P)"),
                   {s.row.value(QStringLiteral("OV_PROCESS"))});
    // An activity is found by its title within the definition that the process names in
    // AGENT_NAME, since the title alone could match another definition. Without a match the key
    // stays empty, and the callers treat that as a step with no script and no fixed or driver
    // costs.
    s.activity =
        QueryValue(&session, QStringLiteral("SELECT OV_ACTIVITY FROM OV_ACTIVITY WHERE (ATITLE = :T) AND (APROC = :A)"),
                   {s.row.value(QStringLiteral("STEP_DESCR")), agent});
    return s;
}

// The empty key is answered here without a query; scriptLines then does nothing with the empty
// script.
QString costScript(const QString& activity, TZThread& session)
{
    if (activity.isEmpty())
        return {};
    return QueryValue(&session, QStringLiteral("SELECT COST_SCRIPT FROM OV_ACTIVITY WHERE (OV_ACTIVITY = :A)"),
                      {activity});
}

// Runs inside the caller's transaction. The steps depend on their order: old rows go, logs are
// costed, the script adds its lines, and only then is the total summed from OV_COST.
void costWorkItem(const QString& workItem, const QString& step, const QString& costDate, const QString& dateLiteral,
                  TZThread& session, ScriptEngine& engine)
{
    // A work item needs no more of its step than the activity and the script's parameters.
    const StepRow s = stepOf(step, "OV_PROCESS, STEP_DESCR, PARAMS", session);
    const Costing costing{session, engine, step, workItem, dateLiteral};
    // Only this work item's rows go; the step's own rows and those of its other work items stay.
    // Rows left here would be counted again in the total below.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_COST WHERE (OV_STEP_SCHED = :W)"), {workItem});
    const double quantity = costNumber(QueryValue(
        &session, QStringLiteral("SELECT QUANT1 FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :W)"), {workItem}));
    // Each log row overwrites this, so the last one read decides the currency stored with the
    // total. Group logs are read after resource logs, and script lines do not change it.
    QString currency;
    // A work item logs many rows of few resources: each resource's rate is read once, and its
    // rows are priced by one statement after their cost rows are written.
    QHash<QString, CostRate> resourceRates;
    for (const ServiceRow& log :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_RESOURCE, FTIME, TIME1, TIME2 FROM OV_RESOURCE_LOG WHERE (OV_STEP_SCHED = "
                                  ":W) ORDER BY OV_RESOURCE_LOG"),
                   {workItem})) {
        const QString resource = log.value(QStringLiteral("OV_RESOURCE"));
        auto known = resourceRates.find(resource);
        // A resource without a valid rate is remembered too, with its empty rate, so it is not
        // queried again for its next log row.
        if (known == resourceRates.end())
            known = resourceRates.insert(
                resource, costRateOf(session,
                                     QStringLiteral("SELECT RCOST0, OV_CURRENCY, OV_RESOURCE_COST, OV_RESOURCE FROM "
                                                    "OV_RESOURCE_COST WHERE (OV_RESOURCE = :R) AND (IS_VALID = '1')"),
                                     {resource}));
        const CostRate& rate = *known;
        // The comment shows the logged start and end, but the quantity is FTIME; it is not worked
        // out from the two times.
        costing.write(
            {rate.rateRow, resource, rate.currency,
             QStringLiteral("working (%1 - %2)")
                 .arg(clockText(log.value(QStringLiteral("TIME1"))), clockText(log.value(QStringLiteral("TIME2")))),
             costNumber(log.value(QStringLiteral("FTIME"))), rate.price});
        currency = rate.currency;
    }
    // COALESCE makes a missing FTIME cost 0, as costNumber does for the cost rows, so the log and
    // OV_COST agree.
    for (auto it = resourceRates.cbegin(); it != resourceRates.cend(); ++it)
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_RESOURCE_LOG SET RCOST = COALESCE(FTIME, 0) * :P, OV_CURRENCY = :C "
                                        "WHERE (OV_STEP_SCHED = :W) AND (OV_RESOURCE = :R)"),
                         {costText(it->price), it->currency, workItem, it.key()});

    // The rate is kept together with the kind of group, because both come from queries that need
    // to run only once per group.
    struct GroupRate {
        CostRate rate;
        bool people = false;
    };
    QHash<QString, GroupRate> groupRates;
    for (const ServiceRow& log :
         QueryRows(&session,
                   QStringLiteral("SELECT OV_RESOURCE_GROUP, FTIME, TIME1, TIME2 FROM OV_STEP_LOG WHERE "
                                  "(OV_STEP_SCHED = :W) ORDER BY OV_STEP_LOG"),
                   {workItem})) {
        const QString group = log.value(QStringLiteral("OV_RESOURCE_GROUP"));
        auto known = groupRates.find(group);
        if (known == groupRates.end()) {
            // The first valid rate of any member of the group.
            GroupRate g;
            g.rate = costRateOf(
                session,
                QStringLiteral(
                    "SELECT OV_RESOURCE_COST.RCOST0, OV_RESOURCE_COST.OV_CURRENCY, "
                    "OV_RESOURCE_COST.OV_RESOURCE_COST, OV_RESOURCE_COST.OV_RESOURCE FROM OV_RESOURCE_COST INNER "
                    "JOIN OV_RESOURCE_GROUP_ITM ON OV_RESOURCE_COST.OV_RESOURCE = OV_RESOURCE_GROUP_ITM.OV_RESOURCE "
                    "WHERE (OV_RESOURCE_GROUP_ITM.OV_RESOURCE_GROUP = :G) AND (OV_RESOURCE_COST.IS_VALID = '1')"),
                {group});
            // A group of users is described as "working" in the cost rows, any other group as
            // "operating".
            g.people = QueryValue(&session,
                                  QStringLiteral("SELECT RTYPE FROM OV_RESOURCE_GROUP WHERE (OV_RESOURCE_GROUP = :G)"),
                                  {group})
                       == u"OV_USER";
            known = groupRates.insert(group, g);
        }
        const CostRate& rate = known->rate;
        // The cost row names the resource whose rate was used, not the group; without a rate the
        // resource stays empty.
        costing.write(
            {rate.rateRow, rate.resource, rate.currency,
             QStringLiteral("%1 (%2 - %3)")
                 .arg(known->people ? QStringLiteral("working") : QStringLiteral("operating"),
                      clockText(log.value(QStringLiteral("TIME1"))), clockText(log.value(QStringLiteral("TIME2")))),
             costNumber(log.value(QStringLiteral("FTIME"))), rate.price});
        currency = rate.currency;
    }
    // Writes the price used above back to all log rows of the group in this work item, with one
    // statement per group.
    for (auto it = groupRates.cbegin(); it != groupRates.cend(); ++it)
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_STEP_LOG SET RGCOST = COALESCE(FTIME, 0) * :P, OV_CURRENCY = :C "
                                        "WHERE (OV_STEP_SCHED = :W) AND (OV_RESOURCE_GROUP = :G)"),
                         {costText(it->rate.price), it->rate.currency, workItem, it.key()});
    // The last argument tells the script what is being costed: "1" for a work item, "2" for a
    // step. The arguments before it differ as well, since a step's run has no work item key and
    // gets only step and date.
    costing.scriptLines(costScript(s.activity, session), s.row.value(QStringLiteral("PARAMS")),
                        {workItem, step, costDate, QStringLiteral("1")});
    // The work item's total is what was just costed for it.
    const double total = costNumber(
        QueryValue(&session, QStringLiteral("SELECT SUM(CVALUE) FROM OV_COST WHERE (OV_STEP_SCHED = :W)"), {workItem}));
    // The unit cost divides by the planned quantity: a total of 120 for 4 pieces stores 30. The
    // test for 0 avoids the division when the quantity is empty or 0.
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_STEP_SCHED SET SCOST = :T, SUCOST = :U, OV_CURRENCY = :C WHERE "
                                    "(OV_STEP_SCHED = :W)"),
                     {costText(total), costText(quantity == 0 ? 0 : total / quantity), currency, workItem});
}

// Finds the rate of the resource that stands for a row of another table: RTYPE holds that table's
// name and RECID its key, bound as :K. The condition on IS_VALID drops resources without a valid
// rate despite the LEFT JOIN, so costRateOf then returns its empty rate. The name becomes part of
// the statement's text and so has to be a literal in the code.
QString rateQuery(const char* ownerTable)
{
    return QStringLiteral(
               "SELECT OV_RESOURCE_COST.RCOST0, OV_RESOURCE_COST.OV_CURRENCY, OV_RESOURCE_COST.OV_RESOURCE_COST, "
               "OV_RESOURCE_COST.OV_RESOURCE FROM OV_RESOURCE LEFT JOIN OV_RESOURCE_COST ON "
               "OV_RESOURCE.OV_RESOURCE = OV_RESOURCE_COST.OV_RESOURCE WHERE (OV_RESOURCE.RTYPE = '%1') AND "
               "(OV_RESOURCE.RECID = :K) AND (OV_RESOURCE_COST.IS_VALID = '1')")
        .arg(QLatin1String(ownerTable));
}

// Works inside the caller's transaction, like costWorkItem, which it calls for each work item.
// Rows it writes itself carry no work item key, so no work item's total includes them.
void costStep(const QString& step, const QString& costDate, const QString& dateLiteral, TZThread& session,
              ScriptEngine& engine)
{
    const StepRow s = stepOf(step, "OV_PROCESS, STEP_DESCR, PARAMS, UNAME, QUANT1, RNAME", session);
    const Costing costing{session, engine, step, QString(), dateLiteral};
    // Rows of work items carry the step's key too, so this clears them along with the step's own,
    // including rows of work items that no longer exist.
    ExecuteStatement(&session, QStringLiteral("DELETE FROM OV_COST WHERE (OV_STEP = :S)"), {step});
    const QList<ServiceRow> items =
        QueryRows(&session, QStringLiteral("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED WHERE (OV_STEP = :S)"), {step});
    for (const ServiceRow& item : items)
        costWorkItem(item.value(QStringLiteral("OV_STEP_SCHED")), step, costDate, dateLiteral, session, engine);
    // Fixed hours and the cost driver apply only to a step without work items; once there are any,
    // their logs supply the hours.
    if (items.isEmpty() && !s.activity.isEmpty()) {
        const ServiceRow activity =
            QueryRows(&session,
                      QStringLiteral("SELECT FIXED_CLOSING_TIME, COST_DRIVER_FLAG, FIXED_CLOSING_TIME_DEP, "
                                     "FIXED_CLOSING_TIME_ASS FROM OV_ACTIVITY WHERE (OV_ACTIVITY = :A)"),
                      {s.activity})
                .value(0);
        const double fixedHours = costNumber(activity.value(QStringLiteral("FIXED_CLOSING_TIME")));
        if (fixedHours > 0) {
            // The position's rate, else the user's; an activity that names neither charges
            // its hours at no rate.
            CostRate rate;
            // The position flag wins when both are set. A position without a valid rate leaves the
            // price at 0; the user's rate is not tried then.
            if (activity.value(QStringLiteral("FIXED_CLOSING_TIME_DEP")) == u"1")
                rate = costRateOf(session, rateQuery("OV_POS"),
                                  {QueryValue(&session, QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :N)"),
                                              {s.row.value(QStringLiteral("RNAME"))})});
            else if (activity.value(QStringLiteral("FIXED_CLOSING_TIME_ASS")) == u"1")
                rate =
                    costRateOf(session, rateQuery("OV_USER"),
                               {QueryValue(&session, QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :N)"),
                                           {s.row.value(QStringLiteral("UNAME"))})});
            costing.write({rate.rateRow, rate.resource, rate.currency,
                           QStringLiteral("working (%1 Hrs)").arg(costText(fixedHours)), fixedHours, rate.price});
        }
        // Independent of the fixed hours: an activity with both gets two rows. Here the step's
        // QUANT1 is the quantity, so 3 at a rate of 20 cost 60.
        if (activity.value(QStringLiteral("COST_DRIVER_FLAG")) == u"1") {
            const CostRate rate = costRateOf(session, rateQuery("OV_ACTIVITY"), {s.activity});
            const double quantity = costNumber(s.row.value(QStringLiteral("QUANT1")));
            costing.write({rate.rateRow, rate.resource, rate.currency,
                           QStringLiteral("working (%1 Hrs)").arg(costText(quantity)), quantity, rate.price});
        }
    }
    // Extras are costed with or without work items. Each names its own rate row, so validity is
    // not checked here, and the LEFT JOINs keep an extra without a rate, at price 0.
    for (const ServiceRow& extra :
         QueryRows(&session,
                   QStringLiteral(
                       "SELECT OV_RESOURCE_COST.OV_RESOURCE_COST, OV_UNITMEAS.CODE, OV_RESOURCE_COST.OV_CURRENCY, "
                       "OV_STEP_COST.QUANT, OV_STEP_COST.OV_RESOURCE, OV_RESOURCE_COST.RCOST0 FROM (OV_STEP_COST "
                       "LEFT JOIN OV_RESOURCE ON OV_STEP_COST.OV_RESOURCE = OV_RESOURCE.OV_RESOURCE) LEFT JOIN "
                       "(OV_RESOURCE_COST LEFT JOIN OV_UNITMEAS ON OV_RESOURCE_COST.OV_UNITMEAS = "
                       "OV_UNITMEAS.OV_UNITMEAS) ON OV_STEP_COST.OV_RESOURCE_COST = OV_RESOURCE_COST.OV_RESOURCE_COST "
                       "WHERE (OV_STEP_COST.OV_STEP = :S)"),
                   {step})) {
        const double quantity = costNumber(extra.value(QStringLiteral("QUANT")));
        costing.write({extra.value(QStringLiteral("OV_RESOURCE_COST")), extra.value(QStringLiteral("OV_RESOURCE")),
                       extra.value(QStringLiteral("OV_CURRENCY")),
                       QStringLiteral("extra (%1) %2").arg(costText(quantity), extra.value(QStringLiteral("CODE"))),
                       quantity, costNumber(extra.value(QStringLiteral("RCOST0")))});
    }
    // Runs after the work items' own script runs, so the script is called once per work item with
    // "1" and then once for the step with "2".
    costing.scriptLines(costScript(s.activity, session), s.row.value(QStringLiteral("PARAMS")),
                        {step, costDate, QStringLiteral("2")});
}

// Element n of the request: its elements follow the caller, the action and the mode.
QString costingElement(const TActionCall& call, int n)
{
    // Element 0 is parameter 3. A missing element reads as empty text, which the key check
    // refuses.
    return call.parameters.value(3 + n);
}

// There is nothing to send back, so the reply is empty; a failure leaves as an exception.
CommandReply ServerABC_SchedCalculation(TActionCall& call)
{
    CostWorkItem(costingElement(call, 0), costingElement(call, 1), costingElement(call, 2), ActionSession(call),
                 call.agent.Store().engine());
    return nullptr;
}

CommandReply ServerABC_StepCalculation(TActionCall& call)
{
    CostStep(costingElement(call, 0), costingElement(call, 1), ActionSession(call), call.agent.Store().engine());
    return nullptr;
}

// Registering and unregistering use this same table, so an event added here is covered by both.
const ServerAgentHandlerRow kCostingEvents[] = {
    {"abc_schedcalculation", ServerABC_SchedCalculation},
    {"abc_stepcalculation", ServerABC_StepCalculation},
};

}  // namespace

// Keys and date are checked before the transaction opens, so bad input touches no table. The date
// goes on in two forms: the literal for SQL and the request's own text for the script.
void CostWorkItem(const QString& workItem, const QString& step, const QString& costDate, TZThread& session,
                  ScriptEngine& engine)
{
    const QString item = costingKey(workItem, "a work item"), stepKey = costingKey(step, "a step");
    const QString date = costDateLiteral(costDate, session);
    // Declared before the transaction, so the rights are still in force when it ends, since locals
    // are destroyed in reverse order.
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    costWorkItem(item, stepKey, costDate, date, session, engine);
    transaction.Commit();
}

// One transaction covers the step and all its work items: an error in the last work item also
// undoes the ones costed before it.
void CostStep(const QString& step, const QString& costDate, TZThread& session, ScriptEngine& engine)
{
    const QString stepKey = costingKey(step, "a step");
    const QString date = costDateLiteral(costDate, session);
    const RequestRunRights rights(session);
    TSessionTransaction transaction(&session);
    costStep(stepKey, costDate, date, session, engine);
    transaction.Commit();
}

void RegisterActivityCosting()
{
    RegisterServerAgentHandlers(kCostingEvents);
}

void UnregisterActivityCosting()
{
    UnregisterServerAgentHandlers(kCostingEvents);
}

}  // namespace zentra::erp
