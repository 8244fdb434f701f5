#pragma once
// Whose the shop floor is, for an event a user of another computer sends. An item is his
// when its group is his own (a group of kind OV_USER whose RECID is his user key), when
// one of his own resources is placed in its group on the event's shift day, or when he
// holds the position the group belongs to. A shift day is his to log on when it is the
// position-less day of the users' own calendars, when he holds its position or when one
// of his resources is placed on it; only a holder of its position starts, pauses or ends
// its shift and places its resources. The group, special group and step an event names
// beside its item must be the item's own, so an item of his never reaches another's rows.
// Administrators and the hosting instance's own calls pass.

#include <QString>
#include <QStringList>

namespace zentra {
class TZThread;
}

namespace zentra::sched {

// Why the user (by UNAME) may not send the event `p` ("ActivitySchedulerEvent" arguments);
// empty when he may. Raises for keys that are no keys.
QString ShopFloorRefusal(TZThread& session, const QString& user, const QStringList& p);

}  // namespace zentra::sched
