#pragma once
// A SQLite application with the process and scheduling tables and a small plant:
//
//   Plant (1)            shifts Morning 06-14 with a 10:00 break of 22.5 min, Afternoon 14-22
//   ├─ Assembly (3)      no groups
//   └─ Machining (2)     group Lathe (11), special group Setters (20, with job texts)
//      └─ Cell A (4)     group Mill (12)
//   Plant's own group:   Press (10)
//
// resources Anna (40) and Press P-1 (41) active in Plant, Anna inactive in Machining; the
// standard "Cutting" of "Production order" (70: setup 30 min, clean-up 15, 50 an hour, 10
// extra minutes, 2 persons); step 60 "Cutting" of Machining (200 units, standard 70) and
// step 61 of Plant; the server events are sent through the server agent as a client would.

#include "tests/agents/workflow_world.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zentra::sched::test {

class SchedulingFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { world.reset(); }

    // The day of the fixture's plan, and the same as a marked day number.
    static double day(int offset = 0);
    static QString markedDay(int offset = 0);
    static QString marked(double value);

    void run(const QString& sql) { world->execute(sql); }
    QString value(const QString& sql) { return world->value(sql); }
    // A scheduled item on group `group` for step `step` starting `offset` days from the
    // plan's day at `hour`, `minutes` long; returns its key.
    QString addItem(const QString& step, const QString& group, int offset, double hour, double minutes,
                    const QString& state = QStringLiteral("NONSTARTED"));

    // A server event with its header: the reply's texts after the message number.
    QStringList send(const QStringList& arguments);
    // The same, for a call the server refuses: the error text ("" when it answered).
    QString refusal(const QStringList& arguments);

    QTemporaryDir dir;
    int setUps = 0;
    std::unique_ptr<zentra::test::WorkflowWorld> world;
};

}  // namespace zentra::sched::test
