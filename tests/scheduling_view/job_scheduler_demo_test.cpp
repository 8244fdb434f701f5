// The demo's ERP › "Task scheduling" in the running program offscreen, worked through the
// window: the Production position's planner above the grid of its steps; the planner
// double-clicks the quantity of the first cutting step, which has 50 scheduled and 20
// finished, and types 200, and the step holds 200, 25 % and 10 % at once; a right click on
// another step opens the grid's menu, whose "Show Activity Parameters" opens that step's
// parameters. The picture is kept in the test output folder.

#include "application/appl.h"
#include "core/context/zthread.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "scheduling/view/job_scheduler_form.h"
#include "scheduling/view/step_grid_control.h"
#include "storage/query/service_queries.h"
#include "storage/tables/table_builtins.h"
#include "tests/support/demo_run.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"
#include "tests/support/user_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zentra {
namespace {

// ERP › "Task scheduling" clicked, the main window as on a user's screen: the screen and its
// grid of the Production position's four steps.
void openTaskScheduling(TDAppl& appl, test::DemoRun& run, TJobSchedulerForm*& form, QTableWidget*& grid)
{
    TMenuItem* entry = test::menuItem(appl, {QStringLiteral("ERP"), QStringLiteral("Task scheduling")});
    ASSERT_NE(entry, nullptr);
    entry->Click();
    form = FindJobSchedulerForm();
    ASSERT_NE(form, nullptr) << run.person->shown.join(u'\n').toStdString();
    ASSERT_NE(form->Grid()->Peer(), nullptr);
    grid = qobject_cast<QTableWidget*>(form->Grid()->Peer()->Widget());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 4) << run.person->shown.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(test::SizeMainWindowAsOnAScreen(appl));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid->window()));
}

TEST(DemoTaskScheduling, APlannerCorrectsAStepsQuantityInTheGrid)
{
    test::RunDemo(QStringLiteral("Demo-Task-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        auto said = [&] { return run.person->shown.join(u'\n').toStdString(); };
        ExecuteStatement(appl.MainContext,
                         "UPDATE OV_STEP SET QUANT0 = 100, QUANT_SCHED = 50, QUANT_FIN = 20 WHERE OV_STEP = 901");

        TJobSchedulerForm* form = nullptr;
        QTableWidget* grid = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTaskScheduling(appl, run, form, grid));
        EXPECT_EQ(grid->item(0, 1)->text(), "Cutting");

        // The quantity of the first step, double-clicked where it shows and typed over.
        const QPoint cell = grid->visualItemRect(grid->item(0, 2)).center();
        ASSERT_TRUE(grid->viewport()->rect().contains(cell)) << "the quantity is out of sight";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NO_FATAL_FAILURE(test::screen::DoubleClick(grid->viewport(), cell));
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr) << "the double click opened no cell editor";
        EXPECT_TRUE(editor->hasFocus()) << "the cell editor takes no keys";
        test::screen::Key(grid, Qt::Key_A, Qt::ControlModifier);
        test::screen::Type(grid, QStringLiteral("200"));
        test::screen::Key(grid, Qt::Key_Return);
        EXPECT_EQ(value("SELECT QUANT0 || '/' || SCHED_PC || '/' || FIN_PC FROM OV_STEP WHERE OV_STEP = 901"),
                  "200.0/25.0/10.0")
            << said();
        EXPECT_EQ(grid->item(0, 6)->text(), "25");
        form->Peer()->Widget()->resize(1200, 760);
        QApplication::processEvents();
        form->Peer()->Widget()->grab().save(QDir(zentra::test::outputFolder()).filePath("demo_task_scheduling.png"));
    });
}

// The entry `caption` of the pop-up menu about to open, clicked where it shows once the menu
// is up (the menu runs its own loop). A menu without it, or one still open five seconds on,
// is closed, so that the scenario goes on and fails instead of waiting for ever.
class MenuChoice {
public:
    explicit MenuChoice(QString caption) : m_caption(std::move(caption))
    {
        m_since.start();
        QObject::connect(&m_poll, &QTimer::timeout, [this] { look(); });
        m_poll.start(10);
    }

    QStringList shown;  // the menu's captions
    bool clicked = false;

private:
    void look()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (m_since.hasExpired(5000))
                m_poll.stop();
            return;
        }
        if (clicked || m_since.hasExpired(5000)) {
            menu->close();
            return;
        }
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            shown << action->text();
            if (action->text() == m_caption)
                entry = action;
        }
        if (!entry) {
            menu->close();
            return;
        }
        clicked = true;
        const QPoint at = menu->actionGeometry(entry).center();
        test::screen::MoveTo(menu, at);
        test::screen::Click(menu, at);
    }

    QString m_caption;
    QTimer m_poll;
    QElapsedTimer m_since;
};

// A right click on a step of the grid opens the grid's menu there; its "Show Activity
// Parameters" opens the rate form of that step, not of the first one.
TEST(DemoTaskScheduling, TheGridsMenuOpensTheParametersOfTheStepRightClicked)
{
    test::RunDemo(QStringLiteral("Demo-Task-Menu-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        auto said = [&] { return run.person->shown.join(u'\n').toStdString(); };
        TJobSchedulerForm* form = nullptr;
        QTableWidget* grid = nullptr;
        ASSERT_NO_FATAL_FAILURE(openTaskScheduling(appl, run, form, grid));
        const QString second = form->Grid()->Rows().at(1).stepKey;
        const QString secondQuantity = value("SELECT QUANT0 FROM OV_STEP WHERE OV_STEP = " + second);
        ASSERT_NE(secondQuantity,
                  value("SELECT QUANT0 FROM OV_STEP WHERE OV_STEP = " + form->Grid()->Rows().at(0).stepKey))
            << "the first two steps must differ for the test to tell them apart";

        // The menu shows in its own loop: its item is clicked where it shows once it is up.
        MenuChoice choice(QStringLiteral("Show Activity Parameters"));
        const QPoint onSecond = grid->visualItemRect(grid->item(1, 1)).center();
        ASSERT_TRUE(grid->viewport()->rect().contains(onSecond));
        ASSERT_NO_FATAL_FAILURE(test::screen::RightClick(grid->viewport(), onSecond));
        EXPECT_EQ(choice.shown,
                  QStringList({"Show Related Activities", "Show All Activities", "Show Activity Parameters"}));
        ASSERT_TRUE(choice.clicked) << "no grid menu with \"Show Activity Parameters\" opened";

        TDForm* parameters = appl.Services.FindFormByResName(QStringLiteral("OV_STEP_RATE_E.FM"));
        ASSERT_NE(parameters, nullptr) << "no activity parameters opened; " << said();
        EXPECT_EQ(appl.Services.FormFieldValue(parameters, QStringLiteral("QUANT0")).toDouble(),
                  secondQuantity.toDouble());
        EXPECT_TRUE(run.person->shown.isEmpty()) << said();
    });
}

}  // namespace
}  // namespace zentra
