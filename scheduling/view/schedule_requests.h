#pragma once
// What the planner control sends: its own values put into the server events' argument
// vectors (scheduling/scheduler_protocol.h builds them), and the expressions of the form's
// before-hooks.

#include "scheduling/view/schedule_layout.h"

#include <QString>
#include <QStringList>

namespace zentra::sched {

// Arguments 0 to 3 of every command: the session's caller text, the action, "synch" and the
// session's user name.
struct RequestHeader {
    QString caller, userName;
};

// The step of the list's current row, as far as the actions read it.
struct StepFigures {
    QString stepKey, comm, analysisFlag, processKey;
    double quant0 = 0, quantSched = 0, setupMin = 0, cleanupMin = 0, rateHr = 0, batch = 0;
    bool TimeBased() const { return analysisFlag.isEmpty() || analysisFlag == u"0"; }
};

// "LoadActivityScheduler" for the control's settings; `pickedDateText` is the start date in
// the short date format.
QStringList LoadArguments(const RequestHeader& header, const QString& mode, const QString& pickedDateText, int dayCount,
                          const QString& title, const QString& userGroupId, const QString& specialGroupId,
                          const QString& userResourceId);

// The shift count, then each shift's break start and end as marked times of day: how the
// server learns the breaks an item stretches over ("0" with no shift block).
QString BreakListText(const std::vector<ShiftEntry>& shifts);

// The quantity mode the sub-events carry: "0" in the calendar mode, "1" otherwise.
QString QuantityMode(const QString& mode);

// "ScheduleActivities_Event" / "OnScheduleJob": a new item of the step at `start` on the group.
struct NewItemRequest {
    double plannedQuantity = 0, start = 0;
    QString groupKey, caption;
    bool useSetup = false, useCleanup = false;
    double minutes = -1, quantityTyped = -1;  // -1: nothing typed
};
QStringList ScheduleJobArguments(const RequestHeader& header, const StepFigures& step, const NewItemRequest& item,
                                 const QString& quantityMode, const QString& breakList);
// "OnChangeScheduledTime": the item stretched or shortened to new times of day.
QStringList ChangeTimeArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                                double startTime, double endTime, const QString& quantityMode,
                                const QString& breakList);
// "OnChangeScheduledPosition": the item moved to a new start and end on a group.
QStringList ChangePositionArguments(const RequestHeader& header, const StepSched& record, double start, double end,
                                    const QString& groupKey, const QString& breakList);
// "OnScheduledDelete".
QStringList DeleteArguments(const RequestHeader& header, const StepSched& record, const StepFigures& step,
                            const QString& quantityMode);

// The step events of the item menu by the entry's tag (18 to 24); empty for another tag.
QString StepEventName(int tag);
struct StepEventRequest {
    QString eventName, eventDateText, eventTimeText, shiftDayId, dayState;
    QString itemKey, groupKey, specialGroupKey, shownText, stepKey;
    double finishedQuantity = 0;
    // A step planned by quantity: the server counts the quantity typed as made and writes
    // the performance sheet; a time-based one counts the minutes worked.
    bool quantityBased = false;
};
// What "Close" sends: on a step planned by quantity, a quantity typed below what the item
// still has to make finishes that part only ("finish_start_step": the item goes on);
// anything else finishes the item.
QString CloseEventName(bool quantityBased, double typed, double outstanding);
// "ActivitySchedulerEvent" / "StepEvent".
QStringList StepEventArguments(const RequestHeader& header, const StepEventRequest& event);

// Where a selection or a drop on planner row `position` lands: the group (from 1), the day
// offset from the picked date, and the start and end as points in time.
struct Placement {
    int group = 1;
    int day = 0;
    double start = 0, end = 0;
};
// A selection of cells from `start` to `end` (points in time the planner gives; the day part
// may be any day of the view) on row `position`.
Placement PlaceSelection(double pickedDate, int dayCount, int position, double start, double end);
// An item dropped on row `position` keeping its times of day.
Placement PlaceMove(double pickedDate, int dayCount, int position, double startTime, double endTime);

// The quantity a quantity-based step has left to plan: QUANT0 - QUANT_SCHED + the sum of
// (QUANT0 - QUANT1) over its items (`rest`).
double RestToPlan(const StepFigures& step, double rest);

// The expression of a before-hook: "=Name(a,b,c)" with keys as they are and numbers as the
// application writes them.
QString HookExpression(const QString& hook, const QStringList& arguments);
QString HookNumber(double value);
// The hook's result lets the action go on unless it is exactly "0".
inline bool HookAllows(const QString& result)
{
    return result != u"0";
}

}  // namespace zentra::sched
