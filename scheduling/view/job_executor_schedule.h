#pragma once
// What the job executor shows of one shift day, read from the "ACTIV_EXEC" (or
// "ACTIV_EXEC_POS") reply of "LoadActivityScheduler": the shifts with their fixed breaks on
// rows of 10 minutes, one column per resource group, the work items in their group's column,
// the staffing of each group, the items waiting for a later day, the resources that may
// still be staffed and the shift day itself. No widget: the screens draw it.

#include "scheduling/schedule_records.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zentra::sched {

// The executor's rows: 10 minutes each, 6 an hour.
inline constexpr int kExecutorSlotsPerHour = 6;
// The fixed limits of the screens; a reply past them is refused with a message.
inline constexpr int kExecutorMaxShifts = 5;
inline constexpr int kExecutorMaxGroups = 10000;

struct ExecutorShift {
    QString key;
    double time1 = 0, time2 = 0;   // times of day
    int startRow = 0, endRow = 0;  // rows from midnight
    bool fixedBreak = false;
    double breakStart = 0, breakEnd = 0;     // times of day
    int breakStartRow = 0, breakEndRow = 0;  // rows from the first shown row
};

struct ExecutorItem {
    TStepSched record;
    int column = 0;             // the group's column, from 0
    double start = 0, end = 0;  // date and time in days; both 0 for an unknown state
    QString caption;
};

struct ExecutorStaffing {
    TResourcePos record;
    int column = 0;
};

struct WaitingItem {
    TStepSched record;
    QString dateText, quantityText;
};

struct StaffableResource {
    TResource record;
    QString otherShift, department;
};

// The trailer: the shift day the screen acts on.
struct ShiftDay {
    QString key, shiftKey, positionKey, dateText, state, today, time1, time2, intFixed, intTime;
    double intMin = 0;
};

struct ExecutorSchedule {
    std::vector<ExecutorShift> shifts;
    int displayStart = 0, displayEnd = 0;  // rows from midnight
    int activeStart = 0, activeEnd = 0;    // rows from the first shown row
    // Groups in reply order: group n shows in column n - 1. Held by pointer so the records
    // that name their group stay valid.
    std::vector<std::unique_ptr<TResGroup>> groups;
    std::vector<ExecutorItem> items;
    std::vector<ExecutorStaffing> staffing;
    std::vector<WaitingItem> waiting;
    std::vector<StaffableResource> resources;
    ShiftDay day;

    int RowCount() const { return displayEnd - displayStart; }
    // The row (from the first shown row) of a time of day.
    int RowOf(double timeOfDay) const;
    // The time of day at the start of a row.
    double TimeOfRow(int row) const;
    // The shift whose key the trailer names; none when it is missing.
    const ExecutorShift* CurrentShift() const;
};

// Reads `reply` (entry 0 is reply item 2) for a shift day starting on `pickedDate`;
// `withSideLists` for the department screen's reply (waiting walk and resources). Raises
// with a message when a count is no count, a time or a date is none, or a limit is passed.
ExecutorSchedule ReadExecutorSchedule(const QStringList& reply, double pickedDate, bool withSideLists);

// Where an item of that state starts and ends, and its caption; false for a state the
// screens do not know (the item shows nowhere).
bool PlaceExecutorItem(ExecutorItem& item);
// The caption background of a state ($BBGGRR table); none for an unknown state.
std::optional<QColor> ExecutorStateColour(const QString& state);
QColor StaffingColour(const QString& overtimeFlag);

}  // namespace zentra::sched
