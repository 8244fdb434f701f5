/*
 * Replaces the staffing of one shift day by copies of another's rows. All refusals come before the
 * first write, and the source rows are read into memory before the target's are deleted.
 */
#include "scheduling/staffing_paste.h"

#include "comm/command.h"
#include "scheduling/schedule_sql.h"
#include "scheduling/scheduler_protocol.h"
#include "storage/query/zquery.h"

namespace zentra::sched {

CommandReply PasteStaffingOn(TZThread& session, const QStringList& p)
{
    if (p.value(kArgEvent) != kPasteStaffing)
        return ActionErrorReply(QStringLiteral("\"%1\" is not a staffing event").arg(p.value(kArgEvent)));
    const QString target = Key(p.value(kArgShiftDay), QStringLiteral("a shift day"));
    // List A is separated by semicolons and only its first item counts: "17;4" gives 17.
    const QString source = Key(p.value(kArgListA).section(u';', 0, 0), QStringLiteral("the copied shift day"));
    if (target.isEmpty() || source.isEmpty())
        return ActionErrorReply(QStringLiteral("Copy a shift day's staffing before pasting it"));
    if (target == source)
        return ActionErrorReply(QStringLiteral("The staffing is pasted on the shift day it was copied from"));
    ScheduleSql db(session);
    const QString state =
        db.value(QStringLiteral("SELECT SSTATUS FROM OV_POS_SHIFT_DAY WHERE (OV_POS_SHIFT_DAY = :D)"), {target});
    if (state == u"WORKING")
        return ActionErrorReply(QStringLiteral("The staffing of a working shift is not replaced"));
    // Without this check a vanished source would yield no rows, and the delete below would just
    // empty the target.
    if (db.value(QStringLiteral("SELECT COUNT(*) FROM OV_POS_SHIFT_DAY WHERE (OV_POS_SHIFT_DAY = :D)"), {source})
        == u"0")
        return ActionErrorReply(QStringLiteral("The copied shift day no longer exists"));

    struct Row {
        QString special, group, resource, specFlag, percent;
    };
    // A source day that exists but has no placements leaves this empty; the target is then cleared
    // and the reply counts 0.
    std::vector<Row> rows;
    db.forEach(QStringLiteral("SELECT * FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D) ORDER BY OV_RESOURCE_POS"),
               {source}, [&](TZQuery& q) {
                   rows.push_back({Text(q, QStringLiteral("OV_POS_RGROUP_SPEC")),
                                   Text(q, QStringLiteral("OV_RESOURCE_GROUP")), Text(q, QStringLiteral("OV_RESOURCE")),
                                   Text(q, QStringLiteral("SPEC_FLAG")),
                                   NumberText(Number(q, QStringLiteral("PERCENT")))});
               });
    db.execute(QStringLiteral("DELETE FROM OV_RESOURCE_POS WHERE (OV_POS_SHIFT_DAY = :D)"), {target});
    // The row's own key is not among the columns, so a copy never carries the key of the placement
    // it came from.
    for (const Row& row : rows)
        db.execute(QStringLiteral("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_POS_RGROUP_SPEC, "
                                  "OV_RESOURCE_GROUP, OV_RESOURCE, SPEC_FLAG, PERCENT) VALUES (:D, :S, :G, :R, :F, %1)")
                       .arg(row.percent),
                   {target, row.special, row.group, row.resource, row.specFlag});
    CommandReply reply = std::make_shared<TCommand>(NewCommand(0));
    AddCommandString(*reply, QStringLiteral("ok"));
    // The number of placements copied follows "ok", so three rows give "ok", "3".
    AddCommandString(*reply, QString::number(rows.size()));
    return reply;
}

}  // namespace zentra::sched
