#pragma once
// What a form's script tells the planner control with SetScheduler: an option text of
// KEY=value items separated by ";" (DATA, MODE, USERID, POSID, DAYS, VIEW), applied in that
// order whatever order the text has. Keys look up names through bound statements, and a key
// that is no integer looks nothing up.

#include <QString>

#include <functional>

namespace zentra::sched {

struct SchedulerSettings {
    QString dataGroup;  // the handle of the data group whose list holds the steps
    QString mode;
    QString userId, userName, userGroupId, userResourceId;
    QString title, positionId;
    QString specialGroupId;                  // never set by the control: it travels empty
    QString daysText = QStringLiteral("7");  // what the day-count box shows
    int dayCount = 7;
    bool viewOnly = false;
};

// One value of a statement with its parameters bound in order; empty for no row.
using ValueLookup = std::function<QString(const QString& statement, const QStringList& values)>;

void ApplySchedulerOptions(SchedulerSettings& settings, const QString& options, const ValueLookup& lookup);

inline constexpr int kMaxDays = 31;  // the day-count box's range is 1 to 31

// The day count the refresh reads back from the box: its text as an integer within the
// box's range, 1 when it is none.
int DayCountOfText(const QString& text);

}  // namespace zentra::sched
