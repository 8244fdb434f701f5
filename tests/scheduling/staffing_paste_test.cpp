// The paste of a copied shift day's staffing through the server agent: the target day's
// placements replaced by the source day's in one transaction, and the pastes that would
// lose staffing refused with nothing changed.

#include "tests/scheduling/scheduling_fixture.h"

#include "scheduling/scheduler_protocol.h"

namespace zentra::sched::test {
namespace {

class StaffingPaste : public SchedulingFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        // Yesterday (6) staffed with Anna on Lathe and Press P-1 on the special group at 50 %;
        // today (7) with Press P-1 alone on Press.
        run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (6, 1, 30, "
            "CDATE('14/12/2026'), 'FINISHED')");
        run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (7, 1, 30, "
            "CDATE('15/12/2026'), 'NONSTARTED')");
        run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_POS_RGROUP_SPEC, OV_RESOURCE, "
            "PERCENT, SPEC_FLAG) VALUES (6, 11, NULL, 40, 100, '0')");
        run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_POS_RGROUP_SPEC, OV_RESOURCE, "
            "PERCENT, SPEC_FLAG) VALUES (6, NULL, 20, 41, 50, '1')");
        run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG) "
            "VALUES (7, 10, 41, 100, '0')");
    }

    QStringList paste(const QString& target, const QString& source, const QString& dayState = "NONSTARTED")
    {
        return send(ActivityEventArguments(
            world->session->SessionKey, "admin",
            {kStaffingEvent, kPasteStaffing, day(), 0, target, dayState, {source}, {}, 0, "", "", "", "1"}));
    }
    QString staffing(const QString& day)
    {
        QStringList rows;
        for (const auto& row : world->rows("SELECT OV_RESOURCE_GROUP, OV_POS_RGROUP_SPEC, OV_RESOURCE, PERCENT, "
                                           "SPEC_FLAG FROM OV_RESOURCE_POS WHERE OV_POS_SHIFT_DAY = "
                                           + day + " ORDER BY OV_RESOURCE"))
            rows << row.value("OV_RESOURCE_GROUP") + '/' + row.value("OV_POS_RGROUP_SPEC") + '/'
                        + row.value("OV_RESOURCE") + '/' + QString::number(row.value("PERCENT").toDouble()) + '/'
                        + row.value("SPEC_FLAG");
        return rows.join(", ");
    }
};

TEST_F(StaffingPaste, TheCopiedDaysPlacementsReplaceTheTargetDays)
{
    const QString yesterday = staffing("6");
    EXPECT_EQ(paste("7", "6"), (QStringList{"ok", "2"}));
    EXPECT_EQ(staffing("7"), yesterday);
    EXPECT_EQ(staffing("7"), "11//40/100/0, /20/41/50/1");
    EXPECT_EQ(staffing("6"), yesterday) << "the source day keeps its staffing";
}

TEST_F(StaffingPaste, APasteThatWouldLoseStaffingIsRefusedAndChangesNothing)
{
    run("INSERT INTO OV_POS_SHIFT_DAY (OV_POS_SHIFT_DAY, OV_POS, OV_POS_SHIFT, SDATE1, SSTATUS) VALUES (8, 1, 31, "
        "CDATE('15/12/2026'), 'WORKING')");
    const struct {
        const char* target;
        const char* source;
        const char* reason;
    } cases[] = {
        {"7", "7", "copied from"},          // the day's own staffing would be deleted before it is read
        {"8", "6", "working shift"},        // a working day keeps its people
        {"7", "99", "no longer exists"},    // nothing to copy: the day's staffing stays
        {"7", "", "before pasting"},        // nothing copied
        {"7", "6 OR 1=1", "is not a key"},  // keys are keys
    };
    const QString before = staffing("7") + " | " + staffing("8");
    for (const auto& c : cases) {
        const QString why = refusal(ActivityEventArguments(
            world->session->SessionKey, "admin",
            {kStaffingEvent, kPasteStaffing, day(), 0, c.target, "NONSTARTED", {c.source}, {}, 0, "", "", "", "1"}));
        EXPECT_TRUE(why.contains(c.reason)) << c.target << " <- " << c.source << ": " << why.toStdString();
        EXPECT_EQ(staffing("7") + " | " + staffing("8"), before);
    }
}

TEST_F(StaffingPaste, AFailingInsertRollsTheDeleteBack)
{
    // A third source row the database refuses makes the paste fail after its delete.
    run("INSERT INTO OV_RESOURCE_POS (OV_POS_SHIFT_DAY, OV_RESOURCE_GROUP, OV_RESOURCE, PERCENT, SPEC_FLAG) VALUES "
        "(6, 12, 42, 100, '0')");
    const QString before = staffing("7");
    run("CREATE TRIGGER refuse_42 BEFORE INSERT ON OV_RESOURCE_POS WHEN NEW.OV_RESOURCE = 42 BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(paste("7", "6").value(0), "error");
    EXPECT_EQ(staffing("7"), before);
}

}  // namespace
}  // namespace zentra::sched::test
