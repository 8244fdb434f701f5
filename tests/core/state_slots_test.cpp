/*
 * Tests the state objects and event hooks that hang on an application (TZServer) and on a session
 * (TZThread). State makes an object of the asked type on first use, while Find only looks. Both
 * belong to the owner's slots, which also hold the hooks that RunSessionEvent calls.
 */
#include "core/context/state_slots.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace zentra {
namespace {

// The two counts are shared by the whole program, so a test that checks them sets them to zero
// first. They are atomic because several threads may ask for a Counter at once.
struct Counter {
    Counter() { ++made; }
    ~Counter() { ++destroyed; }
    int value = 0;
    static inline std::atomic<int> made{0};
    static inline std::atomic<int> destroyed{0};
};

struct Names {
    QStringList list;
};

TEST(StateSlots, OneObjectPerTypeMadeOnFirstUseAndFreedWithItsOwner)
{
    Counter::made = 0;
    Counter::destroyed = 0;
    {
        TZServer application(QStringLiteral("A"));
        TZThread session;
        EXPECT_EQ(application.Slots().Find<Counter>(), nullptr);
        application.State<Counter>().value = 7;
        session.State<Counter>().value = 3;
        session.State<Names>().list << QStringLiteral("x");
        // Same type, same object; another owner or another type, another object.
        EXPECT_EQ(application.State<Counter>().value, 7);
        EXPECT_EQ(session.State<Counter>().value, 3);
        EXPECT_EQ(&application.State<Counter>(), application.Slots().Find<Counter>());
        EXPECT_EQ(session.State<Names>().list, QStringList{QStringLiteral("x")});
        // One for the application and one for the session: the repeated State calls and Find made
        // no more, and Names is not counted.
        EXPECT_EQ(Counter::made.load(), 2);

        session.Slots().Reset<Counter>();
        EXPECT_EQ(Counter::destroyed.load(), 1);
        EXPECT_EQ(session.State<Counter>().value, 0);  // made anew
    }
    // Three were made, with the one after Reset, and all are gone once both owners have left the
    // block.
    EXPECT_EQ(Counter::destroyed.load(), Counter::made.load());
}

TEST(StateSlots, ThreadsAskingAnApplicationAtOnceShareOneObject)
{
    Counter::made = 0;
    TZServer application(QStringLiteral("A"));
    std::vector<std::thread> threads;
    // Sized up front, so each thread writes to its own element and the vector does not move.
    std::vector<Counter*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &application.State<Counter>(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Counter::made.load(), 1);
    for (Counter* counter : seen)
        EXPECT_EQ(counter, seen.front());
}

TEST(StateSlots, SessionEventsRunTheApplicationsHooksThenTheSessionsOwnOnlyForTheirEvent)
{
    TZServer application(QStringLiteral("A"));
    TZThread first;
    TZThread second;
    first.Application = &application;
    second.Application = &application;
    QStringList calls;
    auto record = [&calls](const QString& name) {
        return [&calls, name](TZThread& session) {
            calls << name + QLatin1Char(':') + QString::number(session.State<Counter>().value);
        };
    };
    first.State<Counter>().value = 1;
    second.State<Counter>().value = 2;
    // Added before the application's hook, yet app:1 comes ahead of session:1 in the result: the
    // owner decides the order, not the time of adding.
    first.Slots().AddHook(SessionEvent::Commit, record(QStringLiteral("session")));
    application.Slots().AddHook(SessionEvent::Commit, record(QStringLiteral("app")));
    application.Slots().AddHook(SessionEvent::Rollback, record(QStringLiteral("rollback")));

    RunSessionEvent(first, SessionEvent::Commit);
    RunSessionEvent(second, SessionEvent::Commit);
    // No hook is registered for End, so this adds nothing to the list.
    RunSessionEvent(second, SessionEvent::End);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("app:1"), QStringLiteral("session:1"), QStringLiteral("app:2")}));
}

TEST(StateSlots, AHookAddedWhileHooksRunWaitsForTheNextEvent)
{
    TZThread session;
    int runs = 0;
    // The first event gives 1, since the hook it adds must wait; running that one at once would
    // give 11. The second event adds 1 + 10, which makes 12, and the hook added during it waits
    // again.
    session.Slots().AddHook(SessionEvent::Start, [&runs](TZThread& s) {
        ++runs;
        s.Slots().AddHook(SessionEvent::Start, [&runs](TZThread&) { runs += 10; });
    });
    RunSessionEvent(session, SessionEvent::Start);  // no application: the session's own only
    EXPECT_EQ(runs, 1);
    RunSessionEvent(session, SessionEvent::Start);
    EXPECT_EQ(runs, 12);
}

}  // namespace
}  // namespace zentra
