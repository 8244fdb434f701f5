/*
 * Carries out one planner change per request: it reads positional arguments, works out the item's
 * minutes, quantity and caption, places the item over the breaks, writes OV_STEP_SCHED and then
 * sums the step again. The order matters, because the step's sums are read back from the items
 * just written. The reply is positional too, so added or reordered values change the protocol. An
 * exception at any step leaves before the commit.
 */
#include "scheduling/schedule_activities.h"

#include "comm/command.h"
#include "platform/base/exception.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/activity_states.h"
#include "scheduling/schedule_span.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_protocol.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"

namespace zentra::sched {

namespace {

// An empty mode counts as "0", so a step without a mode is planned in minutes.
bool timeBased(const QString& mode)
{
    return mode.isEmpty() || mode == u"0";
}

// Serves a single request: the reply gathers in a member while one of the four handlers runs. The
// parameter list is held by reference and must outlive the object.
class ScheduleRun {
public:
    ScheduleRun(TZThread& session, const QStringList& p) : m_db(session), m_p(p) {}

    // Argument 4 picks the handler; with any other text nothing is written and the reply stays as
    // it was created.
    CommandReply run()
    {
        const QString sub = m_p.value(4);
        if (sub == kOnScheduleJob)
            scheduleJob();
        else if (sub == kOnChangeScheduledTime)
            changeTime();
        else if (sub == kOnChangeScheduledPosition)
            changePosition();
        else if (sub == kOnScheduledDelete)
            remove();
        return m_reply;
    }

private:
    double num(int i) const { return MarkedTextToFloat(m_p.value(i)); }
    QString key(int i, const QString& what) const { return Key(m_p.value(i), what); }
    // An index past the end gives an empty text, which Integer refuses, so a flag must be sent
    // even when it is 0.
    bool flag(int i, const QString& what) const { return Integer(m_p.value(i), what) != 0; }
    QString flagText(int i) const { return QString::number(Integer(m_p.value(i), QStringLiteral("a flag")) != 0); }
    void add(const QString& text) { AddCommandString(*m_reply, text); }
    void addNumber(double value) { add(MarkedNumberText(value)); }

    // Dates and times go into the text as literals, while the break, its flag and the span are
    // appended to the values. The caller must add its own values before or after this call to
    // match where its placeholders stand around the returned text.
    QString placeSets(const ItemTimes& t, QStringList& values) const
    {
        values << NumberText(t.breakTime) << (t.hasBreak ? QStringLiteral("1") : QStringLiteral("0"))
               << NumberText(t.span);
        return QStringLiteral("SDATE1 = %1, STIME1 = %2, SDATE2 = %3, STIME2 = %4, BREAK_TIME = :B, HAS_BREAK = :H, "
                              "STIME = :ST")
            .arg(m_db.date(t.date1), m_db.time(t.time1), m_db.date(t.date2), m_db.time(t.time2));
    }

    // QUANT_SCHED from the step's items and SCHED_PC by the quantity mode; a time-based
    // step's quantity is its scheduled minutes.
    std::pair<double, double> updateStep(const QString& step, double total, const QString& mode)
    {
        // SUM over no rows is NULL, as after a step's last item is deleted; the 0 is the fallback
        // for that.
        const double scheduled = StrToFloatApp(
            m_db.value(QStringLiteral("SELECT SUM(QUANT0) FROM OV_STEP_SCHED WHERE (OV_STEP = :S)"), {step}), 0);
        // In mode "1", 30 scheduled of 120 gives 25; a time-based step counts as 100 whatever its
        // sum, and any other mode gives 0.
        const double percent = mode == u"1" ? (total == 0 ? 0 : scheduled / total * 100) : timeBased(mode) ? 100 : 0;
        // The optional QUANT0 placeholder sits before the step's, so the value list has four
        // entries with it and three without.
        m_db.execute(QStringLiteral("UPDATE OV_STEP SET QUANT_SCHED = :Q, SCHED_PC = :P%1 WHERE (OV_STEP = :S)")
                         .arg(timeBased(mode) ? QStringLiteral(", QUANT0 = :Q0") : QString()),
                     timeBased(mode)
                         ? QStringList{NumberText(scheduled), NumberText(percent), NumberText(scheduled), step}
                         : QStringList{NumberText(scheduled), NumberText(percent), step});
        return {scheduled, percent};
    }

    // Turns a dropped step into an item: quantity and minutes are settled first, then the place,
    // then the row and the step's sums.
    void scheduleJob()
    {
        const QString step = key(5, QStringLiteral("a step"));
        const QString mode = m_p.value(19);
        double quantity = num(6);
        const double setup = num(8), cleanup = num(9), rate = num(10), given = num(15);
        double minutes = 0;
        if (timeBased(mode)) {
            minutes = quantity = given;
        } else if (given < 0) {
            // Negative minutes mean that none were given, so they follow from the quantity: 250 at
            // 100 per hour take 150 minutes. Otherwise the quantity follows, and 90 minutes give
            // 150.
            if (rate == 0)
                throw Exception(QStringLiteral("The step's standard produces nothing per hour: its time cannot follow "
                                               "from the quantity"));
            minutes = quantity / rate * 60;
        } else {
            minutes = given;
            quantity = minutes / 60 * rate;
        }
        // Setup and clean-up lengthen the item only after the quantity is settled, so they never
        // count as production.
        if (flag(13, QStringLiteral("use of setup")))
            minutes += setup;
        if (flag(14, QStringLiteral("use of clean-up")))
            minutes += cleanup;
        // Minutes become days, and 0 says that no break is included yet. From 08:00, 180 minutes
        // end at 11:00; a break from 10:00 to 10:15 moves the end to 11:15.
        const ItemTimes times = PlaceItem(num(11), minutes / 60 / 24, 0, ParseBreakList(m_p.value(20)));

        QString process, standard, description;
        m_db.forEach(QStringLiteral("SELECT OV_PROCESS, OV_STEP_STAND, STEP_DESCR FROM OV_STEP WHERE (OV_STEP = :S)"),
                     {step}, [&](TZQuery& q) {
                         process = Text(q, QStringLiteral("OV_PROCESS"));
                         standard = Text(q, QStringLiteral("OV_STEP_STAND"));
                         description = Text(q, QStringLiteral("STEP_DESCR"));
                     });
        // A step without a standard takes the one with the lowest key whose process name and title
        // match; if none matches, the text stays empty.
        if (standard.isEmpty() || standard == u"0")
            standard = m_db.value(QStringLiteral("SELECT S.OV_STEP_STAND FROM OV_STEP_STAND S, OV_PROCESS P WHERE "
                                                 "(P.OV_PROCESS = :P) AND (S.APROC = P.AGENT_NAME) AND (S.ATITLE = :D) "
                                                 "ORDER BY S.OV_STEP_STAND"),
                                  {process, description});
        const QString caption = ItemCaption(mode, quantity, m_p.value(18));
        // A new item has made nothing: QUANT1 is 0, not empty, so the rest a planner reads
        // (the sum of QUANT0 - QUANT1) counts it.
        m_db.execute(
            QStringLiteral(
                "INSERT INTO OV_STEP_SCHED (OV_STEP, OV_PROCESS, OV_STEP_STAND, OV_RESOURCE_GROUP, QUANT0, QUANT1, "
                "SDATE1, STIME1, SDATE2, STIME2, BREAK_TIME, HAS_BREAK, STIME, SSHOURS0, SSHOURS2, USE_SETUP, "
                "USE_CLEANUP, FINISHED, STAT, STITLE) VALUES (:S, :P, :ST, :G, :Q, 0, %1, %2, %3, %4, :B, :H, "
                ":T, :S0, :S2, :U1, :U2, 0, :STAT, :C)")
                .arg(m_db.date(times.date1), m_db.time(times.time1), m_db.date(times.date2), m_db.time(times.time2)),
            {step, process, standard, key(12, QStringLiteral("a resource group")), NumberText(quantity),
             NumberText(times.breakTime), times.hasBreak ? QStringLiteral("1") : QStringLiteral("0"),
             NumberText(times.span), NumberText(setup / 60), NumberText(cleanup / 60), flagText(13), flagText(14),
             kNonStarted, caption});
        const QString item = m_db.lastKey(QStringLiteral("OV_STEP_SCHED"));
        // Runs after the insert so that the sum includes the new item.
        const auto [scheduled, percent] = updateStep(step, num(17), mode);
        add(QStringLiteral("ok"));
        addNumber(times.span);
        addNumber(times.breakTime);
        addNumber(scheduled);
        addNumber(percent);
        add(item);
        addNumber(quantity);
        add(caption);
    }

    // Works backwards from the drawn start and end to a quantity, then places the item again,
    // since the breaks it meets may have changed.
    void changeTime()
    {
        const QString item = key(5, QStringLiteral("a scheduled item"));
        const QString step = key(6, QStringLiteral("a step"));
        const QString mode = m_p.value(20);
        const double setup = num(10), cleanup = num(11), rate = num(12), breakTime = num(16);
        const bool useSetup = Integer(m_p.value(17), QStringLiteral("use of setup")) == 1;
        const bool useCleanup = Integer(m_p.value(18), QStringLiteral("use of clean-up")) == 1;
        // From 09:00 to 12:00 with a 30 minute break leaves 150 minutes; less 30 of setup, 120
        // remain, which at 100 per hour make 200.
        double minutes = (num(14) - num(13)) * 24 * 60 - breakTime * 24 * 60;
        if (useSetup)
            minutes -= setup;
        if (useCleanup)
            minutes -= cleanup;
        const double quantity = timeBased(mode) ? minutes : rate / 60 * minutes;
        // Every mode that is not time-based is captioned as "1" here, so the new quantity shows.
        const QString caption = ItemCaption(timeBased(mode) ? mode : QStringLiteral("1"), quantity, m_p.value(19));
        // Setup and clean-up return because the item's length covers them, though its quantity
        // does not.
        if (useSetup)
            minutes += setup;
        if (useCleanup)
            minutes += cleanup;
        // The old break is part of the length and is also passed on its own, so that placing can
        // take it out before looking for a break at the new times.
        const ItemTimes times =
            PlaceItem(num(15) + num(13), minutes / 60 / 24 + breakTime, breakTime, ParseBreakList(m_p.value(21)));
        // QUANT0 is the statement's first placeholder, so its value goes in before those of
        // placeSets.
        QStringList values{NumberText(quantity)};
        const QString sets = placeSets(times, values);
        m_db.execute(QStringLiteral("UPDATE OV_STEP_SCHED SET QUANT0 = :Q, %1, STITLE = :C WHERE (OV_STEP_SCHED = :I)")
                         .arg(sets),
                     values << caption << item);
        const auto [scheduled, percent] = updateStep(step, num(8), mode);
        add(QStringLiteral("ok"));
        addNumber(times.span);
        addNumber(times.breakTime);
        addNumber(scheduled);
        addNumber(percent);
        addNumber(quantity);
        add(caption);
    }

    // Moves an item in time or to another group. Its quantity and caption stay, so the step's sums
    // need no update.
    void changePosition()
    {
        const QString item = key(5, QStringLiteral("a scheduled item"));
        // An item of 3.5 hours with a 30 minute break shrinks to 3 hours where it meets no break.
        const ItemTimes times = PlaceItem(num(6), num(7) - num(6), num(9), ParseBreakList(m_p.value(10)));
        QStringList values;
        const QString sets = placeSets(times, values);
        m_db.execute(
            QStringLiteral("UPDATE OV_STEP_SCHED SET %1, OV_RESOURCE_GROUP = :G WHERE (OV_STEP_SCHED = :I)").arg(sets),
            values << key(8, QStringLiteral("a resource group")) << item);
        add(QStringLiteral("ok"));
        addNumber(times.span);
        addNumber(times.breakTime);
    }

    void remove()
    {
        const QString item = key(5, QStringLiteral("a scheduled item"));
        const QString step = key(6, QStringLiteral("a step"));
        m_db.execute(QStringLiteral("DELETE FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"), {item});
        // The sum must follow the delete, or it would still count the removed item.
        const auto [scheduled, percent] = updateStep(step, num(8), m_p.value(9));
        add(QStringLiteral("ok"));
        addNumber(scheduled);
        addNumber(percent);
    }

    ScheduleSql m_db;
    const QStringList& m_p;
    CommandReply m_reply = std::make_shared<TCommand>(NewCommand(0));
};

}  // namespace

// The quantity is rounded to a whole number for display only: 149.6 with the text "Cut" reads "150
// / Cut".
QString ItemCaption(const QString& quantityMode, double quantity, const QString& text)
{
    if (quantityMode == u"1")
        return QString::asprintf("%.0f", quantity) + QStringLiteral(" / ") + text;
    return timeBased(quantityMode) ? text : QString();
}

CommandReply ScheduleActivitiesEventOn(TZThread& session, const QStringList& p)
{
    TSessionTransaction transaction(&session);
    CommandReply reply = ScheduleRun(session, p).run();
    // Reached only when the handler returned normally, so the item and its step's sums are
    // committed together.
    transaction.Commit();
    return reply;
}

CommandReply ScheduleActivitiesEvent(TActionCall& call)
{
    return ScheduleActivitiesEventOn(ActionSession(call), call.parameters);
}

}  // namespace zentra::sched
