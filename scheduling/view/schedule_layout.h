#pragma once
// The arithmetic of the planner control, with no widget in sight: how the reply of
// "LoadActivityScheduler" becomes planner positions, header groups, shift bands and items;
// the display unit's zoom steps; the item colours by activity state. The control and its
// tests share these functions, so the widget only draws what they computed.

#include "scheduling/scheduler_protocol.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zentra::sched {

// The control shows kModeUser (one user's calendar, time-based items) and kModeSched (a
// position's groups over its shifts); the limits on shifts and groups are the protocol's.
inline constexpr int kMaxPositionsPerLevel = 1000;
inline constexpr int kFirstDisplayUnit = 10;  // minutes per slot when the control is built

// The display unit moves by 5 minutes between 5 and 30; none when the step would leave that
// range (the control beeps instead).
std::optional<int> ZoomedIn(int unitMinutes);
std::optional<int> ZoomedOut(int unitMinutes);
inline int SlotsPerHour(int unitMinutes)
{
    return 60 / unitMinutes;
}

// One shift of the position as the reply sends it, with its fixed break worked out. Break
// slots count from the first displayed slot; break start and end are times of day in days.
struct ShiftEntry {
    QString key, time1, time2, intFixed, intTime, intMin;
    double breakStart = 0, breakEnd = 0;
    int breakStartSlot = 0, breakEndSlot = 0;
    bool HasFixedBreak() const { return intFixed == u"1"; }
};

// The time axis in slots of the display unit, counted from midnight: what is shown and the
// active band from the first shift's whole hour for the shifts' length.
struct TimeAxis {
    int displayStart = 0, displayEnd = 0;
    int activeStart = 0, activeEnd = 0;
};
// The axis of a day's shifts; the axis of a whole day when there are none.
TimeAxis AxisOfShifts(const std::vector<ShiftEntry>& shifts, int slotsPerHour);
// Fills each shift's break from its fixed-break settings, relative to the axis.
void PlaceBreaks(std::vector<ShiftEntry>& shifts, const TimeAxis& axis, int slotsPerHour);

// A resource group of the schedule (the reply's group row), numbered from 1 in reply order.
struct ResGroup {
    QString plainFlag = QStringLiteral("0");
    QString title, groupKey, specialGroupKey, positionKey, jobFlag;
};

// One scheduled work item (a row of OV_STEP_SCHED) and where the planner shows it.
struct StepSched {
    QString title, comm1, itemKey, stepKey, state;
    double sdate1 = 0, sdate2 = 0, rdate1 = 0, rdate2 = 0;
    double stime1 = 0, stime2 = 0, rtime1 = 0, rtime2 = 0;  // times of day
    double quant0 = 0, quant1 = 0, stime = 0, breakTime = 0;
    bool useSetup = false, useCleanup = false, useBatch = false;
    bool HasBreak() const { return breakTime > 0; }
    QString ShownText() const { return title.isEmpty() ? comm1 : title; }

    int group = 0;     // into ScheduleLayout::groups, from 1
    QString groupKey;  // the group it is planned on
    int position = 0;  // planner row: (group - 1) * days + day
    QString caption;   // what the item shows
};

// What one load shows.
struct ScheduleLayout {
    std::vector<ShiftEntry> shifts;
    bool hasShifts = false;  // the reply held a shift block (schedule mode)
    TimeAxis axis;
    std::vector<ResGroup> groups;       // in reply order, from index 0 = group 1
    std::vector<QString> headerGroups;  // the header groups left after equal captions go
    QStringList positionCaptions;       // "" for the corner, then "ddd d/m" per position
    QStringList groupCaptionList;       // the ten rotated-title slots ("1" .. "10" at first)
    int positionCount = 0;              // rows of the planner
    std::vector<StepSched> items;
};

// What the reader needs of the control.
struct ReadContext {
    QString mode;
    double pickedDate = 0;  // whole days
    int dayCount = 7;
    int slotsPerHour = 6;
    QString userName, userGroupId;  // the calendar mode's one group
    int previousPositionCount = 0;  // kept when the reply lists no group
};

// Reads a "LoadActivityScheduler" reply from `first` (an index into `reply`, whose entry i
// is reply item i + 1). Counts must be integers and dates and times valid, else it raises
// naming the item; more than five shifts, a thousand groups or a thousand positions in one
// level are refused the same way. Dates and times are read in the application's formats.
ScheduleLayout ReadSchedule(const QStringList& reply, int first, const ReadContext& context);

// The rotated group title drawn in header cell `cell` (0 the corner, positions from 1):
// the caption-list entry cell / days when cell is a multiple of the day count.
QString RotatedHeaderTitle(const ScheduleLayout& layout, int cell, int dayCount);

// The colour of an activity state ($BBGGRR table of the planner); none leaves the item's
// colour as it is.
std::optional<QColor> StateColour(const QString& state);
QColor BreakColour();    // fixed breaks
QColor NewItemColour();  // an item before its state is known
// A $BBGGRR colour value as Qt's colour.
QColor ColourOfBgr(unsigned value);

}  // namespace zentra::sched
