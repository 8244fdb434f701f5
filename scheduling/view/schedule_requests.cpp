#include "scheduling/view/schedule_requests.h"

#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"

#include <cmath>

namespace zentra::sched {

namespace {

QStringList command(const RequestHeader& header, const QString& action, const QStringList& own)
{
    QStringList arguments{header.caller, action, QStringLiteral("synch"), header.userName};
    arguments.append(own);
    while (arguments.size() < kArgumentCount)
        arguments.append(QString());
    return arguments;
}

QString n(double value)
{
    return MarkedNumberText(value);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

double wholeDays(double value)
{
    return std::floor(value + 1e-9);
}

int modulo(int value, int by)
{
    return by <= 0 ? 0 : ((value % by) + by) % by;
}

}  // namespace

QStringList LoadSchedulerArguments(const RequestHeader& header, const QString& mode, const QString& pickedDateText,
                                   int dayCount, const QString& title, const QString& userGroupId,
                                   const QString& specialGroupId, const QString& userResourceId)
{
    return command(header, QStringLiteral("LoadActivityScheduler"),
                   {mode, DateTextToMarked(pickedDateText), QString::number(dayCount), title, QString(),
                    QStringLiteral("1"), userGroupId, specialGroupId, userResourceId});
}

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
    return command(header, QStringLiteral("ScheduleActivities_Event"),
                   {QStringLiteral("OnScheduleJob"), step.stepKey, n(item.plannedQuantity), n(step.quantSched),
                    n(step.setupMin), n(step.cleanupMin), n(step.rateHr), n(item.start), item.groupKey,
                    flag(item.useSetup), flag(item.useCleanup), n(item.minutes), n(item.quantityTyped),
                    n(step.quant0), item.caption, quantityMode, breakList});
}

QStringList ChangeTimeArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                                double startTime, double endTime, const QString& quantityMode,
                                const QString& breakList)
{
    return command(header, QStringLiteral("ScheduleActivities_Event"),
                   {QStringLiteral("OnChangeScheduledTime"), record.itemKey, step.stepKey, n(record.quant0),
                    n(step.quant0), n(step.quantSched), n(step.setupMin), n(step.cleanupMin), n(step.rateHr),
                    n(startTime), n(endTime), n(record.sdate1), n(record.breakTime), flag(record.useSetup),
                    flag(record.useCleanup), step.comm, quantityMode, breakList});
}

QStringList ChangePositionArguments(const RequestHeader& header, const StepSched& record, double start, double end,
                                    const QString& groupKey, const QString& breakList)
{
    return command(header, QStringLiteral("ScheduleActivities_Event"),
                   {QStringLiteral("OnChangeScheduledPosition"), record.itemKey, n(start), n(end), groupKey,
                    n(record.breakTime), breakList});
}

QStringList DeleteArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                            const QString& quantityMode)
{
    return command(header, QStringLiteral("ScheduleActivities_Event"),
                   {QStringLiteral("OnScheduledDelete"), record.itemKey, record.stepKey, n(record.quant0),
                    n(step.quant0), quantityMode});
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
    default: return {};
    }
}

QStringList StepEventArguments(const RequestHeader& header, const StepEventRequest& event)
{
    const bool finish = event.eventName == u"finish_step";
    return command(header, QStringLiteral("ActivitySchedulerEvent"),
                   {QStringLiteral("StepEvent"), event.eventName, DateTextToMarked(event.eventDateText),
                    TimeTextToMarked(event.eventTimeText), event.shiftDayId, event.dayState,
                    event.itemKey + QStringLiteral(";;;") + event.groupKey + QStringLiteral(";;")
                        + event.specialGroupKey + QStringLiteral(";;"),
                    event.groupKey + QStringLiteral(";;;;;"), finish ? n(event.finishedQuantity) : QString(),
                    finish ? event.stepKey : QString(), QString(), event.shownText, event.itemKey,
                    QStringLiteral("0")});
}

Placement PlaceSelection(double pickedDate, int dayCount, int position, double start, double end)
{
    Placement p;
    p.group = dayCount > 0 ? position / dayCount + 1 : 1;
    const double t = wholeDays(start);
    p.day = modulo(int(t - wholeDays(pickedDate)), dayCount);
    p.start = wholeDays(pickedDate) + p.day + (start - t);
    p.end = wholeDays(pickedDate) + p.day + (end - t);
    return p;
}

Placement PlaceMove(double pickedDate, int dayCount, int position, double startTime, double endTime)
{
    Placement p;
    p.group = dayCount > 0 ? position / dayCount + 1 : 1;
    p.day = modulo(position, dayCount);
    p.start = wholeDays(pickedDate) + p.day + startTime;
    p.end = wholeDays(pickedDate) + p.day + endTime;
    return p;
}

double RestToPlan(const StepFigures& step, double rest)
{
    return step.quant0 - step.quantSched + rest;
}

QString HookNumber(double value)
{
    return FloatToStr(value, AppFormatSettings());
}

QString HookExpression(const QString& hook, const QStringList& arguments)
{
    return u'=' + hook + u'(' + arguments.join(u',') + u')';
}

}  // namespace zentra::sched
