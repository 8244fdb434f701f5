/*
 * Copies the planner's values into request structures and lets the protocol functions turn them
 * into argument lists; nothing is sent from here. Two lists are patched by index after they are
 * built, so those lines depend on the argument order of the protocol. The placement functions turn
 * a planner row and times into a group, a day and points in time, the form in which new and moved
 * items carry their start. The hook functions only build text.
 */
#include "scheduling/view/schedule_requests.h"
#include "scheduling/view/scheduler_reply.h"

#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"

#include <cmath>

namespace zentra::sched {

namespace {

QString n(double value)
{
    return MarkedNumberText(value);
}

// C++ keeps the sign of the dividend, so -1 % 7 is -1; adding 7 and reducing again gives 6. A
// divisor of 0 or less yields 0 instead of a division by zero.
int modulo(int value, int by)
{
    return by <= 0 ? 0 : ((value % by) + by) % by;
}

}  // namespace

QStringList LoadArguments(const RequestHeader& header, const QString& mode, const QString& pickedDateText, int dayCount,
                          const QString& title, const QString& userGroupId, const QString& specialGroupId,
                          const QString& userResourceId)
{
    LoadRequest request;
    request.mode = mode;
    request.startDate = MarkedTextToFloat(DateTextToMarked(pickedDateText));
    request.days = dayCount;
    request.position = title;
    request.staffingMark = 1;
    request.group = userGroupId;
    request.specialGroup = specialGroupId;
    request.resource = userResourceId;
    return LoadSchedulerArguments(header.caller, header.userName, request);
}

// Every shift adds a pair, even one without a fixed break, whose values are zeros, so the leading
// count always matches: three shifts make seven fields. PlaceBreaks must have filled the times
// before.
QString BreakListText(const std::vector<ShiftEntry>& shifts)
{
    QString text = QString::number(shifts.size());
    for (const ShiftEntry& shift : shifts)
        text += u';' + n(shift.breakStart) + u';' + n(shift.breakEnd);
    return text;
}

QString QuantityMode(const QString& mode)
{
    return mode == kModeUser ? QStringLiteral("0") : QStringLiteral("1");
}

QStringList ScheduleJobArguments(const RequestHeader& header, const StepFigures& step, const NewItemRequest& item,
                                 const QString& quantityMode, const QString& breakList)
{
    ScheduleJob job;
    job.step = step.stepKey;
    // The planned quantity goes in here; the typed one is kept apart and takes its own argument
    // below.
    job.quantity = item.plannedQuantity;
    job.stepScheduled = step.quantSched;
    job.setupMinutes = step.setupMin;
    job.cleanupMinutes = step.cleanupMin;
    job.ratePerHour = step.rateHr;
    job.start = item.start;
    job.group = item.groupKey;
    job.useSetup = item.useSetup;
    job.useCleanup = item.useCleanup;
    job.minutes = item.minutes;
    job.stepQuantity = step.quant0;
    job.caption = item.caption;
    job.quantityMode = quantityMode;
    job.breaks = breakList;
    QStringList arguments = ScheduleArguments(header.caller, header.userName, job);
    // Must come after the list is built, since it overwrites a finished entry.
    arguments[16] = n(item.quantityTyped);  // what was typed, -1 for nothing
    return arguments;
}

QStringList ChangeTimeArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                                double startTime, double endTime, const QString& quantityMode, const QString& breakList)
{
    ChangeScheduledTime change;
    change.item = record.itemKey;
    change.step = step.stepKey;
    change.itemQuantity = record.quant0;
    change.stepQuantity = step.quant0;
    change.stepScheduled = step.quantSched;
    change.setupMinutes = step.setupMin;
    change.cleanupMinutes = step.cleanupMin;
    change.ratePerHour = step.rateHr;
    // The new times carry no day, which is why the item's date is sent as a field of its own.
    change.newStartTime = startTime;
    change.newEndTime = endTime;
    change.itemDate = record.sdate1;
    change.breakTime = record.breakTime;
    change.useSetup = record.useSetup;
    change.useCleanup = record.useCleanup;
    change.caption = step.comm;
    change.quantityMode = quantityMode;
    change.breaks = breakList;
    return ScheduleArguments(header.caller, header.userName, change);
}

// Unlike a time change, start and end here include the day, as PlaceMove produces them. The target
// group comes from the parameter; the group stored in the record is not used.
QStringList ChangePositionArguments(const RequestHeader& header, const StepSched& record, double start, double end,
                                    const QString& groupKey, const QString& breakList)
{
    ChangeScheduledPosition move;
    move.item = record.itemKey;
    move.newStart = start;
    move.newEnd = end;
    move.group = groupKey;
    move.breakTime = record.breakTime;
    move.breaks = breakList;
    return ScheduleArguments(header.caller, header.userName, move);
}

QStringList DeleteArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                            const QString& quantityMode)
{
    ScheduledDelete removal;
    removal.item = record.itemKey;
    // The step key is the record's own, while the step quantity comes from the step passed in, so
    // both must describe the same step.
    removal.step = record.stepKey;
    removal.itemQuantity = record.quant0;
    removal.stepQuantity = step.quant0;
    removal.quantityMode = quantityMode;
    return ScheduleArguments(header.caller, header.userName, removal);
}

QString StepEventName(int tag)
{
    switch (tag) {
    case 18: return QStringLiteral("start_step");
    case 19: return QStringLiteral("start_step_startup");
    case 20: return QStringLiteral("start_step_cleanup");
    case 21: return QStringLiteral("start_step_break");
    case 22: return QStringLiteral("finish_step");
    case 23: return QStringLiteral("interrupt_step");
    case 24: return QStringLiteral("restart_step");
    // An empty name tells the caller that the tag is no step event.
    default: return {};
    }
}

// Both bounds are strict. With 100 outstanding, typing 40 gives "finish_start_step", while 100, 0
// or -1 gives "finish_step", as does any number on a time-based step.
QString CloseEventName(bool quantityBased, double typed, double outstanding)
{
    return quantityBased && typed > 0 && typed < outstanding ? QStringLiteral("finish_start_step")
                                                             : QStringLiteral("finish_step");
}

QStringList StepEventArguments(const RequestHeader& header, const StepEventRequest& request)
{
    // Both finishing events count, so a partial finish also carries its quantity and step key.
    const bool finish = request.eventName == u"finish_step" || request.eventName == u"finish_start_step";
    ActivityEvent event;
    event.category = kStepEvent;
    event.event = request.eventName;
    event.date = MarkedTextToFloat(DateTextToMarked(request.eventDateText));
    event.time = MarkedTextToFloat(TimeTextToMarked(request.eventTimeText));
    event.shiftDay = request.shiftDayId;
    event.dayState = request.dayState;
    // The places in these lists matter, so the empty strings must stay: the item is at index 0,
    // the group at 3 and the special group at 5 of eight.
    event.listA = {request.itemKey,         QString(), QString(), request.groupKey, QString(),
                   request.specialGroupKey, QString(), QString()};
    event.listB = {request.groupKey, QString(), QString(), QString(), QString(), QString()};
    event.number = request.finishedQuantity;
    event.stepOrBreaks = finish ? request.stepKey : QString();
    event.comment = request.shownText;
    event.object = request.itemKey;
    event.timeBased = request.quantityBased ? QStringLiteral("1") : QStringLiteral("0");
    QStringList arguments = ActivityEventArguments(header.caller, header.userName, event);
    // Only a finish carries a quantity.
    if (!finish)
        arguments[kArgNumber] = QString();
    return arguments;
}

// The group comes from the row but the day from the start time, wrapped into the view. With picked
// day 45000, 7 days and row 9, a start of 45009.25 gives group 9 / 7 + 1 = 2, day 9 mod 7 = 2 and
// start 45002.25.
Placement PlaceSelection(double pickedDate, int dayCount, int position, double start, double end)
{
    Placement p;
    p.group = dayCount > 0 ? position / dayCount + 1 : 1;
    const double t = reply::wholeDays(start);
    p.day = modulo(int(t - reply::wholeDays(pickedDate)), dayCount);
    p.start = reply::wholeDays(pickedDate) + p.day + (start - t);
    // Measured from the day of the start, not of the end, so a selection running past midnight
    // keeps its length.
    p.end = reply::wholeDays(pickedDate) + p.day + (end - t);
    return p;
}

// Here the row gives the day as well: row 9 of a 7 day view is group 2, day 2, so a start time of
// 0.25 with picked day 45000 becomes 45002.25. Without days it falls back to group 1, day 0.
Placement PlaceMove(double pickedDate, int dayCount, int position, double startTime, double endTime)
{
    Placement p;
    p.group = dayCount > 0 ? position / dayCount + 1 : 1;
    p.day = modulo(position, dayCount);
    p.start = reply::wholeDays(pickedDate) + p.day + startTime;
    p.end = reply::wholeDays(pickedDate) + p.day + endTime;
    return p;
}

// A step of 100 with 60 scheduled and a rest of 10 on its items leaves 100 - 60 + 10 = 50.
double RestToPlan(const StepFigures& step, double rest)
{
    return step.quant0 - step.quantSched + rest;
}

QString HookNumber(double value)
{
    return FloatToStr(value, AppFormatSettings());
}

// Arguments are joined without quotes, and an empty list still gives the brackets, as in
// "=Name()".
QString HookExpression(const QString& hook, const QStringList& arguments)
{
    return u'=' + hook + u'(' + arguments.join(u',') + u')';
}

}  // namespace zentra::sched
