/*
 * Checks how commands wait for named clients in TOutgoingCommandQueue: their order, the reuse of
 * slots, the independence of queued copies and the bounds on what one client may pile up. Each
 * test pushes commands under a name and collects them one at a time until none is left. The bounds
 * show as commands missing at collection, since the tests ask nothing of Push itself.
 */
#include "comm/outgoing_queue.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace zentra;

namespace {

// The second string is there so that a test can see the whole command survive, through its count
// of 2 and its tail.
TCommand commandWith(const QString& text)
{
    TCommand command = NewCommand(-1);
    AddCommandString(command, text);
    AddCommandString(command, QStringLiteral("tail"));
    return command;
}

QString firstOf(const std::optional<TCommand>& command)
{
    return command ? GetCommandString(*command, 1) : QStringLiteral("<none>");
}

TEST(OutgoingCommandQueueTest, CommandsWaitPerTargetInSlotOrderAndEmptiedSlotsAreReused)
{
    QStringList traces;
    TCommLog log;
    // The lambda refers to traces, which is declared first and so outlives the queue.
    log.writeTrace = [&](const QString& line) { traces << line; };
    TOutgoingCommandQueue queue(log);

    queue.Push(QStringLiteral("anna"), commandWith(QStringLiteral("first")));
    queue.Push(QStringLiteral("bob"), commandWith(QStringLiteral("for bob")));
    queue.Push(QStringLiteral("Anna"), commandWith(QStringLiteral("second")));
    // Slots belong to commands, not clients: "anna" and "Anna" are one target but take two slots.
    EXPECT_EQ(queue.SlotCount(), 3);
    EXPECT_EQ(traces.first(), QStringLiteral("To Client : firsttail"));

    // Names compare without regard to case; one command per collection, in slot order.
    EXPECT_EQ(firstOf(queue.Collect(QStringLiteral("ANNA"))), QStringLiteral("first"));
    // Slot 1 is free again: the next command takes it although later slots are occupied.
    queue.Push(QStringLiteral("carl"), commandWith(QStringLiteral("reuses slot 1")));
    // Without reuse this would be 4.
    EXPECT_EQ(queue.SlotCount(), 3);
    EXPECT_EQ(firstOf(queue.Collect(QStringLiteral("anna"))), QStringLiteral("second"));
    EXPECT_EQ(firstOf(queue.Collect(QStringLiteral("anna"))), QStringLiteral("<none>"));

    const std::optional<TCommand> carl = queue.Collect(QStringLiteral("carl"));
    ASSERT_TRUE(carl);
    EXPECT_EQ(carl->count, 2);
    EXPECT_EQ(GetCommandString(*carl, 2), QStringLiteral("tail"));
    EXPECT_TRUE(carl->encodingType.isEmpty() && carl->applicationName.isEmpty());
}

TEST(OutgoingCommandQueueTest, TheQueueKeepsItsOwnCopy)
{
    TOutgoingCommandQueue queue;
    TCommand command = commandWith(QStringLiteral("original"));
    queue.Push(QStringLiteral("anna"), command);
    // Had the queue shared the command, the collected one would count 3 strings and start with a
    // changed byte.
    AddCommandString(command, QStringLiteral("added later"));
    command.payload[0] = 'X';
    const std::optional<TCommand> taken = queue.Collect(QStringLiteral("anna"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->count, 2);
    EXPECT_EQ(GetCommandString(*taken, 1), QStringLiteral("original"));
}

}  // namespace

TEST(OutgoingCommandQueueTest, WhatWaitsForOneClientIsBoundedAndTheOthersStillGetTheirs)
{
    TOutgoingCommandQueue queue;
    const QString megabyte(1024 * 1024, u'm');
    for (int i = 0; i < 20; ++i)
        queue.Push(QStringLiteral("eve"), commandWith(megabyte));
    queue.Push(QStringLiteral("anna"), commandWith(QStringLiteral("for anna")));
    EXPECT_EQ(firstOf(queue.Collect(QStringLiteral("anna"))), QStringLiteral("for anna"));
    int kept = 0;
    while (queue.Collect(QStringLiteral("eve")))
        ++kept;
    // Fifteen commands leave a little under 1 MiB free, which the sixteenth overruns by its tail;
    // it and the four after it are dropped.
    EXPECT_EQ(kept, 15);  // 16 MB, each command a megabyte and its tail

    // Collecting has emptied eve's share, so this starts from nothing. These commands come nowhere
    // near 16 MB, so it is their number that stops them at 2000.
    for (int i = 0; i < 2500; ++i)
        queue.Push(QStringLiteral("eve"), commandWith(QStringLiteral("small")));
    kept = 0;
    while (queue.Collect(QStringLiteral("eve")))
        ++kept;
    EXPECT_EQ(kept, 2000);
}

// What waits for one client is held to 16 MB of payload: a command that brings it to exactly
// that much waits, one that brings it a byte over is dropped, and what waited before stays.
TEST(OutgoingCommandQueueTest, CommandsWaitUpToExactlyTheMostBytesForOneClient)
{
    constexpr qint64 kMostBytes = 16 * 1024 * 1024;
    for (const qint64 over : {0, 1}) {
        SCOPED_TRACE(over);
        TOutgoingCommandQueue queue;
        const TCommand first = commandWith(QString(10 * 1024 * 1024, u'f'));
        queue.Push(QStringLiteral("eve"), first);
        // Size of the payload around an empty first string. Taking it and the closing 'z' from
        // rest gives the number of 'l' characters, at one byte each; the ASSERT_EQ below confirms
        // the sum.
        const qint64 tailOnly = commandWith(QString()).payload.size();
        const qint64 rest = kMostBytes - first.payload.size() + over;
        TCommand last = commandWith(QString(rest - tailOnly - 1, u'l') + u'z');
        ASSERT_EQ(last.payload.size(), rest);
        queue.Push(QStringLiteral("eve"), last);
        // Holds in both rounds: going over the bound costs the new command its place, not the one
        // already waiting.
        EXPECT_EQ(firstOf(queue.Collect(QStringLiteral("eve"))).size(), 10 * 1024 * 1024);
        const std::optional<TCommand> second = queue.Collect(QStringLiteral("eve"));
        if (over) {
            EXPECT_FALSE(second) << "a command past the bound waited";
            continue;
        }
        ASSERT_TRUE(second);
        // The 'z' is the last character of the string, so finding it shows that the end was not
        // cut off.
        EXPECT_TRUE(firstOf(second).endsWith(u'z'));
        EXPECT_EQ(second->payload.size(), rest);
    }
}
