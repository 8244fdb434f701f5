// The task scheduling screen over a SQLite application: the planner loads the position's
// schedule through the server events, and the step grid below it is corrected with the
// mouse and keys offscreen. Each correction is in OV_STEP at once; a new quantity sets the
// percentages again; letters never reach a figure; a read-only grid opens no editor; only
// a developer gets the layout's menu.

#include "tests/scheduling/scheduling_fixture.h"
#include "tests/support/screen_input.h"
#include "tests/support/test_support.h"

#include "platform/ui/menus.h"
#include "scheduling/view/job_scheduler_form.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_layout.h"
#include "scheduling/view/scheduler_layout_file.h"
#include "scheduling/view/step_grid_control.h"
#include "storage/resources/res_stream.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace zentra::sched::test {
namespace {

namespace screen = zentra::test::screen;

// The cell editor the double click opened: the visible one (closed editors are deleted
// later, and are flushed first).
QLineEdit* openGridEditor(QTableWidget* grid)
{
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

class JobSchedulerTest : public SchedulingFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SchedulingFixture::SetUp());
        ui::SetInteractive(true);  // the screen's controls get their widgets
        run("UPDATE OV_STEP SET QUANT0 = 100, QUANT_SCHED = 50, QUANT_FIN = 20, ACTIVITY = 'Cutting', QUANT_MEAS = "
            "'pcs', "
            "RATE_HR = 40, SETUP_MIN = 30 WHERE OV_STEP = 60");
    }

    void TearDown() override
    {
        ui::SetInteractive(false);
        SchedulingFixture::TearDown();
    }

    std::unique_ptr<TJobSchedulerForm> open(bool readOnly, bool developer, const QString& script = {})
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("SCHED.BSCH"));
        TRes res;
        WriteSchedulerLayout(res, script);
        res.SaveToFile(path);
        TJobSchedulerForm::Options options;
        options.layoutName = path;
        options.fullPath = true;
        options.positionName = QStringLiteral("Machining");
        options.readOnlyGrid = readOnly;
        options.developer = developer;
        auto form = std::make_unique<TJobSchedulerForm>(nullptr, nullptr, world->engine, *world->session, options);
        form->Scheduler()->Send = [this](const QStringList& arguments) {
            loads << arguments.value(4);
            return QStringList{QString()} + send(arguments);
        };
        form->Tell = [this](const QString& text) { told << text; };
        form->Start();
        form->Show();
        if (form->Peer()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form->Peer()->Widget()->window()));
        }
        QApplication::processEvents();
        return form;
    }

    static QTableWidget* table(TJobSchedulerForm& form)
    {
        return form.Grid()->Peer() ? qobject_cast<QTableWidget*>(form.Grid()->Peer()->Widget()) : nullptr;
    }

    static int columnOf(QTableWidget* t, const QString& header)
    {
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == header)
                return c;
        return -1;
    }

    // Double-clicks the cell where the user sees it (the grid scrolled to it by the wheel over
    // its scroll bar), types `text` over what it holds and presses Enter. Returns whether a
    // cell editor opened; the keys are typed either way, as a user would.
    static bool typeInCell(QTableWidget* t, int row, int column, const QString& text)
    {
        QTableWidgetItem* item = t->item(row, column);
        EXPECT_NE(item, nullptr) << "no cell " << row << "," << column;
        if (!item)
            return false;
        bringIntoSight(t, item);
        const QRect cell = t->visualItemRect(item);
        EXPECT_TRUE(t->viewport()->rect().contains(cell.center())) << "the cell is out of sight";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen::DoubleClick(t->viewport(), cell.center());
        QLineEdit* editor = openGridEditor(t);
        if (editor) {
            EXPECT_TRUE(editor->hasFocus()) << "the cell editor takes no keys";
        }
        screen::Key(t, Qt::Key_A, Qt::ControlModifier);
        screen::Type(t, text);
        screen::Key(t, Qt::Key_Return);
        return editor != nullptr;
    }

    // The grid scrolled sideways, a notch of the wheel over its scroll bar at a time, until
    // the cell shows whole (a bounded number of notches: the grid is not that wide).
    static void bringIntoSight(QTableWidget* t, QTableWidgetItem* item)
    {
        for (int notch = 0; notch < 40; ++notch) {
            const QRect cell = t->visualItemRect(item);
            const QRect sight = t->viewport()->rect();
            if (cell.left() >= sight.left() && cell.right() <= sight.right())
                return;
            ASSERT_TRUE(t->horizontalScrollBar()->isVisible()) << "the cell is out of sight with no scroll bar";
            screen::Wheel(t->horizontalScrollBar(), cell.left() < sight.left() ? 1 : -1);
        }
        ADD_FAILURE() << "the wheel did not bring the cell into sight";
    }

    QString step(const QString& column) { return value("SELECT " + column + " FROM OV_STEP WHERE OV_STEP = 60"); }

    QStringList loads, told;
};

TEST_F(JobSchedulerTest, APlannerCorrectsQuantityAndRateInTheGrid)
{
    auto form = open(false, true);
    QTableWidget* t = table(*form);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(loads.contains("ACTIV_SCHED")) << loads.join(',').toStdString();
    ASSERT_EQ(t->rowCount(), 1);  // only the step of Machining
    EXPECT_EQ(t->item(0, columnOf(t, "Activity"))->text(), "Cutting");

    EXPECT_TRUE(typeInCell(t, 0, columnOf(t, "Quantity"), "200")) << "no cell editor opened";
    EXPECT_EQ(step("QUANT0").toDouble(), 200);
    EXPECT_EQ(step("SCHED_PC").toDouble(), 25);
    EXPECT_EQ(step("FIN_PC").toDouble(), 10);
    EXPECT_EQ(t->item(0, columnOf(t, "Quantity"))->text(), "200");
    EXPECT_EQ(t->item(0, columnOf(t, "Scheduling"))->text(), "25");
    EXPECT_EQ(t->item(0, columnOf(t, "Finishing"))->text(), "10");

    EXPECT_TRUE(typeInCell(t, 0, columnOf(t, "Rate/hr"), "12.5"));
    EXPECT_EQ(step("RATE_HR").toDouble(), 12.5);
    EXPECT_TRUE(typeInCell(t, 0, columnOf(t, "Batch"), "4"));
    EXPECT_EQ(step("BATCH").toDouble(), 4);

    // The number editor takes no letters: the rate stays.
    EXPECT_TRUE(typeInCell(t, 0, columnOf(t, "Rate/hr"), "abc"));
    EXPECT_EQ(step("RATE_HR").toDouble(), 12.5);

    // "Activity" is not corrected: no editor opens there.
    EXPECT_FALSE(typeInCell(t, 0, columnOf(t, "Activity"), "Drilling"));
    EXPECT_EQ(step("ACTIVITY"), "Cutting");

    // The planner takes the room above the grid.
    EXPECT_GT(form->Scheduler()->Height(), 300) << form->Height() << " " << form->GridPanel()->Top();
    form->Peer()->Widget()->resize(1100, 720);
    QApplication::processEvents();
    form->Peer()->Widget()->grab().save(QDir(zentra::test::outputFolder()).filePath("job_scheduler.png"));
}

TEST_F(JobSchedulerTest, AQuantityOfZeroLeavesNoPercentage)
{
    auto form = open(false, false);
    QTableWidget* t = table(*form);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(typeInCell(t, 0, columnOf(t, "Quantity"), "0"));
    EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    EXPECT_EQ(step("QUANT0").toDouble(), 0);
    EXPECT_EQ(step("SCHED_PC").toDouble(), 0);
    EXPECT_EQ(step("FIN_PC").toDouble(), 0);
}

TEST_F(JobSchedulerTest, AReadOnlyGridOpensNoEditor)
{
    auto form = open(true, false);
    QTableWidget* t = table(*form);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(typeInCell(t, 0, columnOf(t, "Quantity"), "300"));
    EXPECT_FALSE(typeInCell(t, 0, columnOf(t, "Rate/hr"), "99"));
    EXPECT_EQ(step("QUANT0").toDouble(), 100);
    EXPECT_EQ(step("RATE_HR").toDouble(), 40);
    // The figure columns keep their number editor all the same.
    EXPECT_NE(t->itemDelegateForColumn(columnOf(t, "Quantity")), t->itemDelegate());
}

TEST_F(JobSchedulerTest, OnlyADeveloperGetsTheLayoutMenuAndTheLayoutStartsWithTheForm)
{
    auto plain = open(false, false);
    EXPECT_EQ(plain->Menu(), nullptr);
    plain.reset();

    auto form = open(false, true, "lib\nproc Form_Start(form)\n  started = form\nend\n");
    ASSERT_NE(form->Menu(), nullptr);
    TMenuItem* start = form->Menu()->Items()->Items(0);
    EXPECT_EQ(start->Caption(), "Menu");
    QStringList captions;
    for (int i = 0; i < start->Count(); ++i)
        captions << start->Items(i)->Caption();
    EXPECT_EQ(captions,
              QStringList({"Code", "Open Resource", "Save Resource", "Save As Resource", "Publish Resource"}));
    EXPECT_FALSE(form->Layout().Var("started").isEmpty());
}

}  // namespace
}  // namespace zentra::sched::test
