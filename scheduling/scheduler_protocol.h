#pragma once
// The scheduler's server events as the screens send them to the server agent
// ("SERVER_AG", mode "synch"): names, argument positions and reply layouts. Parameters
// 0 to 3 are every server-agent command's header (session, action, "synch", the sender's
// user); the builders below fill them. Numbers, dates (day numbers) and times (fractions
// of a day) travel as marked number texts; keys as decimal texts, empty for none. A reply
// is read from its parameter 2 on, strictly in sequence; counts say how many rows follow.
// A failed event answers no items (parameter 2 empty) and shows its error as a pop-up.
//
// LoadActivityScheduler (mode, start, days, position, shift, staffing flag, group,
// special group, resource), per mode:
//   ACTIV_USER      item block of the group
//   ACTIV_SCHED     shift block, position walk
//   ACTIV_EXEC      shift block, position walk with staffing, waiting walk, resources, trailer
//   ACTIV_EXEC_POS  shift block, position walk with staffing, trailer
// where
//   item row (20)   STITLE SDATE1 COMM1 OV_STEP_SCHED OV_STEP SDATE2 STIME1 STIME2 RDATE1
//                   RDATE2 RTIME1 RTIME2 QUANT0(n) QUANT1(n) USE_SETUP USE_CLEANUP USE_BATCH
//                   STAT STIME(n) BREAK_TIME(n)   (dates and times as column texts)
//   item block      count, item rows
//   shift block     count, per shift OV_POS_SHIFT TIME1 TIME2 INTFIXED INTTIME INTMIN(n)
//   staffing block  count, per row SDATE1 RTITLE OV_RESOURCE_POS PERCENT(n) OV_RESOURCE
//                   OVERTIME_FLAG
//   group block     count, per group SPEC_FLAG GTITLE GID OV_POS JOB_FLAG, item block,
//                   [staffing block]
//   position walk   per level: count, keys, then each position's group block; ends with "0"
//   waiting walk    per level: count, keys, then per position: count, rows of SDATE1 COMM1
//                   QUANT0(n) OV_STEP_SCHED OV_STEP; ends with "0"
//   resources       count, per row: staffing mark, RTITLE, OV_RESOURCE, other shift, POS_D
//   trailer         shift day key, shift key, position key, start date text, day state,
//                   today, TIME1 TIME2 INTFIXED INTTIME INTMIN (INTMIN raw)
// LoadActivityCalendar (start, days, group, unused, unused integer): the item block.
// ActivitySchedulerEvent: see kEvent* below; replies per category:
//   ShiftEvent  the new day state;  StepEvent "ok", the new state;
//   MoveStep    "error" per failed check, or "ok", STIME(n), BREAK_TIME(n);
//   MoveResource "error", or "ok" [, the placement key];
//   StaffingEvent "ok" and the rows copied, or "error" and why.
// ScheduleActivities_Event: see kSchedule* below; replies:
//   OnScheduleJob              "ok" STIME BREAK_TIME QUANT_SCHED SCHED_PC item QUANT0 STITLE
//   OnChangeScheduledTime      "ok" STIME BREAK_TIME QUANT_SCHED SCHED_PC QUANT0 STITLE
//   OnChangeScheduledPosition  "ok" STIME BREAK_TIME
//   OnScheduledDelete          "ok" QUANT_SCHED SCHED_PC

#include <QString>
#include <QStringList>

namespace zentra::sched {

inline const QString kLoadSchedulerEvent = QStringLiteral("LoadActivityScheduler");
inline const QString kLoadCalendarEvent = QStringLiteral("LoadActivityCalendar");
inline const QString kActivityEvent = QStringLiteral("ActivitySchedulerEvent");
inline const QString kScheduleEvent = QStringLiteral("ScheduleActivities_Event");

// The time-out, in seconds, a screen allows its own LoadActivityScheduler call.
inline constexpr int kLoadSchedulerTimeoutSeconds = 100000;

// Load modes.
inline const QString kModeUser = QStringLiteral("ACTIV_USER");
inline const QString kModeSched = QStringLiteral("ACTIV_SCHED");
inline const QString kModeExec = QStringLiteral("ACTIV_EXEC");
inline const QString kModeExecPos = QStringLiteral("ACTIV_EXEC_POS");

// Fixed limits: the groups a screen holds, the shifts of a position, the breaks of a break
// list.
inline constexpr int kMaxGroups = 1000;
inline constexpr int kMaxShifts = 5;
inline constexpr int kMaxBreaks = 5;

struct LoadRequest {
    QString mode;
    double startDate = 0;  // day number
    int days = 1;
    QString position;  // POS_D of the root position
    QString shift;     // SDESCR
    int staffingMark = 0;
    QString group, specialGroup, resource;
};
QStringList LoadSchedulerArguments(const QString& session, const QString& user, const LoadRequest& request);
QStringList LoadCalendarArguments(const QString& session, const QString& user, double startDate, int days,
                                  const QString& group);

// ActivitySchedulerEvent arguments from 4 on.
enum ActivityArg {
    kArgCategory = 4,
    kArgEvent = 5,
    kArgEventDate = 6,
    kArgEventTime = 7,
    kArgShiftDay = 8,
    kArgDayState = 9,
    kArgListA = 10,
    kArgListB = 11,
    kArgNumber = 12,        // produced quantity (finish_step), current BREAK_TIME (MoveStep)
    kArgStepOrBreaks = 13,  // step key (finish_step), break list (MoveStep)
    kArgComment = 15,
    kArgObject = 16,
    kArgTimeBased = 17,  // "0": a time-based item
};
inline const QString kShiftEvent = QStringLiteral("ShiftEvent");
inline const QString kStepEvent = QStringLiteral("StepEvent");
inline const QString kMoveStep = QStringLiteral("MoveStep");
inline const QString kMoveResource = QStringLiteral("MoveResource");
// The staffing of a copied shift day (list A item 1) put on the event's shift day in place
// of its own, in one transaction; refused on a working day and onto the copied day itself.
inline const QString kStaffingEvent = QStringLiteral("StaffingEvent");
inline const QString kPasteStaffing = QStringLiteral("paste_staffing");

// List A: 1 item, 2 resource, 3 percentage, 4 group (source), 5 target group, 6 special
// group (source), 7 target special group, 8 job text. List B of a resource move: 1 target
// group, 2 placement, 3 PERCENT, 4 resource, 5 target special group, 6 SPEC_FLAG,
// 7 SPEC_JOB, 8 OVERTIME_FLAG; of a step move: 1 item, 2 target group.
struct ActivityEvent {
    QString category, event;
    double date = 0, time = 0;
    QString shiftDay, dayState;
    QStringList listA, listB;  // up to eight items each
    double number = 0;
    QString stepOrBreaks;
    QString comment, object;
    QString timeBased = QStringLiteral("1");
};
QStringList ActivityEventArguments(const QString& session, const QString& user, const ActivityEvent& event);

// ScheduleActivities_Event sub-events (argument 4).
inline const QString kOnScheduleJob = QStringLiteral("OnScheduleJob");
inline const QString kOnChangeScheduledTime = QStringLiteral("OnChangeScheduledTime");
inline const QString kOnChangeScheduledPosition = QStringLiteral("OnChangeScheduledPosition");
inline const QString kOnScheduledDelete = QStringLiteral("OnScheduledDelete");

struct ScheduleJob {  // OnScheduleJob
    QString step;
    double quantity = 0, stepScheduled = 0, setupMinutes = 0, cleanupMinutes = 0, ratePerHour = 0;
    double start = 0;  // date and time, days
    QString group;
    int useSetup = 0, useCleanup = 0;
    double minutes = -1;  // negative: from the quantity
    double stepQuantity = 0;
    QString caption, quantityMode, breaks;
};
struct ChangeScheduledTime {  // OnChangeScheduledTime
    QString item, step;
    double itemQuantity = 0, stepQuantity = 0, stepScheduled = 0, setupMinutes = 0, cleanupMinutes = 0, ratePerHour = 0,
           newStartTime = 0, newEndTime = 0, itemDate = 0, breakTime = 0;
    int useSetup = 0, useCleanup = 0;
    QString caption, quantityMode, breaks;
};
struct ChangeScheduledPosition {  // OnChangeScheduledPosition
    QString item;
    double newStart = 0, newEnd = 0;  // date and time, days
    QString group;
    double breakTime = 0;
    QString breaks;
};
struct ScheduledDelete {  // OnScheduledDelete
    QString item, step;
    double itemQuantity = 0, stepQuantity = 0;
    QString quantityMode;
};
QStringList ScheduleArguments(const QString& session, const QString& user, const ScheduleJob& job);
QStringList ScheduleArguments(const QString& session, const QString& user, const ChangeScheduledTime& change);
QStringList ScheduleArguments(const QString& session, const QString& user, const ChangeScheduledPosition& move);
QStringList ScheduleArguments(const QString& session, const QString& user, const ScheduledDelete& removal);

}  // namespace zentra::sched
