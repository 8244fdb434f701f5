// A user's time records when he logs out of his client, the demo hosted by the real program
// on 127.0.0.1: the host closes his newest monitored record of today still at work, ending
// it at the logout; his other records and other users' stay as they were.

#include "platform/base/day_number.h"
#include "tests/support/demo_clients_fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace zentra::sched {
namespace {

const QString kRecordsAdminPassword = QStringLiteral("Time-Records-Admin-Pw");
const QString kRecordsClerkPassword = QStringLiteral("time-records-clerk-pw");

class TimeRecordsAtLogout : public zentra::test::DemoClientsFixture {
protected:
    TimeRecordsAtLogout() : DemoClientsFixture(kRecordsAdminPassword, Ending::Terminate) {}

    // A record of `user` started at midnight of `day`, still "WORKING".
    void addRecord(int key, const QString& user, int day, const QString& monitored) const
    {
        hostExecute(QStringLiteral("INSERT INTO OV_STEP_SCHED (OV_STEP_SCHED, OV_STEP, OV_RESOURCE_GROUP, UNAME, "
                                   "RDATE1, RTIME1, RDATE2, RTIME2, FINISHED, STAT, MONIT_FLAG) VALUES (%1, 901, "
                                   "901, '%2', CDATE(%3), CDATE(0), CDATE(%3), CDATE(0.01), 0, 'WORKING', '%4')")
                        .arg(key)
                        .arg(user)
                        .arg(day)
                        .arg(monitored));
    }

    QString stateOf(int key) const
    {
        return hostValue(QStringLiteral("SELECT STAT FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = %1").arg(key));
    }
};

TEST_F(TimeRecordsAtLogout, LoggingOutClosesTheNewestMonitoredRecordOfTodayAtTheLogoutTime)
{
    addHostClerk(QStringLiteral("clerk"), kRecordsClerkPassword);
    const int today = int(daynum::fromDate(QDate::currentDate()));
    addRecord(981, "clerk", today, "1");      // older, at work
    addRecord(982, "clerk", today, "1");      // the newest: closed
    addRecord(983, "clerk", today, "0");      // not monitored
    addRecord(984, "clerk", today - 1, "1");  // yesterday's
    addRecord(985, "admin", today, "1");      // another user's
    ASSERT_NO_FATAL_FAILURE(startHost());

    const auto timeOfDay = [] {
        const double now = daynum::fromDateTime(QDateTime::currentDateTime());
        return now - std::floor(now);
    };
    const double before = timeOfDay();
    asClient("clerk", kRecordsClerkPassword, [](TZThread&) {});  // logs in, then out
    const double after = timeOfDay();

    EXPECT_EQ(stateOf(982), "FINISHED");
    EXPECT_EQ(hostValue("SELECT FINISHED FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 982"), "1");
    EXPECT_EQ(hostValue("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 982 AND RDATE2 = RDATE1"), "1");
    // Started at midnight: its length in days is the time of day it was closed.
    const double length = hostValue("SELECT RTIME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = 982").toDouble();
    EXPECT_GE(length, before - 1e-6);
    EXPECT_LE(length, after + 1e-6);
    for (int open : {981, 983, 984, 985})
        EXPECT_EQ(stateOf(open), "WORKING") << open;
}

}  // namespace
}  // namespace zentra::sched
