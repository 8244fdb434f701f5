// The back-off of failed logins on a clock the test moves: how the wait grows and where it
// stops, which failures a name and an address share, what a success clears, and that the
// tables a guesser fills shed only the entries whose wait is long over.

#include "remote/login_services_throttle.h"

#include <gtest/gtest.h>

namespace zentra {
namespace {

const QString kHome = QStringLiteral("10.0.0.9");
const QString kStranger = QStringLiteral("10.0.0.66");

class LoginThrottleTest : public ::testing::Test {
protected:
    LoginThrottleTest()
    {
        throttle.Clock = [this] { return now; };
    }

    void fail(const QString& login, const QString& address, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            throttle.RecordFailure(login, address);
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    TLoginThrottle throttle;
};

TEST_F(LoginThrottleTest, TheWaitDoublesAfterTheFreeFailuresUpToItsCeiling)
{
    const struct {
        int failures;
        qint64 wait;
    } cases[] = {{1, 0}, {3, 0}, {4, 1}, {5, 2}, {6, 4}, {8, 16}, {11, 128}, {12, 256}, {13, 300}, {60, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        TLoginThrottle fresh;
        fresh.Clock = throttle.Clock;
        for (int i = 0; i < c.failures; ++i)
            fresh.RecordFailure(QStringLiteral("maria"), kHome);
        EXPECT_EQ(fresh.SecondsToWait(QStringLiteral("maria"), kHome), c.wait);
    }
}

TEST_F(LoginThrottleTest, TheWaitRunsOutOnTheClock)
{
    throttle.SetOptions({0, 10, 300});
    fail(QStringLiteral("maria"), kHome);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 10);
    now = now.addSecs(9);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 1);
    now = now.addSecs(1);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 0);
}

TEST_F(LoginThrottleTest, ANameIsCountedWithoutRegardToCase)
{
    throttle.SetOptions({1, 10, 300});
    fail(QStringLiteral("Maria"), kHome);
    fail(QStringLiteral("MARIA"), kHome);
    // Another name's success clears the address: what is left is the name's own count.
    throttle.RecordSuccess(QStringLiteral("nikos"), kHome);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("nikos"), kHome), 0);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 10);
    // Her own success, typed in another case, clears it.
    throttle.RecordSuccess(QStringLiteral("mAria"), kHome);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 0);
}

TEST_F(LoginThrottleTest, FailuresFromOneAddressMakeEveryNameFromItWaitButNoOtherAddress)
{
    throttle.SetOptions({2, 10, 300});
    fail(QStringLiteral("a"), kStranger);
    fail(QStringLiteral("b"), kStranger);
    fail(QStringLiteral("c"), kStranger);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kStranger), 10);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 0);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("a"), kHome), 0);
}

TEST_F(LoginThrottleTest, ASuccessClearsItsOwnAddressOnly)
{
    throttle.SetOptions({0, 10, 300});
    fail(QStringLiteral("maria"), kHome);
    fail(QStringLiteral("maria"), kStranger);
    now = now.addSecs(10);
    throttle.RecordSuccess(QStringLiteral("maria"), kHome);
    // One more failure from each: the cleared address starts again from the first wait.
    fail(QStringLiteral("maria"), kHome);
    fail(QStringLiteral("maria"), kStranger);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kHome), 10);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kStranger), 20);
}

TEST_F(LoginThrottleTest, AGuesserInventingNamesNeverSweepsAwayAFreshWait)
{
    throttle.SetOptions({0, 10, 30});
    fail(QStringLiteral("maria"), kStranger, 3);
    // Soon after, more names than the tables keep before they shed what is stale.
    now = now.addSecs(10);
    for (int i = 0; i < 4200; ++i)
        fail(QStringLiteral("name%1").arg(i), QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256));
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("maria"), kStranger), 20);
    EXPECT_EQ(throttle.SecondsToWait(QStringLiteral("name4199"), QStringLiteral("10.1.16.103")), 10);
}

TEST(ShownLoginName, IsShortAndCannotStartALineOfItsOwn)
{
    EXPECT_EQ(ShownLoginName(QStringLiteral("maria\nLogin of \"admin\" accepted")),
              QStringLiteral("maria?Login of \"admin\" accepted"));
    EXPECT_EQ(ShownLoginName(QStringLiteral("a\rb\x7f")), QStringLiteral("a?b?"));
    EXPECT_EQ(ShownLoginName(QString(64, u'x') + u'y'), QString(64, u'x'));
}

}  // namespace
}  // namespace zentra
