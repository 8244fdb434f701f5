// The optimiser's window offscreen, driven with the mouse against the server events of a
// SQLite application: a run cancelled from its Cancel button while it goes leaves no plan;
// a second run finishes with its charts and plan; "Create Activities" writes the plan's
// rows for the process and "Undo" removes them. The window's picture is kept in the test
// output folder.

#include "planning/view/optimiser_window.h"
#include "tests/planning/plan_world.h"
#include "tests/support/test_support.h"

#include <QChartView>
#include <QDir>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra::planning::test {
namespace {

TEST(OptimiserWindow, RunCancelRunWriteAndUndoByMouse)
{
    // Declared before the window because the server callback below holds a reference to it; it has
    // to be destroyed after the window.
    PlanWorld w;
    OptimiserSetup setup;
    // Large enough that a run lasts while the mouse reaches Cancel.
    setup.input = PlanWorld::Input(120, 10);
    setup.process = QStringLiteral("50");
    setup.sessionKey = QStringLiteral("admin;127.0.0.1");
    setup.user = QStringLiteral("admin");
    // Each request the window makes goes straight to the test application, and its reply comes
    // back as the return value of the call.
    setup.server = [&w](const QStringList& arguments) { return w.send(arguments); };
    OptimiserWindow window(std::move(setup));
    window.show();
    const auto button = [&](const char* name) { return window.findChild<QPushButton*>(QString::fromLatin1(name)); };
    auto* progress = window.findChild<QProgressBar*>(QStringLiteral("Progress"));
    // An assertion, not an expectation: the lines below dereference these pointers, so a renamed
    // widget has to end the test here.
    ASSERT_TRUE(button("Button1") && button("CancelBtn") && button("CeateActivBtn") && button("UndoBtn") && progress);
    EXPECT_FALSE(button("CeateActivBtn")->isEnabled()) << "no plan to write before a run";
    EXPECT_FALSE(button("CancelBtn")->isEnabled());
    // Counts only items flagged '1', which are the plan's own; the hand-made item in the same
    // table is left out.
    const auto items = [&] { return w.count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE BUDGET_FLAG = '1'"); };

    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    ASSERT_TRUE(window.Running());
    EXPECT_FALSE(button("Button1")->isEnabled());
    // Waiting keeps the event loop turning, so the bar can move; a value above 0 proves the run is
    // under way before Cancel is clicked.
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, 20000);
    QTest::mouseClick(button("CancelBtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 20000);
    EXPECT_TRUE(window.Status().contains(QStringLiteral("cancelled"))) << window.Status().toStdString();
    // A full bar would mean the run had ended by itself before the click, and the cancellation
    // would be untested.
    EXPECT_LT(progress->value(), progress->maximum());
    EXPECT_TRUE(window.Plan().empty());
    EXPECT_FALSE(button("CeateActivBtn")->isEnabled());
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>(QStringLiteral("lbDisplay"))
                    ->toPlainText()
                    .contains(QStringLiteral("Optimization cancelled after")));

    // The same window is used again, so this also checks that a cancelled run leaves it able to
    // start another.
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), 120000);
    EXPECT_EQ(progress->value(), progress->maximum());
    ASSERT_FALSE(window.Plan().empty()) << window.Status().toStdString();
    const int rows = static_cast<int>(window.Plan().size());
    EXPECT_EQ(window.findChild<QTableWidget*>(QStringLiteral("PlanGrid"))->rowCount(), rows);
    auto* fitness = window.findChild<QChartView*>(QStringLiteral("ChartFitness"));
    // Has to stop the test when the list is empty, since front() on the next line needs an
    // element.
    ASSERT_FALSE(fitness->chart()->series().isEmpty());
    EXPECT_EQ(static_cast<QLineSeries*>(fitness->chart()->series().front())->count(), 120) << "one point a generation";

    QTest::mouseClick(button("CeateActivBtn"), Qt::LeftButton);
    // Read straight after the click with no wait: the plan has to be written by the time the click
    // returns.
    EXPECT_EQ(items(), rows) << window.Status().toStdString();
    // One production step for each of 120 products at each of 10 stations, 1200 in all; set-up
    // steps have another description and are not counted.
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP WHERE STEP_DESCR = 'Production Order'"), 120 * 10);

    window.resize(1000, 640);
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(QDir(zentra::test::outputFolder()).filePath("optimiser_window.png")));

    QTest::mouseClick(button("UndoBtn"), Qt::LeftButton);
    EXPECT_EQ(items(), 0) << window.Status().toStdString();
    // Counts without the flag, unlike items(), so an undo that emptied the whole table would fail
    // here.
    EXPECT_EQ(w.count("SELECT COUNT(*) FROM OV_STEP_SCHED"), 1) << "the item scheduled by hand stays";
}

TEST(OptimiserWindow, ARefusedPlanOpensTheWindowWithTheReasonAndNothingToRun)
{
    OptimiserSetup setup;
    setup.refusal = QStringLiteral("A plan takes at most 300 products; this one has 301");
    // Counts requests to the server; the callback returns an empty reply, so this number is the
    // only trace of a call.
    int sent = 0;
    setup.server = [&sent](const QStringList&) {
        ++sent;
        return QStringList();
    };
    OptimiserWindow window(std::move(setup));
    window.show();
    EXPECT_EQ(window.Status(), QStringLiteral("A plan takes at most 300 products; this one has 301"));
    for (const char* name :
         {"Button1", "AdvGlowButton2", "AdvGlowButton3", "AdvGlowButton4", "CeateActivBtn", "UndoBtn"})
        EXPECT_FALSE(window.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
    // The click goes to a disabled button, so neither a run nor a request may follow from it.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    EXPECT_FALSE(window.Running());
    EXPECT_EQ(sent, 0);
}

TEST(OptimiserWindow, ClosedWhileARunGoesItStopsTheRunAndWritesNothing)
{
    int sent = 0;
    OptimiserSetup setup;
    setup.input = PlanWorld::Input(120, 10);
    setup.process = QStringLiteral("50");
    setup.server = [&sent](const QStringList&) {
        ++sent;
        return QStringList();
    };
    // On the heap because the window deletes itself on close; a local object would be destroyed a
    // second time at the end of the scope.
    auto* window = new OptimiserWindow(std::move(setup));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("AdvGlowButton4")), Qt::LeftButton);
    ASSERT_TRUE(window->Running());
    // Becomes null when the window is destroyed, while the raw pointer would dangle; only this one
    // may be read after close().
    const QPointer<OptimiserWindow> alive(window);
    // Deletion on close is deferred to the event loop, so the window is gone only after the wait
    // that follows.
    window->close();
    // What the run posted to the window before it ended is dropped with the window.
    QTest::qWait(100);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(sent, 0);
}

}  // namespace
}  // namespace zentra::planning::test
