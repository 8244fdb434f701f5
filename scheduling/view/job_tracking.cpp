/*
 * Loads a user's activities and the time rows of one day, keeps neighbouring rows joined end to
 * start, checks them and packs them into one text for the server. Times travel as texts and become
 * day fractions only for comparing and subtracting. The chaining functions change the caller's
 * rows in place and leave an odd result standing, while CheckTimeRows decides whether the day can
 * be stored. It should therefore run before TimeRowsText, which checks nothing itself.
 */
#include "scheduling/view/job_tracking.h"

#include "core/context/zthread.h"
#include "scheduling/schedule_sql.h"
#include "storage/query/zquery.h"
#include "storage/sql/db_connection.h"
#include "storage/sql/sql_literal.h"

#include <QTime>

#include <cmath>

namespace zentra::sched {

namespace {

// The difference of two day fractions times 24: "08:30" to "10:00" gives "1.5", or "01.50" in the
// fixed format. Fifteen digits hide the rounding noise of the fractions. An unreadable time gives
// an empty text, and an end before its start gives negative hours, which CheckTimeRows refuses.
QString hoursBetween(const QString& from, const QString& to, bool fixedFormat)
{
    const std::optional<double> t1 = TimeOfText(from), t2 = TimeOfText(to);
    if (!t1 || !t2)
        return {};
    const double hours = (*t2 - *t1) * 24;
    return fixedFormat ? QString::asprintf("%05.2f", hours) : QString::number(hours, 'g', 15);
}

// A stored time as the window's times are typed, "HH:mm"; an unreadable one as it is.
QString shortTime(const QString& text)
{
    // Rounds to whole milliseconds instead of cutting them, as a fraction a hair too small would
    // otherwise show the minute before. Seconds are dropped: "08:30:45" becomes "08:30".
    const std::optional<double> time = TimeOfText(text);
    return time
               ? QTime::fromMSecsSinceStartOfDay(int(std::lround(*time * 86400000.0))).toString(QStringLiteral("HH:mm"))
               : text;
}

}  // namespace

std::vector<TrackedActivity> LoadTrackedActivities(TZThread& session, const QString& userName, double today,
                                                   const QString& hoursText)
{
    const ScheduleSql sql(session);
    std::vector<TrackedActivity> activities;
    // The first half takes steps finished on the day, not cancelled, in a process still open, that
    // are the user's or nobody's. The second takes unfinished steps: the user's own where the
    // position has no user or is his, and nobody's where the position is his. UNION also drops the
    // equal rows that the joins to positions and users can produce.
    const QString statement =
        QStringLiteral(
            "SELECT OV_STEP.ACTIVITY, OV_STEP.COMM, OV_STEP.OV_STEP, OV_STEP.QUANT_MEAS "
            "FROM (OV_STEP LEFT JOIN OV_PROCESS ON OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS) LEFT JOIN OV_BUSINESS "
            "ON OV_STEP.OV_BUSINESS = OV_BUSINESS.OV_BUSINESS "
            "WHERE ((((OV_STEP.UNAME)=:U1) AND ((OV_STEP.FINISHED)=1) AND ((OV_STEP.ISTEP)=0) AND "
            "((OV_PROCESS.FINISHED)=0) AND ((OV_STEP.CANCELED) Is Null)) OR (((OV_STEP.UNAME) Is Null Or "
            "(OV_STEP.UNAME)='') AND ((OV_STEP.FINISHED)=1) AND ((OV_STEP.ISTEP)=0) AND ((OV_PROCESS.FINISHED)=0) AND "
            "((OV_STEP.CANCELED) Is Null))) AND (OV_STEP.FINISHED_AT_DATE = %1) "
            "UNION "
            "SELECT OV_STEP.ACTIVITY, OV_STEP.COMM, OV_STEP.OV_STEP, OV_STEP.QUANT_MEAS "
            "FROM (((OV_STEP LEFT JOIN OV_PROCESS ON OV_STEP.OV_PROCESS = OV_PROCESS.OV_PROCESS) "
            "LEFT JOIN OV_POS ON OV_STEP.RNAME = OV_POS.POS_D) LEFT JOIN (OV_ORGAN LEFT JOIN OV_USER "
            "ON OV_ORGAN.KUSER = OV_USER.OV_USER) ON OV_POS.OV_POS = OV_ORGAN.OV_POS) LEFT JOIN OV_BUSINESS "
            "ON OV_STEP.OV_BUSINESS = OV_BUSINESS.OV_BUSINESS "
            "WHERE (((OV_USER.UNAME) Is Null) AND ((OV_STEP.UNAME)=:U2) AND ((OV_STEP.FINISHED)=0) AND "
            "((OV_STEP.ISTEP)=0)) OR (((OV_USER.UNAME)=:U3) AND ((OV_STEP.UNAME)=OV_USER.UNAME) AND "
            "((OV_STEP.FINISHED)=0) AND ((OV_STEP.ISTEP)=0)) OR (((OV_USER.UNAME)=:U4) AND ((OV_STEP.UNAME) Is Null "
            "Or (OV_STEP.UNAME)='') AND ((OV_STEP.FINISHED)=0) AND ((OV_STEP.ISTEP)=0))")
            .arg(sql.date(std::floor(today)));
    // The statement names the user in four places, each a parameter of its own, so the name is
    // given four times.
    sql.forEach(statement, {userName, userName, userName, userName}, [&](TZQuery& q) {
        activities.push_back({Text(q, QStringLiteral("OV_STEP")), Text(q, QStringLiteral("ACTIVITY")),
                              Text(q, QStringLiteral("COMM")), Text(q, QStringLiteral("QUANT_MEAS"))});
    });
    // Added after the query, so it comes last and is there even for a user without steps. Its
    // measure is `hoursText`, which makes time rows created from it count in hours.
    activities.push_back({QString(), kOtherActivities, QString(), hoursText});
    return activities;
}

// The user is found through the resource group whose RTYPE is 'OV_USER' and whose RECID is his
// key. The step is joined loosely so that records without one stay in the list. The order by start
// time matters, since the chaining and the checks treat neighbours in the list as neighbours in
// time.
std::vector<TimeRow> LoadTimeRows(TZThread& session, const QString& userName, double day, const QString& hoursText)
{
    std::vector<TimeRow> rows;
    const ScheduleSql schedule(session);
    schedule.forEach(
        // The step's columns by names of their own: the joined tables have columns of the
        // same names, which the database would rename ("ACTIVITY:1").
        QStringLiteral("SELECT OV_STEP_SCHED.OV_STEP AS STEP_KEY, OV_STEP.ACTIVITY AS STEP_ACTIVITY, "
                       "OV_STEP.QUANT_MEAS AS STEP_MEASURE, OV_STEP_SCHED.COMM AS COMM1, "
                       "OV_STEP.COMM AS STEP_COMM, OV_USER.UNAME, OV_STEP_SCHED.RDATE1, OV_STEP_SCHED.RTIME1, "
                       "OV_STEP_SCHED.RTIME2, OV_STEP_SCHED.QUANT1 "
                       "FROM OV_USER INNER JOIN ((OV_STEP_SCHED LEFT JOIN OV_STEP ON OV_STEP_SCHED.OV_STEP = "
                       "OV_STEP.OV_STEP) INNER JOIN OV_RESOURCE_GROUP ON OV_STEP_SCHED.OV_RESOURCE_GROUP = "
                       "OV_RESOURCE_GROUP.OV_RESOURCE_GROUP) ON OV_USER.OV_USER = OV_RESOURCE_GROUP.RECID "
                       "WHERE (((OV_RESOURCE_GROUP.RTYPE)='OV_USER') AND ((OV_USER.UNAME)=:U)) "
                       "AND (OV_STEP_SCHED.RDATE1 = %1) "
                       "ORDER BY OV_STEP_SCHED.RDATE1, OV_STEP_SCHED.RTIME1")
            .arg(u'\'' + sql::SqlDateLiteral(session.SqlFlavour, std::floor(day)) + u'\''),
        {userName}, [&](TZQuery& q) {
            TimeRow row;
            row.stepKey = Text(q, QStringLiteral("STEP_KEY"));
            row.activity = row.stepKey.isEmpty() ? kOtherActivities : Text(q, QStringLiteral("STEP_ACTIVITY"));
            row.comments = Text(q, QStringLiteral("STEP_COMM"));
            // Both times are brought to one form because CheckTimeRows compares an end with the
            // next start as texts: "08:30:00" beside "08:30" would be refused.
            row.time1 = shortTime(Text(q, QStringLiteral("RTIME1")));
            row.time2 = shortTime(Text(q, QStringLiteral("RTIME2")));
            row.quant = Text(q, QStringLiteral("QUANT1"));
            row.measure = row.stepKey.isEmpty() ? hoursText : Text(q, QStringLiteral("STEP_MEASURE"));
            // The record's own comment; `comments` above holds the step's.
            row.extra = Text(q, QStringLiteral("COMM1"));
            rows.push_back(row);
        });
    return rows;
}

std::optional<double> TimeOfText(const QString& text)
{
    // A time the database renders with its day ("30/12/1899 08:00:00") counts by its time.
    const QString t = text.trimmed().section(u' ', -1);
    // The whole text must fit a format. "08:30" gives 30600000 / 86400000, about 0.354, while
    // "24:00" and an empty text fit none.
    for (const char* format : {"H:mm", "HH:mm", "H:mm:ss", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(format));
        if (time.isValid())
            return time.msecsSinceStartOfDay() / 86400000.0;
    }
    return std::nullopt;
}

// The new start must already be in `row`, as it is copied from there. With 08:00 in the row before
// and 09:30 typed here, that row ends at 09:30 with quantity "1.5". A cleared or unreadable time
// is copied as well, but the old quantity then stays. The first row has nothing before it and
// changes nothing.
void ChainTimeRows(std::vector<TimeRow>& rows, int row, const QString& hoursText)
{
    if (row < 1 || row >= int(rows.size()))
        return;
    TimeRow& before = rows[size_t(row - 1)];
    before.time2 = rows[size_t(row)].time1;
    if (!before.time1.isEmpty() && !before.time2.isEmpty() && before.measure == hoursText) {
        const QString hours = hoursBetween(before.time1, before.time2, false);
        if (!hours.isEmpty())
            before.quant = hours;
    }
}

// Changes the moved row alone; its neighbours keep their times. Placed between a row ending at
// 09:00 and one starting at 10:30, it gets these two times and "01.50". At either end of the list
// the open side and the quantity are emptied for the user to fill in.
void RechainMovedRow(std::vector<TimeRow>& rows, int row, const QString& hoursText)
{
    if (row < 0 || row >= int(rows.size()))
        return;
    TimeRow& moved = rows[size_t(row)];
    if (moved.measure != hoursText)
        return;
    const bool first = row == 0, last = row == int(rows.size()) - 1;
    moved.time1 = first ? QString() : rows[size_t(row - 1)].time2;
    moved.time2 = last ? QString() : rows[size_t(row + 1)].time1;
    moved.quant = first || last ? QString() : hoursBetween(moved.time1, moved.time2, true);
}

// Stops at the first problem, going row by row, so a row is compared with the one before only
// after that one has passed its own checks. An empty list has no problem.
std::optional<TimeRowProblem> CheckTimeRows(const std::vector<TimeRow>& rows)
{
    constexpr int kTime1 = 3, kTime2 = 4, kQuant = 5;
    for (int i = 0; i < int(rows.size()); ++i) {
        const TimeRow& row = rows[size_t(i)];
        const std::optional<double> t1 = TimeOfText(row.time1), t2 = TimeOfText(row.time2);
        auto problem = [i](std::vector<std::pair<int, int>> cells, const char* text) {
            return TimeRowProblem{i, std::move(cells), QString::fromLatin1(text)};
        };
        if (!t1)
            return problem({{i, kTime1}}, "problem in time1!");
        if (!t2)
            return problem({{i, kTime2}}, "problem in time2!");
        if (row.quant.trimmed().isEmpty())
            return problem({{i, kQuant}}, "problem in quantity!");
        bool isNumber = false;
        const double quant = row.quant.trimmed().toDouble(&isNumber);
        // Only an empty or a negative quantity is refused; 0 and a text that is no number pass.
        if (isNumber && quant < 0)
            return problem({{i, kQuant}}, "problem in quantity!");
        if (!(*t2 > *t1))
            return problem({{i, kTime1}, {i, kTime2}}, "problem in time1 >= time2!");
        if (i > 0) {
            const TimeRow& before = rows[size_t(i - 1)];
            const std::optional<double> before1 = TimeOfText(before.time1);
            if (!before1 || !(*before1 < *t1))
                return problem({{i - 1, kTime1}, {i, kTime1}}, "problem in time1 succesion!");
            // Compared as texts, not as times, so "8:30" after "08:30" is refused. ChainTimeRows
            // copies the typed text unchanged, which keeps such a pair equal.
            if (row.time1 != before.time2)
                return problem({{i, kTime1}, {i - 1, kTime2}}, "problem in time1, time2 succesion!");
        }
    }
    return std::nullopt;
}

// The character 1 stands between the items, with none after the last. One row gives six items, the
// count "1" and its five texts; no rows give just "0".
QString TimeRowsText(const std::vector<TimeRow>& rows)
{
    QStringList items;
    int count = 0;
    for (const TimeRow& row : rows) {
        items << row.stepKey << row.time1 << row.time2 << row.quant << row.extra;
        ++count;
    }
    items.prepend(QString::number(count));
    return items.join(QChar(1));
}

}  // namespace zentra::sched
