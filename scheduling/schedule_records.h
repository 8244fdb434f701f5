#pragma once
// The records the scheduler screens make from the server's replies, one per reply row,
// attached to the planner item or list entry that shows it. Keys and column values are
// kept as received (texts); dates, times and durations as days, quantities as numbers.
// The screens own the drawing: `view` is theirs to set and read.

#include <QString>

namespace zentra::sched {

// A resource offered to the shop floor's staffing.
struct TResource {
    QString key;       // OV_RESOURCE
    QString title;     // RTITLE
    QString overtime;  // "1": the resource works another shift today
    const void* view = nullptr;
};

// A group row of the position tree: a plain resource group or a special group.
struct TResGroup {
    QString specFlag;    // "0" plain, "1" special
    QString groupKey;    // OV_RESOURCE_GROUP, empty for a special group
    QString specialKey;  // OV_POS_RGROUP_SPEC, empty for a plain group
    QString jobFlag;     // "1": a resource placed in it carries a job text
    QString title;       // GTITLE
    QString position;    // OV_POS
    // The key items and staffing of the group name: the special key for a special group.
    const QString& key() const { return specFlag == u"1" ? specialKey : groupKey; }
};

// A step offered for scheduling.
struct TStep {
    QString key;              // OV_STEP
    QString groupKey;         // OV_RESOURCE_GROUP
    QString description;      // STEP_DESCR
    double quantity = 0;      // QUANT0 of the step
    double scheduled = 0;     // QUANT_SCHED
    double scheduledPc = 0;   // SCHED_PC
    double setupMinutes = 0;  // of its standard
    double cleanupMinutes = 0;
    double ratePerHour = 0;
    QString quantityMode;  // "1" quantity-based, "" or "0" time-based
};

// A scheduled item (a row of OV_STEP_SCHED).
struct TStepSched {
    QString caption;  // STITLE
    QString key;      // OV_STEP_SCHED
    QString stepKey;  // OV_STEP
    double sdate1 = 0, sdate2 = 0, stime1 = 0, stime2 = 0;
    double rdate1 = 0, rdate2 = 0, rtime1 = 0, rtime2 = 0;
    bool hasBreak = false;
    double breakTime = 0;  // days
    double span = 0;       // STIME, days, the break included
    QString state;         // STAT
    double quantity = 0;   // QUANT0
    double produced = 0;   // QUANT1
    QString shownText;     // STITLE, or the step's COMM when the caption is empty
    QString groupKey;
    const TResGroup* group = nullptr;
    bool useSetup = false, useCleanup = false, useBatch = false;
    const void* view = nullptr;
};

// A resource placed in a group on the shift day (a row of OV_RESOURCE_POS).
struct TResourcePos {
    QString key;          // OV_RESOURCE_POS
    QString resourceKey;  // OV_RESOURCE
    double percent = 0;
    QString caption;   // RTITLE, " : " and the percentage
    QString overtime;  // OVERTIME_FLAG
    const TResGroup* group = nullptr;
    const void* view = nullptr;
};

}  // namespace zentra::sched
