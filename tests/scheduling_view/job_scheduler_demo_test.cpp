// The demo's ERP › "Task scheduling" in the running program offscreen: the Production
// position's planner above the grid of its steps; the planner types a quantity of 200 for
// the first cutting step, which has 50 scheduled and 20 finished, and the step holds 200,
// 25 % and 10 % at once. The picture is kept in the test output folder.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "scheduling/view/job_scheduler_form.h"
#include "scheduling/view/step_grid_control.h"
#include "storage/query/service_queries.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_run.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(DemoTaskScheduling, APlannerCorrectsAStepsQuantityInTheGrid)
{
    test::RunDemo(QStringLiteral("Demo-Task-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        auto said = [&] { return run.person->shown.join(u'\n').toStdString(); };
        ExecuteStatement(appl.MainContext,
                         "UPDATE OV_STEP SET QUANT0 = 100, QUANT_SCHED = 50, QUANT_FIN = 20 WHERE OV_STEP = 901");

        TMenuItem* entry = test::menuItem(appl, {QStringLiteral("ERP"), QStringLiteral("Task scheduling")});
        ASSERT_NE(entry, nullptr);
        entry->Click();
        TJobSchedulerForm* form = FindJobSchedulerForm();
        ASSERT_NE(form, nullptr) << said();
        ASSERT_NE(form->Grid()->Peer(), nullptr);
        auto* grid = qobject_cast<QTableWidget*>(form->Grid()->Peer()->Widget());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->rowCount(), 4) << said();
        EXPECT_EQ(grid->item(0, 1)->text(), "Cutting");

        const QRect cell = grid->visualItemRect(grid->item(0, 2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
        grid->window()->activateWindow();
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "200");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(value("SELECT QUANT0 || '/' || SCHED_PC || '/' || FIN_PC FROM OV_STEP WHERE OV_STEP = 901"),
                  "200.0/25.0/10.0")
            << said();
        EXPECT_EQ(grid->item(0, 6)->text(), "25");
        form->Peer()->Widget()->resize(1200, 760);
        QApplication::processEvents();
        form->Peer()->Widget()->grab().save(QDir::current().filePath("demo_task_scheduling.png"));
    });
}

}  // namespace
}  // namespace zentra
