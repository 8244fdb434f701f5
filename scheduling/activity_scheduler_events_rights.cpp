/*
 * Decides whether a user may send a given scheduler event and answers with the reason for
 * refusing, or an empty string. One ShopFloorOwner is built per call; it reads the user's key once
 * and answers ownership questions with counting queries. The event's category chooses the
 * questions: copying staffing, changing a shift and moving a resource need a held position and are
 * settled at once. Other events first pass a test of the shift day, and step events and step moves
 * then go on to the item, whose group and step are read from the database and not taken from the
 * arguments.
 */
#include "scheduling/activity_scheduler_events_rights.h"

#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_protocol.h"

namespace zentra::sched {

namespace {

// "0" counts as no key, like an empty text: the users' calendar days carry OV_POS 0, and that must
// not pass for a position somebody can hold.
bool isKey(const QString& key)
{
    return !key.isEmpty() && key != u"0";
}

class ShopFloorOwner {
public:
    ShopFloorOwner(TZThread& session, const QString& user) : m_db(session), m_user(user) {}

    // The user's key, or empty when no user of that name exists (who then owns nothing).
    QString userKey()
    {
        // The flag is needed because the key of an unknown user is empty too; testing the key
        // alone would repeat the query at each question.
        if (!m_keyRead) {
            m_key = m_db.value(QStringLiteral("SELECT OV_USER FROM OV_USER WHERE (UNAME = :U)"), {m_user});
            m_keyRead = true;
        }
        return m_key;
    }

    // An empty or "0" position is refused before any query, so a shift day without a position has
    // no holder.
    bool holdsPosition(const QString& position)
    {
        return isKey(position) && isKey(userKey())
               && count(QStringLiteral("SELECT COUNT(*) FROM OV_ORGAN WHERE (KUSER = :U) AND (OV_POS = :P)"),
                        {userKey(), position});
    }

    // A group of his own, or one of a position he holds.
    bool mayUseGroup(const QString& group)
    {
        if (!isKey(group) || !isKey(userKey()))
            return false;
        if (count(QStringLiteral("SELECT COUNT(*) FROM OV_RESOURCE_GROUP WHERE (OV_RESOURCE_GROUP = :G) AND (RTYPE = "
                                 "'OV_USER') AND (RECID = :U)"),
                  {group, userKey()}))
            return true;
        return count(QStringLiteral("SELECT COUNT(*) FROM OV_POS_RGROUP, OV_ORGAN WHERE (OV_POS_RGROUP.OV_POS = "
                                    "OV_ORGAN.OV_POS) AND (OV_POS_RGROUP.OV_RESOURCE_GROUP = :G) AND (OV_ORGAN.KUSER = "
                                    ":U)"),
                     {group, userKey()});
    }

    // One of his own resources placed on the day, in `group` when one is named.
    bool placedOn(const QString& day, const QString& group = {})
    {
        if (!isKey(day) || !isKey(userKey()))
            return false;
        QString sql = QStringLiteral(
            "SELECT COUNT(*) FROM OV_RESOURCE_POS, OV_RESOURCE WHERE (OV_RESOURCE_POS.OV_RESOURCE = "
            "OV_RESOURCE.OV_RESOURCE) AND (OV_RESOURCE.RTYPE = 'OV_USER') AND (OV_RESOURCE.RECID = :U) AND "
            "(OV_RESOURCE_POS.OV_POS_SHIFT_DAY = :D)");
        // The values follow the order of the placeholders in the statement: :U, :D and then, when
        // it is added, :G.
        QStringList values{userKey(), day};
        // The default argument is a null string and leaves the filter out; an empty but non-null
        // group still adds it.
        if (!group.isNull()) {
            sql += QStringLiteral(" AND (OV_RESOURCE_POS.OV_RESOURCE_GROUP = :G)");
            values << group;
        }
        return count(sql, values);
    }

    QString dayPosition(const QString& day)
    {
        return m_db.value(QStringLiteral("SELECT OV_POS FROM OV_POS_SHIFT_DAY WHERE (OV_POS_SHIFT_DAY = :D)"), {day})
            .trimmed();
    }

    ScheduleSql& db() { return m_db; }

private:
    // An empty or non-numeric result converts to 0 and so means no.
    bool count(const QString& sql, const QStringList& values) const { return m_db.value(sql, values).toLongLong() > 0; }

    ScheduleSql m_db;
    QString m_user;
    QString m_key;
    bool m_keyRead = false;
};

// `exists` tells a missing row from one whose group or step is empty.
struct Item {
    bool exists = false;
    QString group, step;
};

Item itemOf(ScheduleSql& db, const QString& item)
{
    Item found;
    db.forEach(QStringLiteral("SELECT OV_RESOURCE_GROUP, OV_STEP FROM OV_STEP_SCHED WHERE (OV_STEP_SCHED = :I)"),
               {item}, [&](TZQuery& q) {
                   found.exists = true;
                   found.group = Key(Text(q, QStringLiteral("OV_RESOURCE_GROUP")), QStringLiteral("a group"));
                   found.step = Key(Text(q, QStringLiteral("OV_STEP")), QStringLiteral("a step"));
               });
    return found;
}

QString notYours(const QString& what)
{
    return QStringLiteral("%1 is not yours: it belongs to another user's group or to a position you do not hold")
        .arg(what);
}

// List A is separated by semicolons, and parts beyond its end read as empty, which means not
// named. "15;;;7" names item 15 and group 7 but no special group. The first check that fails gives
// the message.
QString stepEventRefusal(ShopFloorOwner& owner, const QStringList& p, const QString& day)
{
    const QStringList a = p.value(kArgListA).split(u';');
    const QString itemKey = Key(a.value(0), QStringLiteral("list A item 1"));
    const Item item = itemOf(owner.db(), itemKey);
    if (!item.exists)
        return QStringLiteral("There is no scheduled item %1").arg(itemKey);
    if (!owner.mayUseGroup(item.group) && !owner.placedOn(day, item.group))
        return notYours(QStringLiteral("The scheduled item %1").arg(itemKey));
    const QString group = Key(a.value(3), QStringLiteral("list A item 4"));
    if (!group.isEmpty() && group != item.group)
        return QStringLiteral("The scheduled item %1 is not in the group %2").arg(itemKey, group);
    const QString step = p.value(kArgStepOrBreaks).trimmed();
    if (!step.isEmpty() && Key(step, QStringLiteral("a step")) != item.step)
        return QStringLiteral("The scheduled item %1 is not of the step %2").arg(itemKey, step);
    const QString special = Key(a.value(5), QStringLiteral("list A item 6"));
    // The special group is compared by position, not with the item: its OV_POS must be that of the
    // shift day. Empty and "0" name none and skip the check.
    if (isKey(special)
        && owner.db()
                   .value(QStringLiteral("SELECT OV_POS FROM OV_POS_RGROUP_SPEC WHERE (OV_POS_RGROUP_SPEC = :S)"),
                          {special})
                   .trimmed()
               != owner.dayPosition(day))
        return QStringLiteral("The special group %1 is not of the shift day's position").arg(special);
    return {};
}

// Both ends of a move must be his, the item's present group and the target. Being placed on the
// shift day is not enough here, unlike for a step event. An empty target passes, while "0" is
// refused because mayUseGroup accepts no such key.
QString stepMoveRefusal(ShopFloorOwner& owner, const QStringList& p)
{
    const QStringList b = p.value(kArgListB).split(u';');
    const QString itemKey = Key(b.value(0), QStringLiteral("list B item 1"));
    const Item item = itemOf(owner.db(), itemKey);
    if (!item.exists)
        return QStringLiteral("There is no scheduled item %1").arg(itemKey);
    if (!owner.mayUseGroup(item.group))
        return notYours(QStringLiteral("The scheduled item %1").arg(itemKey));
    const QString target = Key(b.value(1), QStringLiteral("list B item 2"));
    if (!target.isEmpty() && !owner.mayUseGroup(target))
        return notYours(QStringLiteral("The group %1").arg(target));
    return {};
}

}  // namespace

QString ShopFloorRefusal(TZThread& session, const QString& user, const QStringList& p)
{
    ShopFloorOwner owner(session, user);
    const QString category = p.value(kArgCategory);
    const QString day = Key(p.value(kArgShiftDay), QStringLiteral("a shift day"));
    // Stays empty when the event names no day. The branches that demand a held position then
    // refuse, and the general day test further down is skipped.
    const QString position = isKey(day) ? owner.dayPosition(day) : QString();
    if (category == kStaffingEvent) {
        // Both days' positions: a paste neither reads another's staffing nor writes it.
        const QString source = Key(p.value(kArgListA).section(u';', 0, 0), QStringLiteral("the copied shift day"));
        // The source is tested before its position is looked up, so an empty or "0" source costs
        // no query.
        if (!owner.holdsPosition(position) || !isKey(source) || !owner.holdsPosition(owner.dayPosition(source)))
            return QStringLiteral("Only a holder of the shift days' positions copies their staffing");
        return {};
    }
    if (category == kShiftEvent || category == kMoveResource) {
        if (!owner.holdsPosition(position))
            return QStringLiteral("Only a holder of the shift day's position changes its shift and its staffing");
        return {};
    }
    // The position-less day is the one the users' own calendars share.
    if (isKey(day) && isKey(position) && !owner.holdsPosition(position) && !owner.placedOn(day))
        return notYours(QStringLiteral("The shift day %1").arg(day));
    if (category == kStepEvent)
        return stepEventRefusal(owner, p, day);
    if (category == kMoveStep)
        return stepMoveRefusal(owner, p);
    return {};  // the event itself refuses what is no category
}

}  // namespace zentra::sched
