/*
 * Turns the screens' requests into the flat, positional text lists of the server agent's scheduler
 * events. Each builder starts from the same four header items, so its first own value lands at
 * argument 4, and appends its fields in a fixed order. The values carry no labels: adding,
 * dropping or swapping one here changes the meaning of those after it.
 */
#include "scheduling/scheduler_protocol.h"

#include "platform/format/marked_number.h"

namespace zentra::sched {

namespace {

QStringList header(const QString& session, const QString& action, const QString& user)
{
    return {session, action, QStringLiteral("synch"), user};
}

QString n(double value)
{
    return MarkedNumberText(value);
}

}  // namespace

QStringList LoadSchedulerArguments(const QString& session, const QString& user, const LoadRequest& r)
{
    return header(session, kLoadSchedulerEvent, user)
           << r.mode << n(r.startDate) << QString::number(r.days) << r.position << r.shift
           << QString::number(r.staffingMark) << r.group << r.specialGroup << r.resource;
}

QStringList LoadCalendarArguments(const QString& session, const QString& user, double startDate, int days,
                                  const QString& group)
{
    // Start, days and group take arguments 4 to 6; the empty text and the zero fill the unused 7
    // and 8.
    return header(session, kLoadCalendarEvent, user)
           << n(startDate) << QString::number(days) << group << QString() << QStringLiteral("0");
}

QStringList ActivityEventArguments(const QString& session, const QString& user, const ActivityEvent& e)
{
    // The empty text holds position 14, so that comment, object and timeBased fall on 15, 16 and
    // 17 as ActivityArg numbers them. An empty list item keeps its place: 12, empty and 50 join to
    // 12;;50.
    return header(session, kActivityEvent, user)
           << e.category << e.event << n(e.date) << n(e.time) << e.shiftDay << e.dayState << e.listA.join(u';')
           << e.listB.join(u';') << n(e.number) << e.stepOrBreaks << QString() << e.comment << e.object << e.timeBased;
}

QStringList ScheduleArguments(const QString& session, const QString& user, const ScheduleJob& j)
{
    // The step is argument 5. The constant zero fills argument 16, between minutes (15) and
    // stepQuantity (17).
    return header(session, kScheduleEvent, user)
           << kOnScheduleJob << j.step << n(j.quantity) << n(j.stepScheduled) << n(j.setupMinutes)
           << n(j.cleanupMinutes) << n(j.ratePerHour) << n(j.start) << j.group << QString::number(j.useSetup)
           << QString::number(j.useCleanup) << n(j.minutes) << n(0) << n(j.stepQuantity) << j.caption << j.quantityMode
           << j.breaks;
}

QStringList ScheduleArguments(const QString& session, const QString& user, const ChangeScheduledTime& c)
{
    // Here the item precedes the step, which is therefore argument 6, and the breaks end the list
    // at 21.
    return header(session, kScheduleEvent, user)
           << kOnChangeScheduledTime << c.item << c.step << n(c.itemQuantity) << n(c.stepQuantity) << n(c.stepScheduled)
           << n(c.setupMinutes) << n(c.cleanupMinutes) << n(c.ratePerHour) << n(c.newStartTime) << n(c.newEndTime)
           << n(c.itemDate) << n(c.breakTime) << QString::number(c.useSetup) << QString::number(c.useCleanup)
           << c.caption << c.quantityMode << c.breaks;
}

QStringList ScheduleArguments(const QString& session, const QString& user, const ChangeScheduledPosition& m)
{
    return header(session, kScheduleEvent, user) << kOnChangeScheduledPosition << m.item << n(m.newStart) << n(m.newEnd)
                                                 << m.group << n(m.breakTime) << m.breaks;
}

QStringList ScheduleArguments(const QString& session, const QString& user, const ScheduledDelete& d)
{
    return header(session, kScheduleEvent, user)
           << kOnScheduledDelete << d.item << d.step << n(d.itemQuantity) << n(d.stepQuantity) << d.quantityMode;
}

}  // namespace zentra::sched
