/*
 * Applies one shop floor event to the database and builds its reply. The request's positional
 * texts are decoded first, then come the event row and the log intervals, then the tables the
 * event changes, and last a performance sheet for a finished item; a shift event that starts the
 * day writes its logs after the change instead. The log methods share the key of the event row, so
 * that row has to exist before an interval is closed or opened. Failures go two ways: a refused
 * move replies "error" and still commits, while an exception leaves before the commit.
 */
#include "scheduling/activity_scheduler_events.h"

#include "agents/acting_user.h"
#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/exception.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/activity_scheduler_events_rights.h"
#include "scheduling/activity_states.h"
#include "scheduling/schedule_span.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_protocol.h"
#include "scheduling/staffing_paste.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"

#include <cmath>
#include <vector>

namespace zentra::sched {

namespace {

// A zero denominator gives 0 instead of infinity or NaN, so a step with no planned quantity shows
// 0 percent and a standard with no rate adds no hours.
double ratio(double numerator, double denominator)
{
    return denominator == 0 ? 0 : numerator / denominator;
}

// One open log interval as read before it is closed.
struct Interval {
    // Apart from the key, these are carried from the closed row into the one opened in its place,
    // so a caller changes just what the event changes.
    QString key, state, group, special, resource, item, overtime, job;
    bool inSpecialGroup = false;  // a staffing row's SPEC_FLAG
    // The date counts whole days and the time is a fraction of a day: 0.75 is 18:00.
    double date = 0, time = 0;
};

// Holds the decoded request and the reply of a single event. The fields are filled at the start of
// run() and the other methods read them from there, so an object serves one call of run(). The
// argument list is kept by reference and has to outlive the object.
class EventRun {
public:
    EventRun(TZThread& session, const QStringList& p) : m_db(session), m_p(p) {}

    CommandReply run()
    {
        m_category = m_p.value(kArgCategory);
        m_event = m_p.value(kArgEvent);
        // The floor drops any time of day from the date: 45000.5 becomes 45000. The time comes
        // from its own argument, and a fraction left here would be counted twice in the hours of
        // an interval.
        m_date = std::floor(MarkedTextToFloat(m_p.value(kArgEventDate)));
        m_time = MarkedTextToFloat(m_p.value(kArgEventTime));
        m_day = Key(m_p.value(kArgShiftDay), QStringLiteral("a shift day"));
        m_dayState = m_p.value(kArgDayState);
        m_a = m_p.value(kArgListA).split(u';');
        m_b = m_p.value(kArgListB).split(u';');
        m_number = MarkedTextToFloat(m_p.value(kArgNumber));
        // Checked before anything is written. The chain of cases below relies on it, since its
        // last branch takes whatever is left to be a resource move.
        if (m_category != kShiftEvent && m_category != kStepEvent && m_category != kMoveStep
            && m_category != kMoveResource)
            throw Exception(QStringLiteral("\"%1\" is not a category of the shop floor's events").arg(m_category));
        // The same argument holds the break list for a step move and the step's key for a step
        // event, so it is parsed as breaks for the move alone.
        if (m_category == kMoveStep)
            m_breaks = ParseBreakList(m_p.value(kArgStepOrBreaks));
        // Decided before the logs are written, because logResources() skips a refused move and
        // resourceMove() later answers from the same flag. Asking again after the placement had
        // changed could give another result.
        if (m_category == kMoveResource)
            m_refused = resourceMoveRefused();

        // The event that starts the day is recorded although the day is not started yet, because
        // the intervals opened after it need its key. Other events of a day that is not started
        // leave no row, and m_eventKey stays empty.
        if (m_event == u"start_shift_work" || IsDayStarted(m_dayState))
            writeEventRow();
        // On a started day the logs come before the change. Finishing a step sums FTIME, which is
        // filled in when an interval is closed, so the running interval would be missing from the
        // hours if stepEvent() went first.
        const bool loggedBefore = IsDayStarted(m_dayState);
        if (loggedBefore)
            writeLogs();
        QString newDayState = m_dayState;
        if (m_category == kShiftEvent)
            newDayState = shiftEvent();
        else if (m_category == kStepEvent)
            stepEvent();
        else if (m_category == kMoveStep)
            stepMove();
        else
            resourceMove();
        // The day has just started: its first intervals are opened now. Both calls of writeLogs()
        // depend on loggedBefore, so one event cannot log twice.
        if (!loggedBefore && IsDayStarted(newDayState))
            writeLogs();
        // Comes last because the sheet reads the closed intervals and the QUANT1 that stepEvent()
        // has just stored. If it throws, the commit is not reached and the finish does not stand
        // without its sheet.
        if (m_event == u"finish_step" && m_p.value(kArgTimeBased) != u"0")
            writePerformance(a(1), m_db.value(QStringLiteral("SELECT OV_POS FROM OV_POS_SHIFT_DAY WHERE "
                                                             "(OV_POS_SHIFT_DAY = :D)"),
                                              {m_day}));
        return m_reply;
    }

private:
    // Item i (from 1) of list A or B; keys are checked as keys.
    QString a(int i) const { return m_a.value(i - 1); }
    // An index past the end gives an empty text, so a short list reads as one whose last items
    // were left blank.
    QString b(int i) const { return m_b.value(i - 1); }
    QString aKey(int i) const { return Key(a(i), QStringLiteral("list A item %1").arg(i)); }
    QString bKey(int i) const { return Key(b(i), QStringLiteral("list B item %1").arg(i)); }

    // The reply is a sequence of texts read by position, so the order of these calls is part of
    // the protocol.
    void add(const QString& text) { AddCommandString(*m_reply, text); }

    void writeEventRow()
    {
        m_db.execute(QStringLiteral("INSERT INTO OV_AE_EVENT (OV_POS_SHIFT_DAY, EVENT_TYPE, DATE0, TIME0, ECATEGORY, "
                                    "COMM1, COMM2, OBJ_ID) VALUES (:D, :T, %1, %2, :C, :C1, :C2, :O)")
                         .arg(m_db.date(m_date), m_db.time(m_time)),
                     {m_day, m_event, m_category, TranslateText(&m_db.session(), m_event), m_p.value(kArgComment),
                      m_p.value(kArgObject)});
        // Later statements write this key as OV_AE_EVENT1 of the intervals the event opens and
        // OV_AE_EVENT2 of those it closes. It is read directly after the insert, before another
        // row is added.
        m_eventKey = m_db.lastKey(QStringLiteral("OV_AE_EVENT"));
    }

    // Step moves match no case in either method, so on a started day they leave an event row but
    // no intervals.
    void writeLogs()
    {
        logResources();
        logStep();
    }

    // Reads the open rows of a log table, oldest key first; the key column has the name of its
    // table, so %1 serves for both. The rows are collected before returning because the callers
    // close them and insert new open ones, which must not mix with the running query.
    std::vector<Interval> openIntervals(const QString& table, const QString& where, const QStringList& values)
    {
        std::vector<Interval> found;
        m_db.forEach(QStringLiteral("SELECT * FROM %1 WHERE (OPEN_TIME = '1') AND %2 ORDER BY %1").arg(table, where),
                     values, [&](TZQuery& q) {
                         Interval i;
                         i.key = Text(q, table);
                         i.state = Text(q, QStringLiteral("STAT"));
                         i.group = Text(q, QStringLiteral("OV_RESOURCE_GROUP"));
                         i.special = Text(q, QStringLiteral("OV_POS_RGROUP_SPEC"));
                         i.resource = Text(q, QStringLiteral("OV_RESOURCE"));
                         i.item = Text(q, QStringLiteral("OV_STEP_SCHED"));
                         i.overtime = Text(q, QStringLiteral("OVERTIME_FLAG"));
                         i.job = Text(q, QStringLiteral("SPEC_JOB"));
                         i.date = Days(q, QStringLiteral("DATE1"));
                         i.time = TimeOfDay(q, QStringLiteral("TIME1"));
                         found.push_back(i);
                     });
        return found;
    }

    // Differences first, so the day numbers do not eat the times' last digits.
    double hoursSince(const Interval& open) const { return ((m_date - open.date) + (m_time - open.time)) * 24; }

    // Ends the intervals that the condition selects and stores their length in hours, measured
    // from the given interval. The values of the condition go after the event key and the hours,
    // in the order their placeholders have in the statement. Opened on day 45000 at 0.75 and
    // closed on day 45001 at 0.25, an interval gets (1 - 0.5) * 24 = 12 hours.
    void close(const QString& table, const QString& where, const QStringList& values, const Interval& from)
    {
        m_db.execute(QStringLiteral("UPDATE %1 SET OPEN_TIME = '0', OV_AE_EVENT2 = :E, DATE2 = %2, TIME2 = %3, FTIME "
                                    "= :F WHERE %4")
                         .arg(table, m_db.date(m_date), m_db.time(m_time), where),
                     QStringList{m_eventKey, NumberText(hoursSince(from))} + values);
    }

    // Starts an interval at the moment of the event. A caller that closes one and opens the next
    // uses the same date and time for both, so there is no gap and no overlap between them.
    void openResource(const Interval& i)
    {
        m_db.execute(
            QStringLiteral("INSERT INTO OV_RESOURCE_LOG (OV_AE_EVENT1, OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, "
                           "OV_POS_RGROUP_SPEC, OV_RESOURCE, OV_STEP_SCHED, OVERTIME_FLAG, SPEC_JOB, OPEN_TIME, "
                           "STAT, DATE1, TIME1) VALUES (:E, :D, :G, :S, :R, :I, :O, :J, '1', :STAT, %1, %2)")
                .arg(m_db.date(m_date), m_db.time(m_time)),
            {m_eventKey, m_day, i.group, i.special, i.resource, i.item, i.overtime, i.job, i.state});
    }

    // The item and state a resource joins in a group: those of the group's open step
    // interval opened today, else no item and WORKING.
    void joinGroupWork(Interval& i, bool special)
    {
        i.item.clear();
        i.state = kWorking;
        const QString column = special ? QStringLiteral("OV_POS_RGROUP_SPEC") : QStringLiteral("OV_RESOURCE_GROUP");
        bool first = true;
        m_db.forEach(QStringLiteral("SELECT OV_STEP_SCHED, STAT FROM OV_STEP_LOG WHERE (OPEN_TIME = '1') AND (%1 = :G) "
                                    "AND (DATE1 = %2) ORDER BY OV_STEP_LOG")
                         .arg(column, m_db.date(m_date)),
                     {special ? i.special : i.group}, [&](TZQuery& q) {
                         // The query may return several open steps; the one with the lowest log
                         // key is taken and the rest are passed over.
                         if (!first)
                             return;
                         first = false;
                         i.item = Text(q, QStringLiteral("OV_STEP_SCHED"));
                         i.state = Text(q, QStringLiteral("STAT"));
                     });
    }

    // Keeps the resource log in step with the event. A change is never written into a running
    // interval: the interval is closed and a new one is opened with the changed values, so that
    // the hours stay with the item, state and overtime flag they were worked under.
    void logResources()
    {
        const QString table = QStringLiteral("OV_RESOURCE_LOG");
        const QString byKey = QStringLiteral("(OV_RESOURCE_LOG = :K)");
        if (m_category == kStepEvent) {
            QString where = QStringLiteral("(OV_POS_SHIFT_DAY = :D)");
            QStringList values{m_day};
            // The event names a plain group or a special one, and the plain group wins if both are
            // given. With neither, the open intervals of the whole day are switched over.
            if (!aKey(4).isEmpty()) {
                where += QStringLiteral(" AND (OV_RESOURCE_GROUP = :G)");
                values << aKey(4);
            } else if (!aKey(6).isEmpty()) {
                where += QStringLiteral(" AND (OV_POS_RGROUP_SPEC = :S)");
                values << aKey(6);
            }
            for (Interval i : openIntervals(table, where, values)) {
                // Has to come before the fields of i are changed, as its length is taken from the
                // old start, and the changed copy then becomes the new interval.
                close(table, byKey, {i.key}, i);
                // After a finish the people stay logged in their group but without an item, so
                // their next hours are not added to the finished one.
                i.item = m_event == u"finish_step" ? QString() : aKey(1);
                i.state = NextStepState(m_event, i.state);
                i.job = a(8);
                openResource(i);
            }
        } else if (m_category == kShiftEvent) {
            if (m_event == u"start_shift_work") {
                // The staffing is read to the end first, because the loop below runs another query
                // and an insert for each row.
                std::vector<Interval> staff;
                m_db.forEach(QStringLiteral("SELECT * FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) ORDER BY "
                                            "OV_RESOURCE_POS"),
                             {m_day}, [&](TZQuery& q) {
                                 Interval i;
                                 i.group = Text(q, QStringLiteral("OV_RESOURCE_GROUP"));
                                 i.special = Text(q, QStringLiteral("OV_POS_RGROUP_SPEC"));
                                 i.resource = Text(q, QStringLiteral("OV_RESOURCE"));
                                 i.overtime = Text(q, QStringLiteral("OVERTIME_FLAG"));
                                 i.job = Text(q, QStringLiteral("SPEC_JOB"));
                                 i.inSpecialGroup = Text(q, QStringLiteral("SPEC_FLAG")) == u"1";
                                 staff.push_back(i);
                             });
                for (Interval& i : staff) {
                    // Someone whose group already has a step open today joins that item and its
                    // state; the others begin with no item as WORKING.
                    joinGroupWork(i, i.inSpecialGroup);
                    openResource(i);
                }
                return;
            }
            if (m_event != u"start_shift_break" && m_event != u"stop_shift_break" && m_event != u"start_shift_overtime"
                && m_event != u"stop_shift_work")
                return;
            // A break or overtime splits the running intervals at the moment of the event, with
            // item and state carried over. The end of work closes them and opens none. Overtime
            // sets the flag on the new interval, so the hours before it stay ordinary.
            for (Interval i : openIntervals(table, QStringLiteral("(OV_POS_SHIFT_DAY = :D)"), {m_day})) {
                close(table, byKey, {i.key}, i);
                if (m_event == u"stop_shift_work")
                    continue;
                if (m_event == u"start_shift_overtime")
                    i.overtime = QStringLiteral("1");
                openResource(i);
            }
        } else if (m_category == kMoveResource && !m_refused) {
            // Leaving and joining are separate halves. List A names the old group in item 4 or 6
            // and the new one in item 5 or 7; a move with no old group just opens an interval, and
            // one with no new group just closes one.
            if (!aKey(4).isEmpty() || !aKey(6).isEmpty()) {
                const bool plain = !aKey(4).isEmpty();
                const std::vector<Interval> open = openIntervals(
                    table,
                    QStringLiteral("(OV_RESOURCE = :R) AND (%1 = :G) AND (OV_POS_SHIFT_DAY = :D)")
                        .arg(plain ? QStringLiteral("OV_RESOURCE_GROUP") : QStringLiteral("OV_POS_RGROUP_SPEC")),
                    {aKey(2), plain ? aKey(4) : aKey(6), m_day});
                if (!open.empty())
                    close(table, byKey, {open.front().key}, open.front());
            }
            if (!aKey(5).isEmpty() || !aKey(7).isEmpty()) {
                Interval i;
                i.group = aKey(5);
                i.special = aKey(7);
                i.resource = aKey(2);
                i.overtime = b(8);
                i.job = a(8);
                // An empty plain group means the special one was named, so the step to join is
                // looked up by that column.
                joinGroupWork(i, i.group.isEmpty());
                openResource(i);
            }
        }
    }

    // Closes the item's open step interval and, unless the item is finished, opens the next one.
    // The new state follows from the state of the closed interval, or from an empty text if none
    // was open.
    void logStep()
    {
        if (m_category != kStepEvent)
            return;
        const QString table = QStringLiteral("OV_STEP_LOG");
        const QString item = aKey(1);
        const std::vector<Interval> open = openIntervals(table, QStringLiteral("(OV_STEP_SCHED = :I)"), {item});
        QString closedState;
        if (!open.empty()) {
            closedState = open.front().state;
            close(table, QStringLiteral("(OV_STEP_SCHED = :I) AND (OPEN_TIME = '1')"), {item}, open.front());
        }
        if (m_event == u"finish_step")
            return;
        m_db.execute(QStringLiteral("INSERT INTO OV_STEP_LOG (OV_AE_EVENT1, OV_RESOURCE_GROUP, OV_STEP_SCHED, "
                                    "OV_POS_SHIFT_DAY, OV_POS_RGROUP_SPEC, OPEN_TIME, STAT, DATE1, TIME1) VALUES (:E, "
                                    ":G, :I, :D, :S, '1', :STAT, %1, %2)")
                         .arg(m_db.date(m_date), m_db.time(m_time)),
                     {m_eventKey, aKey(4), item, m_day, aKey(6), NextStepState(m_event, closedState)});
    }

    // Stores the state that follows from the event and the day state of the request, and replies
    // with it alone, without a leading "ok". run() compares the returned state with the earlier
    // one to see whether the day has just started.
    QString shiftEvent()
    {
        const QString state = NextDayState(m_event, m_dayState);
        m_db.execute(QStringLiteral("UPDATE OV_POS_SHIFT_DAY SET SSTATUS = :S WHERE (OV_POS_SHIFT_DAY = :D)"),
                     {state, m_day});
        add(state);
        return state;
    }

    double sum(const QString& sql, const QStringList& values) const
    {
        return StrToFloatApp(m_db.value(sql, values), 0);
    }

    // The step's finished quantity and percentage from its items.
    void updateStepFinished(const QString& step)
    {
        // An item can come without a step; then there are no totals to refresh.
        if (step.isEmpty())
            return;
        // Summed anew from the items instead of adding a difference, so the item's QUANT1 must be
        // stored before this is called. Items with 30 and 20 done in a step of 200 give QUANT_FIN
        // 50 and FIN_PC 25.
        const double finished =
            sum(QStringLiteral("SELECT SUM(QUANT1) FROM OV_STEP_SCHED WHERE (OV_STEP = :S)"), {step});
        const double total = sum(QStringLiteral("SELECT QUANT0 FROM OV_STEP WHERE (OV_STEP = :S)"), {step});
        m_db.execute(QStringLiteral("UPDATE OV_STEP SET QUANT_FIN = :Q, FIN_PC = :P WHERE (OV_STEP = :S)"),
                     {NumberText(finished), NumberText(ratio(finished, total) * 100), step});
    }

    void stepEvent()
    {
        const QString item = aKey(1);
        if (item.isEmpty())
            throw Exception(QStringLiteral("The step event \"%1\" names no scheduled item").arg(m_event));
        const QString step = Key(m_p.value(kArgStepOrBreaks), QStringLiteral("a step"));
        QString state, realStart;
        bool exists = false;
        m_db.forEach(QStringLiteral("SELECT STAT, RTIME1 FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"), {item},
                     [&](TZQuery& q) {
                         exists = true;
                         state = Text(q, QStringLiteral("STAT"));
                         realStart = Text(q, QStringLiteral("RTIME1"));
                     });
        // Without this check the updates below would match no row and the reply would still say
        // "ok".
        if (!exists)
            throw Exception(QStringLiteral("There is no scheduled item %1").arg(item));
        if (m_event == u"finish_step") {
            // The hours of every logged interval of the item count here, breaks and interruptions
            // included; writePerformance() separates them later.
            const double machine =
                sum(QStringLiteral("SELECT SUM(FTIME) FROM OV_STEP_LOG WHERE (OV_STEP_SCHED = :I)"), {item});
            const double human =
                sum(QStringLiteral("SELECT SUM(FTIME) FROM OV_RESOURCE_LOG WHERE (OV_STEP_SCHED = :I)"), {item});
            const double real = machine / 24;
            // With the argument "0" the quantity is the logged time in minutes, otherwise it is
            // the number sent. An item logged for 2.5 hours has real = 2.5 / 24 days and so
            // produced = 150. This replaces QUANT1, while a partial finish adds to it.
            const double produced = m_p.value(kArgTimeBased) == u"0" ? real * 24 * 60 : m_number;
            m_db.execute(QStringLiteral("UPDATE OV_STEP_SCHED SET FINISHED = 1, RDATE2 = %1, RTIME2 = %2, UNAME = :U, "
                                        "QUANT1 = :Q, RTIME = :RT, RMHOURS = :M, RHHOURS = :H, OFINISHED = '1', STAT = "
                                        ":S WHERE (OV_STEP_SCHED = :I)")
                             .arg(m_db.date(m_date), m_db.time(m_time)),
                         {m_p.value(3), NumberText(produced), NumberText(real), NumberText(machine), NumberText(human),
                          kFinished, item});
            updateStepFinished(step);
            add(QStringLiteral("ok"));
            add(kFinished);
            return;
        }
        const QString next = NextStepState(m_event, state);
        // Starting work stamps the real start, also over one left by a startup. A startup stamps
        // it just while RTIME1 is empty, so going back to startup keeps the recorded start.
        const bool startsNow = m_event == u"start_step" || (m_event == u"start_step_startup" && realStart.isEmpty());
        m_db.execute(
            QStringLiteral("UPDATE OV_STEP_SCHED SET STAT = :S%1 WHERE (OV_STEP_SCHED = :I)")
                .arg(startsNow ? QStringLiteral(", RDATE1 = %1, RTIME1 = %2").arg(m_db.date(m_date), m_db.time(m_time))
                               : QString()),
            {next, item});
        // With 30 already stored and 20 sent, QUANT1 becomes 50, and the step's totals are then
        // refreshed from it.
        if (m_event == u"finish_start_step") {
            // A part of the item is done: its quantity counts as finished, the item goes on.
            m_db.execute(
                QStringLiteral("UPDATE OV_STEP_SCHED SET QUANT1 = :Q WHERE (OV_STEP_SCHED = :I)"),
                {NumberText(sum(QStringLiteral("SELECT QUANT1 FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"), {item})
                            + m_number),
                 item});
            updateStepFinished(step);
        }
        add(QStringLiteral("ok"));
        add(next);
    }

    // Re-plans an item that has not started. Both checks run before the method gives up, so a
    // request that fails both gets "error" twice in its reply. Nothing is updated until both have
    // passed.
    void stepMove()
    {
        const QString item = bKey(1);
        const QString state =
            m_db.value(QStringLiteral("SELECT STAT FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"), {item});
        bool failed = false;
        if (state != kNonStarted) {
            add(QStringLiteral("error"));
            failed = true;
        }
        const bool back = m_event == u"rightstep_to_leftstep";
        const bool onPlanner = back || m_event == u"leftstep_to_leftstep";
        // An item brought back to the planner on the date it is already planned for is refused.
        if (back
            && !m_db.value(QStringLiteral("SELECT OV_STEP_SCHED FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I) AND "
                                          "(SDATE1 = %1)")
                               .arg(m_db.date(m_date)),
                           {item})
                    .isEmpty()) {
            add(QStringLiteral("error"));
            failed = true;
        }
        if (failed)
            return;
        // Off the planner no length is needed, and the item keeps its planned times. On it the
        // stored STIME is added to the new start, and StretchOverBreak() then works on these times
        // with the breaks of the request.
        const double span =
            onPlanner ? sum(QStringLiteral("SELECT STIME FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"), {item}) : 0;
        ItemTimes times;
        times.date1 = times.date2 = m_date;
        times.time1 = m_time;
        times.time2 = m_time + span;
        times.breakTime = m_number;
        StretchOverBreak(times, m_breaks);

        // The SET list is built from what the request gives. Dates and times are put into the text
        // and add no value, while the other columns add one value for each placeholder, so sets
        // and values have to grow together and the item's key goes last.
        QStringList sets;
        QStringList values;
        if (!bKey(2).isEmpty()) {
            sets << QStringLiteral("OV_RESOURCE_GROUP = :G");
            values << bKey(2);
        }
        // Without a date in the request the planned dates stay as they are, instead of being
        // overwritten with the value read from an empty text.
        if (!m_p.value(kArgEventDate).trimmed().isEmpty())
            sets << QStringLiteral("SDATE1 = %1, SDATE2 = %1").arg(m_db.date(m_date));
        if (onPlanner) {
            sets << QStringLiteral("STIME1 = %1, STIME2 = %2, BREAK_TIME = :B, STIME = :ST, HAS_BREAK = :HB")
                        .arg(m_db.time(times.time1), m_db.time(times.time2));
            values << NumberText(times.breakTime) << NumberText(times.span)
                   << (times.breakTime > 0 ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (m_event == u"leftstep_to_rightstep") {
            sets << QStringLiteral("POSTPONED = '1'");
        }
        // With nothing to set, the statement would have an empty SET list, which is not valid SQL.
        if (!sets.isEmpty())
            m_db.execute(QStringLiteral("UPDATE OV_STEP_SCHED SET %1 WHERE (OV_STEP_SCHED = :I)").arg(sets.join(u", ")),
                         values << item);
        add(QStringLiteral("ok"));
        add(MarkedNumberText(times.span));
        add(MarkedNumberText(times.breakTime));
    }

    // A resource already placed in the target group on this day: refused on a day not
    // started for a new placement, and always for a move between groups.
    bool resourceMoveRefused()
    {
        const bool placing = m_event == u"resource_to_left";
        if (!placing && m_event != u"leftres_to_leftres")
            return false;
        // A named plain group decides which column is searched; the special group in item 5 counts
        // when item 1 is empty.
        const bool plain = !bKey(1).isEmpty();
        const bool placed =
            !m_db.value(QStringLiteral("SELECT OV_RESOURCE_POS FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) AND "
                                       "(OV_RESOURCE = :R) AND (%1 = :G)")
                            .arg(plain ? QStringLiteral("OV_RESOURCE_GROUP") : QStringLiteral("OV_POS_RGROUP_SPEC")),
                        {m_day, bKey(4), plain ? bKey(1) : bKey(5)})
                 .isEmpty();
        return placed && (!placing || m_dayState == kNonStarted);
    }

    // List B carries the placement: item 2 is its key. With a key the row is deleted or updated,
    // without one a row is inserted, and the reply ends with the key of the updated or new row. A
    // removal replies "ok" alone.
    void resourceMove()
    {
        if (m_refused) {
            add(QStringLiteral("error"));
            return;
        }
        add(QStringLiteral("ok"));
        if (m_event == u"left_to_resource") {
            m_db.execute(QStringLiteral("DELETE FROM OV_RESOURCE_POS WHERE (OV_RESOURCE_POS = :K)"), {bKey(2)});
            return;
        }
        // The percentage arrives as a marked number and is rewritten as plain number text before
        // it is stored.
        const QString percent = NumberText(MarkedTextToFloat(b(3)));
        if (!bKey(2).isEmpty()) {
            m_db.execute(
                QStringLiteral("UPDATE OV_RESOURCE_POS SET OV_POS_RGROUP_SPEC = :S, OV_RESOURCE_GROUP = :G, "
                               "PERCENT = :P, SPEC_FLAG = :F, OVERTIME_FLAG = :O WHERE (OV_RESOURCE_POS = :K)"),
                {bKey(5), bKey(1), percent, b(6), b(8), bKey(2)});
            add(bKey(2));
            return;
        }
        m_db.execute(
            QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_POS_RGROUP_SPEC, "
                           "OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG, SPEC_JOB, OVERTIME_FLAG) VALUES "
                           "(:D, :S, :G, :R, :P, :F, :J, :O)"),
            {m_day, bKey(5), bKey(1), bKey(4), percent, b(6), b(7), b(8)});
        add(m_db.lastKey(QStringLiteral("OV_RESOURCE_POS")));
    }

    // Measures a finished item against its standard and stores one sheet. Setup runs from the
    // first startup interval to the first working one, production from there to the end of the
    // last working interval.
    void writePerformance(const QString& item, const QString& position)
    {
        struct Point {
            bool found = false;
            double value = 0;
            QString text;
        };
        Point setup1, setup2, prod1, prod2;
        // Hours by state, in the order of the states array: 0 to 2 are the breaks in startup, work
        // and cleanup, 3 to 5 the interruptions in the same phases.
        double breaks[6] = {};
        const QString states[6] = {kOnBreakStartup,     kOnBreak,     kOnBreakCleanup,
                                   kOnInterruptStartup, kOnInterrupt, kOnInterruptCleanup};
        const FormatSettings& format = AppFormatSettings();
        const auto point = [&](TZQuery& q, const char* column) {
            const double value = TimeOfDay(q, QString::fromLatin1(column));
            return Point{true, value, FormatDateTime(format.longTimeFormat, value, format)};
        };
        m_db.forEach(QStringLiteral("SELECT STAT, TIME1, TIME2, FTIME FROM OV_STEP_LOG WHERE (OV_STEP_SCHED = :I) "
                                    "ORDER BY OV_STEP_LOG"),
                     {item}, [&](TZQuery& q) {
                         const QString state = Text(q, QStringLiteral("STAT"));
                         if (state == kWorkingStartup && !setup1.found)
                             setup1 = point(q, "TIME1");
                         if (state == kWorking) {
                             if (!prod1.found)
                                 prod1 = point(q, "TIME1");
                             // Overwritten by each later working interval, so the end of the last
                             // one remains.
                             prod2 = point(q, "TIME2");
                         }
                         for (int i = 0; i < 6; ++i)
                             if (state == states[i])
                                 breaks[i] += Number(q, QStringLiteral("FTIME"));
                     });
        // Setup ends where production begins. Without a startup interval both ends stay 0 and
        // their texts empty.
        if (setup1.found)
            setup2 = prod1;
        QString standard;
        double produced = 0;
        m_db.forEach(QStringLiteral("SELECT QUANT1, OV_STEP_STAND FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"),
                     {item}, [&](TZQuery& q) {
                         produced = Number(q, QStringLiteral("QUANT1"));
                         standard = Text(q, QStringLiteral("OV_STEP_STAND"));
                     });
        if (standard.isEmpty() || standard == u"0")
            throw Exception(kNoStandard);
        if (!prod1.found)
            throw Exception(QStringLiteral("The item has no production interval to measure"));
        double setupMin = 0, rate = 0, extraMin = 0, persons = 0;
        m_db.forEach(QStringLiteral("SELECT SETUP_TIME_MIN, CLEANUP_TIME_MIN, RATE_HR, EXTR_PROD_MIN, PERSON_CNT FROM "
                                    "OV_STEP_STAND WHERE (OV_STEP_STAND = :S)"),
                     {Key(standard, QStringLiteral("a standard"))}, [&](TZQuery& q) {
                         setupMin = Number(q, QStringLiteral("SETUP_TIME_MIN"));
                         rate = Number(q, QStringLiteral("RATE_HR"));
                         extraMin = Number(q, QStringLiteral("EXTR_PROD_MIN"));
                         persons = Number(q, QStringLiteral("PERSON_CNT"));
                     });
        const double setupHours = (setup2.value - setup1.value) * 24 - breaks[0];
        // Only breaks are taken off; interruptions are stored but still count as production time.
        // From 08:00 to 12:00 with half an hour of break gives 3.5 hours.
        const double prodHours = (prod2.value - prod1.value) * 24 - breaks[1];
        // Written as a negated comparison so that NaN is refused too. The real rate further down
        // divides by these hours without another check.
        if (!(prodHours > 0))
            throw Exception(kBadProductionHours);
        const double setupStandard = setupMin / 60;
        // At a rate of 100, 300 pieces and 30 extra minutes make 300 / 100 + 0.5 = 3.5 standard
        // hours. With 3.5 hours worked, 350 pieces were expected, so (350 - 300) / 100 = 0.5 hours
        // were lost.
        const double prodStandard = ratio(produced, rate) + extraMin / 60;
        const double expected = rate * prodHours;
        m_db.execute(QStringLiteral(
                         "INSERT INTO OV_STEP_SCHED_PERF (OV_STEP_SCHED, OV_POS, SETUP_TIME1, SETUP_TIME2, PROD_TIME1, "
                         "PROD_TIME2, QUANT1, SETUP_MHOURS, PROD_MHOURS, SETUP_MHOURS0, PROD_MHOURS0, PROD_HHOURS0, "
                         "PROT_QUANT, LOST_HRS, REAL_RATE, ON_BREAK_SETUP, ON_BREAK, ON_BREAK_CLEANUP, ON_INTER_SETUP, "
                         "ON_INTER, ON_INTER_CLEANUP) VALUES (:I, :P, :S1, :S2, :P1, :P2, :Q, :SM, :PM, :SM0, :PM0, "
                         ":HH0, :PQ, :LH, :RR, :B1, :B2, :B3, :I1, :I2, :I3)"),
                     {item,
                      position,
                      setup1.text,
                      setup2.text,
                      prod1.text,
                      prod2.text,
                      NumberText(produced),
                      NumberText(setupHours),
                      NumberText(prodHours),
                      NumberText(setupStandard),
                      NumberText(prodStandard),
                      NumberText((setupStandard + prodStandard) * persons),
                      NumberText(expected),
                      NumberText(ratio(expected - produced, rate)),
                      NumberText(produced / prodHours),
                      NumberText(breaks[0]),
                      NumberText(breaks[1]),
                      NumberText(breaks[2]),
                      NumberText(breaks[3]),
                      NumberText(breaks[4]),
                      NumberText(breaks[5])});
    }

    ScheduleSql m_db;
    const QStringList& m_p;
    QString m_category, m_event, m_day, m_dayState, m_eventKey;
    double m_date = 0, m_time = 0, m_number = 0;
    QStringList m_a, m_b;
    std::vector<Break> m_breaks;
    bool m_refused = false;
    CommandReply m_reply = std::make_shared<TCommand>(NewCommand(0));
};

}  // namespace

// Runs the event in one transaction. Pasted staffing has its own handler, as EventRun does not
// accept that category. An exception from either one skips the commit.
CommandReply ActivitySchedulerEventOn(TZThread& session, const QStringList& p)
{
    TSessionTransaction transaction(&session);
    CommandReply reply =
        p.value(kArgCategory) == kStaffingEvent ? PasteStaffingOn(session, p) : EventRun(session, p).run();
    transaction.Commit();
    return reply;
}

// Entry point for a call from a client. It settles the acting user first, then checks the rights
// of an identified user who is not an administrator. A refusal is returned as an error reply
// before the transaction is opened, so nothing has been written by then.
CommandReply ActivitySchedulerEvent(TActionCall& call)
{
    TZThread& session = ActionSession(call);
    // A finished item records who finished it: from another computer the session's user.
    call.parameters[3] = ActingUser(call, call.parameters[3]);
    if (call.identity && !call.identity->isAdmin)
        if (const QString refusal = ShopFloorRefusal(session, call.identity->userName, call.parameters);
            !refusal.isEmpty())
            return ActionErrorReply(refusal);
    return ActivitySchedulerEventOn(session, call.parameters);
}

}  // namespace zentra::sched
