/*
 * Builds the replies for the scheduler screens as one flat run of texts, in which lists are
 * preceded by their counts. Both loads open a transaction, read the day range, create missing days
 * where the mode calls for it, and commit once the reply is complete. In SchedulerLoad the user
 * mode answers at once with one group's items; the other modes find the root position, write its
 * shifts, read the position tree and walk it. The steps share the root, range, shift day, child
 * lists and reply, so their order decides both what a later step can rely on and how the reply is
 * laid out.
 */
#include "scheduling/activity_scheduler_load.h"

#include "comm/command.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/db/field.h"
#include "platform/format/date_text.h"
#include "platform/format/format_settings.h"
#include "platform/format/marked_number.h"
#include "platform/format/number_text.h"
#include "scheduling/activity_states.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_protocol.h"
#include "storage/query/zquery.h"
#include "storage/sql/session_transaction.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <cmath>

namespace zentra::sched {

namespace {

// The order of the calls is the layout of the reply, since nothing in it is named. rows() sends
// the number of rows but not their width, which the reader has to know: two rows of three items
// become seven texts, "2" and the six items.
class Reply {
public:
    void add(const QString& text) { AddCommandString(*m_command, text); }
    void count(qsizetype n) { add(QString::number(n)); }
    void rows(const QList<QStringList>& rows)
    {
        count(rows.size());
        for (const QStringList& row : rows)
            for (const QString& item : row)
                add(item);
    }
    CommandReply finish() { return m_command; }

private:
    CommandReply m_command = std::make_shared<TCommand>(NewCommand(0));
};

QString n(double value)
{
    return MarkedNumberText(value);
}

struct Range {
    double start = 0, end = 0;
    int days = 0;
};

// The two loads keep the start and the number of days at different places in their parameters,
// hence the indexes.
Range readRange(const QStringList& p, int startIndex, int daysIndex)
{
    Range r;
    // Dropping the time of day makes the start a whole day number, which the day-by-day loop and
    // the lookup of present days rely on.
    r.start = std::floor(MarkedTextToFloat(p.value(startIndex)));
    r.days = Integer(p.value(daysIndex), QStringLiteral("the number of days"));
    // Checked before anything is written, because creating calendar days can insert a row for each
    // day of the range.
    if (r.days < 0 || r.days > kMaxLoadDays)
        throw Exception(QStringLiteral("A schedule covers from 0 to %1 days, not %2").arg(kMaxLoadDays).arg(r.days));
    // Both ends belong to the range: 7 days from 45000 end at 45006. With 0 days the end lies one
    // day before the start, so the range is empty.
    r.end = r.start + r.days - 1;
    return r;
}

using RowsByKey = QHash<QString, QList<QStringList>>;

// The number of columns sent per item. The query selects one more, the group key at index 20,
// which only sorts the rows into the map. A column added to the reply moves that index too.
constexpr int kItemRowSize = 20;

// The item rows of the groups over the range, by group key (a special group's items
// carry its key in OV_RESOURCE_GROUP).
RowsByKey itemsOfGroups(const ScheduleSql& db, const QStringList& groups, const Range& r)
{
    RowsByKey items;
    // Nothing can match without groups or days, so no statement is sent.
    if (groups.isEmpty() || r.days == 0)
        return items;
    // An item belongs to the range by its SDATE1 alone; one that starts earlier and runs into the
    // range is not included.
    db.forEach(
        QStringLiteral("SELECT S.STITLE, S.SDATE1, P.COMM AS COMM1, S.OV_STEP_SCHED, S.OV_STEP, S.SDATE2, S.STIME1, "
                       "S.STIME2, S.RDATE1, S.RDATE2, S.RTIME1, S.RTIME2, S.QUANT0, S.QUANT1, S.USE_SETUP, "
                       "S.USE_CLEANUP, S.USE_BATCH, S.STAT, S.STIME, S.BREAK_TIME, S.OV_RESOURCE_GROUP FROM OV_STEP P "
                       "INNER JOIN OV_STEP_SCHED S ON P.OV_STEP = S.OV_STEP WHERE (S.OV_RESOURCE_GROUP IN (%1)) AND "
                       "(S.SDATE1 >= %2) AND (S.SDATE1 <= %3) ORDER BY S.OV_STEP_SCHED")
            .arg(KeyList(groups), db.date(r.start), db.date(r.end)),
        {}, [&](TZQuery& q) {
            // The columns are selected in the reply's order, the group last: read by place.
            QStringList row;
            row.reserve(kItemRowSize);
            for (int i = 0; i < kItemRowSize; ++i) {
                const QString text = q.Field(i).asString();
                // These places are QUANT0, QUANT1, STIME and BREAK_TIME, which are sent in the
                // reply's number format. They have to be changed together with the order of the
                // SELECT.
                const bool number = i == 12 || i == 13 || i == 18 || i == 19;
                row << (number ? n(StrToFloatApp(text, 0)) : text);
            }
            items[q.Field(kItemRowSize).asString()].append(row);
        });
    return items;
}

// `specFlag` is "1" for a group from OV_POS_RGROUP_SPEC and "0" for a plain one, whose `jobFlag`
// is "0" as well. Groups are filled by position in braces, so the order of the fields matters.
struct Group {
    QString specFlag, title, key, position, jobFlag;
};

// Filled only in the two exec modes; in the others all three texts stay empty, and no shift
// matches them.
struct ShiftDay {
    QString key, shift, state;
};

// The users' calendar days of the range that do not exist yet; staffed with the group
// and resource when `staff`.
void createCalendarDays(const ScheduleSql& db, const Range& r, bool staff, const QString& group,
                        const QString& resource)
{
    if (r.days == 0)
        return;
    // The days already there are read once as whole numbers, so a repeated load of the same range
    // inserts nothing.
    QSet<qint64> present;
    db.forEach(QStringLiteral("SELECT SDATE1 FROM OV_POS_SHIFT_DAY WHERE (OV_POS = 0) AND (OV_POS_SHIFT = 0) AND "
                              "(SDATE1 >= %1) AND (SDATE1 <= %2)")
                   .arg(db.date(r.start), db.date(r.end)),
               {}, [&](TZQuery& q) { present.insert(qint64(std::floor(Days(q, QStringLiteral("SDATE1"))))); });
    // The end is included. For 3 days from 45000 with 45001 present, rows are inserted for 45000
    // and 45002.
    for (double day = r.start; day <= r.end; ++day) {
        if (present.contains(qint64(day)))
            continue;
        // The zeros for position and shift are what the query above filters on; with other values
        // the next load would not find the day and would insert it again.
        db.execute(QStringLiteral("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT, OV_POS, SSTATUS, SDATE1) VALUES (0, 0, "
                                  ":STATE, %1)")
                       .arg(db.date(day)),
                   {kWorking});
        // Only days inserted here are staffed. A day that was already present keeps its staffing
        // as it is, even when this load names another group or resource.
        if (!staff)
            continue;
        // Read before the next insert, since the staffing row must point to the day just created.
        const QString dayKey = db.lastKey(QStringLiteral("OV_POS_SHIFT_DAY"));
        db.execute(QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, "
                                  "PERCENT, SPEC_FLAG) VALUES (:D, :G, :R, 100, '0')"),
                   {dayKey, group, resource});
    }
}

// Serves one request: run() is called once, and its steps fill the members for one another. The
// parameters are held by reference and must outlive the object.
class SchedulerLoad {
public:
    SchedulerLoad(TZThread& session, const QStringList& p) : m_db(session), m_p(p) {}

    // The root comes first because the shift day is looked up under it. The shift day comes before
    // the shifts, which pick out its row for the trailer, and the tree must be read before either
    // walk.
    CommandReply run()
    {
        const QString mode = m_p.value(4);
        m_range = readRange(m_p, 5, 6);
        // Read in every mode, so a bad text fails whatever the mode.
        m_staffingMark = Integer(m_p.value(9), QStringLiteral("the staffing flag"));
        // Both exec modes have a shift day, staffing and a trailer; only kModeExec also sends the
        // waiting items and the resources.
        m_exec = mode == kModeExec || mode == kModeExecPos;
        // This mode needs no position tree: it makes sure the days exist, staffed with the given
        // resource, and sends the items of the one group.
        if (mode == kModeUser) {
            const QString group = Key(m_p.value(10), QStringLiteral("a resource group"));
            createCalendarDays(m_db, m_range, true, group, Key(m_p.value(12), QStringLiteral("a resource")));
            const RowsByKey items = itemsOfGroups(m_db, {group}, m_range);
            m_reply.rows(items.value(group));
            return m_reply.finish();
        }
        // An unknown mode fails here, before any row has been created.
        if (mode != kModeSched && !m_exec)
            throw Exception(QStringLiteral("\"%1\" is not a mode of the scheduler's load").arg(mode));
        findRoot();
        if (m_exec)
            findShiftDay();
        addShifts();
        readTree();
        walkPositions(mode);
        if (mode == kModeExec) {
            walkWaiting();
            addResources();
        }
        if (m_exec)
            addTrailer();
        return m_reply.finish();
    }

private:
    // Ordering by key keeps the choice the same from load to load when several positions share the
    // name.
    void findRoot()
    {
        m_root = m_db.value(QStringLiteral("SELECT OV_POS FROM OV_POS WHERE (POS_D = :NAME) ORDER BY OV_POS"),
                            {m_p.value(7)});
        if (m_root.isEmpty())
            throw Exception(QStringLiteral("There is no position \"%1\"").arg(m_p.value(7)));
    }

    // Only the first day of the range counts here, however many days are asked for. The root must
    // already be known, because the shift is searched by name under it.
    void findShiftDay()
    {
        m_day.shift = m_db.value(
            QStringLiteral("SELECT OV_POS_SHIFT FROM OV_POS_SHIFT WHERE (OV_POS = :P) AND (SDESCR = :NAME) ORDER BY "
                           "OV_POS_SHIFT"),
            {m_root, m_p.value(8)});
        if (m_day.shift.isEmpty())
            throw Exception(QStringLiteral("The position has no shift \"%1\"").arg(m_p.value(8)));
        const QString where = QStringLiteral("WHERE (OV_POS = :P) AND (OV_POS_SHIFT = :S) AND (SDATE1 = %1)")
                                  .arg(m_db.date(m_range.start));
        bool found = false;
        m_db.forEach(QStringLiteral("SELECT OV_POS_SHIFT_DAY, SSTATUS FROM OV_POS_SHIFT_DAY %1 ORDER BY "
                                    "OV_POS_SHIFT_DAY")
                         .arg(where),
                     {m_root, m_day.shift}, [&](TZQuery& q) {
                         // Every matching row is visited, so the later ones are passed over and
                         // the day with the lowest key is kept.
                         if (found)
                             return;
                         found = true;
                         m_day.key = Text(q, QStringLiteral("OV_POS_SHIFT_DAY"));
                         m_day.state = Text(q, QStringLiteral("SSTATUS"));
                     });
        if (found)
            return;
        m_db.execute(QStringLiteral("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT, OV_POS, SSTATUS, SDATE1) VALUES (:S, "
                                    ":P, :STATE, %1)")
                         .arg(m_db.date(m_range.start)),
                     {m_day.shift, m_root, kNonStarted});
        m_day.key = m_db.lastKey(QStringLiteral("OV_POS_SHIFT_DAY"));
        // Set to what was just inserted, so the trailer reads the same for a new day as for one
        // found in the table.
        m_day.state = kNonStarted;
    }

    void addShifts()
    {
        QList<QStringList> shifts;
        m_db.forEach(QStringLiteral("SELECT * FROM OV_POS_SHIFT WHERE (OV_POS = :P) ORDER BY OV_POS_SHIFT"), {m_root},
                     [&](TZQuery& q) {
                         QStringList row;
                         for (const char* column : {"OV_POS_SHIFT", "TIME1", "TIME2", "INTFIXED", "INTTIME"})
                             row << Text(q, QString::fromLatin1(column));
                         row << n(Number(q, QStringLiteral("INTMIN")));
                         shifts << row;
                         // The shift of the day is kept aside for the trailer. Without a shift day
                         // no row matches and the list stays empty.
                         if (Text(q, QStringLiteral("OV_POS_SHIFT")) == m_day.shift)
                             m_shiftRow = {Text(q, QStringLiteral("TIME1")), Text(q, QStringLiteral("TIME2")),
                                           Text(q, QStringLiteral("INTFIXED")), Text(q, QStringLiteral("INTTIME")),
                                           Text(q, QStringLiteral("INTMIN"))};
                     });
        // Too many shifts fail the whole load; the list is never cut short.
        if (shifts.size() > kMaxShifts)
            throw Exception(
                QStringLiteral("A position has at most %1 shifts; this one has %2").arg(kMaxShifts).arg(shifts.size()));
        m_reply.rows(shifts);
    }

    // Every position once: the children of each in name order.
    void readTree()
    {
        // Reads the whole table and not only the part under the root. The children get their name
        // order from the ORDER BY, since rows are appended as they arrive.
        m_db.forEach(QStringLiteral("SELECT OV_POS, PARENT_POS FROM OV_POS ORDER BY POS_D, OV_POS"), {},
                     [&](TZQuery& q) {
                         const QString parent = Text(q, QStringLiteral("PARENT_POS"));
                         // A position without a parent is nobody's child and can be reached only
                         // by being the root.
                         if (!parent.isEmpty())
                             m_children[parent].append(Text(q, QStringLiteral("OV_POS")));
                     });
    }

    // The levels of the tree from the root, breadth first; `descend` says whether a
    // position passes its children on. A position is visited once, so a tree whose parents
    // loop still ends.
    template <typename Visit, typename Descend>
    void walk(Visit visit, Descend descend)
    {
        QStringList level{m_root};
        QSet<QString> seen{m_root};
        while (!level.isEmpty()) {
            // Each level sends its count, its keys and then whatever `visit` writes for each key
            // in the same order. For a root A with children B and C, and D under B, that is 1, A,
            // data of A, 2, B, C, data of B, data of C, 1, D, data of D, and 0.
            m_reply.count(level.size());
            for (const QString& key : level)
                m_reply.add(key);
            QStringList next;
            for (const QString& key : level) {
                visit(key);
                // Asked after the visit, so a position that does not pass its children on is still
                // reported itself.
                if (!descend(key))
                    continue;
                for (const QString& child : m_children.value(key))
                    if (!seen.contains(child)) {
                        // Marked when queued and not when visited, so two parents on one level
                        // cannot both list the same child.
                        seen.insert(child);
                        next << child;
                    }
            }
            level = next;
        }
        // The zero count tells the reader that no further level follows.
        m_reply.count(0);
    }

    // Every position under the root once, each looked up in a set: a chart whose parents
    // loop ends, and a large one costs no more than its rows.
    QStringList treeKeys() const
    {
        QStringList keys{m_root};
        QSet<QString> seen{m_root};
        // The list grows while it is read, so it is walked by index and its size is taken anew
        // each time; iterators would not survive the appending.
        for (qsizetype i = 0; i < keys.size(); ++i)
            for (const QString& child : m_children.value(keys[i]))
                if (!seen.contains(child)) {
                    seen.insert(child);
                    keys << child;
                }
        return keys;
    }

    // Everything is collected into maps by key first, and the walk at the end only writes from
    // them. With kModeExecPos the plain groups are narrowed to the one named, and the named
    // special group is shown under every position.
    void walkPositions(const QString& mode)
    {
        const QStringList positions = treeKeys();
        QHash<QString, QList<Group>> groups;
        const bool onePair = mode == kModeExecPos;
        const QString plainKey = onePair ? Key(m_p.value(10), QStringLiteral("a resource group")) : QString();
        // The LEFT JOIN keeps a link whose resource group row is missing; such a group is still
        // listed, without a title.
        m_db.forEach(
            QStringLiteral("SELECT R.OV_POS, R.OV_RESOURCE_GROUP AS GID, G.GTITLE FROM OV_POS_RGROUP R LEFT "
                           "JOIN OV_RESOURCE_GROUP G ON R.OV_RESOURCE_GROUP = G.OV_RESOURCE_GROUP WHERE "
                           "(R.OV_POS IN (%1))%2 ORDER BY R.OV_POS_RGROUP")
                .arg(KeyList(positions), onePair ? QStringLiteral(" AND (R.OV_RESOURCE_GROUP = :G)") : QString()),
            onePair ? QStringList{plainKey} : QStringList{}, [&](TZQuery& q) {
                groups[Text(q, QStringLiteral("OV_POS"))].append(
                    {QStringLiteral("0"), Text(q, QStringLiteral("GTITLE")), Text(q, QStringLiteral("GID")),
                     Text(q, QStringLiteral("OV_POS")), QStringLiteral("0")});
            });
        QList<Group> special;
        // kModeSched shows plain groups only. With kModeExec a special group goes under its own
        // position, after the plain groups already collected there.
        if (mode == kModeExec || onePair) {
            const QString filter = onePair ? QStringLiteral("(OV_POS_RGROUP_SPEC = :S)")
                                           : QStringLiteral("(OV_POS IN (%1))").arg(KeyList(positions));
            m_db.forEach(QStringLiteral("SELECT OV_POS_RGROUP_SPEC, OV_POS, SDESCR, JOB_FLAG FROM OV_POS_RGROUP_SPEC "
                                        "WHERE %1 ORDER BY OV_POS_RGROUP_SPEC")
                             .arg(filter),
                         onePair ? QStringList{Key(m_p.value(11), QStringLiteral("a special group"))} : QStringList{},
                         [&](TZQuery& q) {
                             const Group group{QStringLiteral("1"), Text(q, QStringLiteral("SDESCR")),
                                               Text(q, QStringLiteral("OV_POS_RGROUP_SPEC")),
                                               Text(q, QStringLiteral("OV_POS")), Text(q, QStringLiteral("JOB_FLAG"))};
                             if (onePair)
                                 special << group;  // listed under every position
                             else
                                 groups[group.position].append(group);
                         });
        }
        qsizetype total = 0;
        QStringList groupKeys;
        for (const QString& position : positions) {
            QList<Group>& list = groups[position];
            list.append(special);
            // Counts what is shown, not distinct groups: a special group listed under four
            // positions counts four times towards the limit.
            total += list.size();
            for (const Group& group : list)
                groupKeys << group.key;
        }
        if (total > kMaxGroups)
            throw Exception(QStringLiteral("A schedule shows at most %1 resource groups; this one has %2")
                                .arg(kMaxGroups)
                                .arg(total));
        const RowsByKey items = itemsOfGroups(m_db, groupKeys, m_range);
        RowsByKey plainStaff, specialStaff;
        if (m_exec && m_range.days > 0)
            m_db.forEach(
                QStringLiteral("SELECT D.SDATE1, R.RTITLE, P.OV_RESOURCE_POS, P.PERCENT, P.OV_RESOURCE, "
                               "P.OVERTIME_FLAG, P.OV_RESOURCE_GROUP, P.OV_POS_RGROUP_SPEC FROM (OV_RESOURCE_POS "
                               "P INNER JOIN OV_RESOURCE R ON P.OV_RESOURCE = R.OV_RESOURCE) INNER JOIN "
                               "OV_POS_SHIFT_DAY D ON P.OV_POS_SHIFT_DAY = D.OV_POS_SHIFT_DAY WHERE "
                               "(P.OV_POS_SHIFT_DAY = :D) AND (D.SDATE1 >= %1) AND (D.SDATE1 <= %2) ORDER BY "
                               "P.OV_RESOURCE_POS")
                    .arg(m_db.date(m_range.start), m_db.date(m_range.end)),
                {m_day.key}, [&](TZQuery& q) {
                    const QStringList row{
                        Text(q, QStringLiteral("SDATE1")),          Text(q, QStringLiteral("RTITLE")),
                        Text(q, QStringLiteral("OV_RESOURCE_POS")), n(Number(q, QStringLiteral("PERCENT"))),
                        Text(q, QStringLiteral("OV_RESOURCE")),     Text(q, QStringLiteral("OVERTIME_FLAG"))};
                    // Each placement is filed under both its keys. Plain and special groups come
                    // from different tables and may have equal keys, so the walk picks the map by
                    // the group's `specFlag`.
                    plainStaff[Text(q, QStringLiteral("OV_RESOURCE_GROUP"))].append(row);
                    specialStaff[Text(q, QStringLiteral("OV_POS_RGROUP_SPEC"))].append(row);
                });
        walk(
            [&](const QString& position) {
                const QList<Group>& list = groups[position];
                m_reply.count(list.size());
                for (const Group& group : list) {
                    for (const QString& item : {group.specFlag, group.title, group.key, group.position, group.jobFlag})
                        m_reply.add(item);
                    m_reply.rows(items.value(group.key));
                    // Only the exec modes write the staffing, and the others do not even send a
                    // zero count, so the reader must know the mode it asked for.
                    if (m_exec)
                        m_reply.rows((group.specFlag == u"1" ? specialStaff : plainStaff).value(group.key));
                }
            },
            [](const QString&) { return true; });
    }

    // Collects the unfinished items dated after the first day of the range. An item belongs to the
    // position whose name equals its step's RNAME, and the inner join to the parent leaves out
    // items of positions that have none.
    void walkWaiting()
    {
        RowsByKey waiting;
        m_db.forEach(
            QStringLiteral("SELECT S.SDATE1, P.COMM AS COMM1, S.QUANT0, S.OV_STEP_SCHED, S.OV_STEP, O.OV_POS "
                           "AS SPOS, O.PARENT_POS AS PPOS FROM ((OV_STEP_SCHED S INNER JOIN OV_STEP P ON "
                           "S.OV_STEP = P.OV_STEP) INNER JOIN OV_POS O ON P.RNAME = O.POS_D) INNER JOIN OV_POS "
                           "UP ON O.PARENT_POS = UP.OV_POS WHERE (S.FINISHED = 0) AND (S.SDATE1 > %1) ORDER BY "
                           "S.SDATE1, S.OV_STEP_SCHED")
                .arg(m_db.date(m_range.start)),
            {}, [&](TZQuery& q) {
                const QStringList row{Text(q, QStringLiteral("SDATE1")), Text(q, QStringLiteral("COMM1")),
                                      n(Number(q, QStringLiteral("QUANT0"))), Text(q, QStringLiteral("OV_STEP_SCHED")),
                                      Text(q, QStringLiteral("OV_STEP"))};
                const QString own = Text(q, QStringLiteral("SPOS"));
                const QString parent = Text(q, QStringLiteral("PPOS"));
                waiting[own].append(row);
                // The item is shown one level up as well; the test keeps it from being listed
                // twice when a position is its own parent.
                if (parent != own)
                    waiting[parent].append(row);
            });
        // The walk goes down only through positions without waiting rows. An item of C, a child of
        // B, is filed under B too, so B has rows and C is not reached through it.
        walk([&](const QString& position) { m_reply.rows(waiting.value(position)); },
             [&](const QString& position) { return waiting.value(position).isEmpty(); });
    }

    void addResources()
    {
        QSet<QString> staffed;
        m_db.forEach(QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D)"),
                     {m_day.key}, [&](TZQuery& q) { staffed.insert(Text(q, QStringLiteral("OV_RESOURCE"))); });
        // Holds the name of another shift in which a resource was logged on the same date. The
        // first log in the query's order wins.
        QHash<QString, QString> otherShift;
        m_db.forEach(QStringLiteral("SELECT L.OV_RESOURCE, S.SDESCR FROM ((OV_AE_EVENT E INNER JOIN OV_RESOURCE_LOG L "
                                    "ON E.OV_AE_EVENT = L.OV_AE_EVENT1) INNER JOIN OV_POS_SHIFT_DAY D ON "
                                    "L.OV_POS_SHIFT_DAY = D.OV_POS_SHIFT_DAY) INNER JOIN OV_POS_SHIFT S ON "
                                    "D.OV_POS_SHIFT = S.OV_POS_SHIFT WHERE (E.DATE0 = %1) AND (S.OV_POS_SHIFT <> :S) "
                                    "ORDER BY D.OV_POS_SHIFT_DAY, L.OV_RESOURCE_LOG")
                         .arg(m_db.date(m_range.start)),
                     {m_day.shift}, [&](TZQuery& q) {
                         const QString resource = Text(q, QStringLiteral("OV_RESOURCE"));
                         if (!otherShift.contains(resource))
                             otherShift.insert(resource, Text(q, QStringLiteral("SDESCR")));
                     });
        QList<QStringList> rows;
        m_db.forEach(QStringLiteral("SELECT R.OV_RESOURCE, R.RTITLE, O.POS_D FROM (OV_RESOURCE R INNER JOIN "
                                    "OV_POS_RESOURCE X ON R.OV_RESOURCE = X.OV_RESOURCE) INNER JOIN OV_POS O ON "
                                    "X.OV_POS = O.OV_POS WHERE (X.ACTIVE_FLAG = '1') ORDER BY R.OV_RESOURCE, O.OV_POS"),
                     {}, [&](TZQuery& q) {
                         const QString resource = Text(q, QStringLiteral("OV_RESOURCE"));
                         // The first item of a row repeats the resource's key when it is staffed
                         // on this day and the staffing flag is exactly 1; otherwise it is empty.
                         const bool mark = m_staffingMark == 1 && staffed.contains(resource);
                         // There is one row per active link to a position, so a resource linked to
                         // two positions appears twice.
                         rows << QStringList{mark ? resource : QString(), Text(q, QStringLiteral("RTITLE")), resource,
                                             otherShift.value(resource), Text(q, QStringLiteral("POS_D"))};
                     });
        m_reply.rows(rows);
    }

    // Eleven texts with no count before them: six about the day and five about its shift.
    void addTrailer()
    {
        m_reply.add(m_day.key);
        m_reply.add(m_day.shift);
        m_reply.add(m_root);
        m_reply.add(MarkedToDateText(m_p.value(5)));
        m_reply.add(m_day.state);
        const FormatSettings& format = AppFormatSettings();
        // The server's current date, beside the requested date sent above.
        m_reply.add(FormatDateTime(format.shortDateFormat, daynum::fromDate(QDate::currentDate()), format));
        // Reading past the end gives empty texts, so the trailer keeps its length even when no
        // shift row was kept.
        for (qsizetype i = 0; i < 5; ++i)
            m_reply.add(m_shiftRow.value(i));
    }

    ScheduleSql m_db;
    const QStringList& m_p;
    Range m_range;
    int m_staffingMark = 0;
    bool m_exec = false;
    QString m_root;
    ShiftDay m_day;
    QStringList m_shiftRow;
    QHash<QString, QStringList> m_children;
    Reply m_reply;
};

}  // namespace

CommandReply LoadActivitySchedulerOn(TZThread& session, const QStringList& p)
{
    TSessionTransaction transaction(&session);
    // The reply is complete before the commit. An exception from any step skips the commit as well
    // as the reply.
    CommandReply reply = SchedulerLoad(session, p).run();
    transaction.Commit();
    return reply;
}

CommandReply LoadActivityCalendarOn(TZThread& session, const QStringList& p)
{
    TSessionTransaction transaction(&session);
    const Range range = readRange(p, 4, 5);
    const QString group = Key(p.value(6), QStringLiteral("a resource group"));
    // The value is not used; the call is there so that a bad text fails the request.
    Integer(p.value(8), QStringLiteral("the calendar's flag"));
    const ScheduleSql db(session);
    // The days are created without staffing, so the group and resource are left empty.
    createCalendarDays(db, range, false, {}, {});
    Reply reply;
    reply.rows(itemsOfGroups(db, {group}, range).value(group));
    transaction.Commit();
    return reply.finish();
}

CommandReply LoadActivityScheduler(TActionCall& call)
{
    return LoadActivitySchedulerOn(ActionSession(call), call.parameters);
}

CommandReply LoadActivityCalendar(TActionCall& call)
{
    return LoadActivityCalendarOn(ActionSession(call), call.parameters);
}

}  // namespace zentra::sched
