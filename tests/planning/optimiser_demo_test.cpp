// The demo's ERP › "Optimizing Algorithm" in the running program (offscreen, logged in
// without dialogs): its form hands the demo's goods and machines to sched_calculate, whose
// window is run by mouse for the makespan; "Create Activities" writes the plan for the
// process "Production plan" through the program's own server events and "Undo" takes it
// back. Each production slot of the plan is a production order whose goods reach the stock
// (its bill of materials taken out), and "Undo" deletes them. The optimiser plans in
// continuous time from midnight: its plan page shows each activity against the Production
// position's shifts and the window says how many run outside them. The window's plan page is kept in the test output folder.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "planning/view/optimiser_window.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "shell/main_form.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/shown_window.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TMenuItem* erpEntry(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* erp = window && window->Menu() ? window->Menu()->Items()->Find(QStringLiteral("ERP")) : nullptr;
    return erp ? erp->Find(caption) : nullptr;
}

TEST(DemoOptimiser, PlansTheDemosGoodsOnItsMachinesWritesThePlanAndUndoesIt)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Optimiser-Pw")));
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        TMenuItem* entry = erpEntry(appl, QStringLiteral("Optimizing Algorithm"));
        if (!entry) {
            ADD_FAILURE() << "no Optimizing Algorithm in the ERP menu";
            return 0;
        }
        entry->Click();
        planning::OptimiserWindow* window = test::ShownWindow<planning::OptimiserWindow>();
        if (!window) {
            ADD_FAILURE() << "no optimiser window; " << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        TZThread* session = appl.MainContext;
        auto count = [&](const QString& sql) { return SelectFrom(sql, session).toInt(); };
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_SCHEDULING WHERE UNAME = 'admin'"), 9)
            << "three goods, three machines";
        const auto button = [&](const char* name) {
            return window->findChild<QPushButton*>(QString::fromLatin1(name));
        };

        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !window->Running(); }, 60000) || window->Plan().empty()) {
            ADD_FAILURE() << "no plan: " << window->Status().toStdString();
            return 0;
        }
        const int rows = static_cast<int>(window->Plan().size());
        EXPECT_EQ(window->Plan().front().StartTime, 46370.0) << "the plan starts on Monday 14 December 2026";
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("PlanGrid"));
        if (!grid || grid->columnCount() < 8 || grid->rowCount() != rows) {
            ADD_FAILURE() << "the plan page does not list the plan with its shifts";
            return 0;
        }
        EXPECT_EQ(grid->horizontalHeaderItem(7)->text(), "Shift");
        EXPECT_EQ(grid->item(0, 7)->text(), "outside the shifts") << "the first set-up runs from 00:00";
        int outside = 0;
        for (int row = 0; row < rows; ++row)
            outside += grid->item(row, 7)->text().contains(QStringLiteral("outside the shifts")) ? 1 : 0;
        EXPECT_GT(rows, outside) << "some activities run in the shifts";
        EXPECT_TRUE(window->Status().contains(
            QStringLiteral("The optimiser plans in continuous time from 00:00 of the start day, not within the shifts "
                           "(Morning 06:00–14:00, Afternoon 14:00–22:00): %1 of %2 activities run outside them")
                .arg(outside)
                .arg(rows)))
            << window->Status().toStdString();

        QTest::mouseClick(button("CeateActivBtn"), Qt::LeftButton);
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 901 AND BUDGET_FLAG = '1'"), rows)
            << window->Status().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_STEP_SCHED S INNER JOIN OV_STEP P ON S.OV_STEP = P.OV_STEP WHERE "
                        "S.OV_PROCESS = 901 AND S.OV_RESOURCE_GROUP IN (901, 902, 903)"),
                  rows);

        // Each production slot is a production order of the demo's books: its goods come into
        // the Main warehouse, and the espresso's paper cups (its bill of materials: ten cups
        // for ten packs) go out of it.
        const QString orders = QStringLiteral("SELECT OV_EVENT FROM OV_EVENT WHERE OV_T_EVENT = 6");
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = 901 AND STEP_DESCR = 'Production Order'"),
                  count("SELECT COUNT(*) FROM (" + orders + ")"))
            << messages->shown.join(u'\n').toStdString();
        const auto stock = [&](int goods) {
            return SelectFrom(
                       QStringLiteral("SELECT TOTAL(DEBIT_P_Q) - TOTAL(GREDIT_P_Q) FROM OV_K_GOOD WHERE WAREHOUSE "
                                      "= 1 AND OV_GOOD = %1 AND OV_EVENT IN (%2)")
                           .arg(goods)
                           .arg(orders),
                       session)
                .toDouble();
        };
        // Every product passes the three machines, each slot an order for the whole quantity.
        EXPECT_EQ(stock(1), 3 * 200) << "the espresso made";
        EXPECT_EQ(stock(2), 3 * 120 - 3 * 200) << "the cups made, less those the espresso took";
        EXPECT_EQ(stock(3), 3 * 80);

        window->findChild<QTabWidget*>(QStringLiteral("Page"))->setCurrentIndex(3);
        QTest::qWait(50);
        EXPECT_TRUE(window->grab().save(QDir(test::outputFolder()).filePath("demo_optimiser_plan.png")));

        // The process's metrics summary opens beside the optimiser (its rows are tested with
        // the metrics).
        QTest::mouseClick(button("AdvGlowButton1"), Qt::LeftButton);

        QTest::mouseClick(button("UndoBtn"), Qt::LeftButton);
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_PROCESS = 901"), 0)
            << window->Status().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_STEP WHERE OV_PROCESS = 901"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_EVENT WHERE OV_T_EVENT = 6"), 0) << "undo deletes the orders";
        EXPECT_EQ(count("SELECT COUNT(*) FROM OV_K_GOOD"), 0) << "and their stock rows";
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join(u'\n').toStdString();
        window->close();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
