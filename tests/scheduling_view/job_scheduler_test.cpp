// The task scheduling screen over a SQLite application: the planner loads the position's
// schedule through the server events, and the step grid below it is corrected with the
// mouse and keys offscreen. Each correction is in OV_STEP at once; a new quantity sets the
// percentages again; letters never reach a figure; a read-only grid opens no editor; only
// a developer gets the layout's menu.

#include "tests/scheduling/scheduling_fixture.h"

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
#include <QTableWidget>
#include <QTest>

namespace zentra::sched::test {
namespace {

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

    // Double-clicks the cell, types `text` over what it holds and presses Enter.
    static void typeInCell(QTableWidget* t, int row, int column, const QString& text)
    {
        t->scrollToItem(t->item(row, column));
        const QRect rect = t->visualItemRect(t->item(row, column));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        t->window()->activateWindow();
        t->setFocus();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
        QLineEdit* editor = openGridEditor(t);
        if (!editor)
            return;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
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

    typeInCell(t, 0, columnOf(t, "Quantity"), "200");
    EXPECT_EQ(step("QUANT0").toDouble(), 200);
    EXPECT_EQ(step("SCHED_PC").toDouble(), 25);
    EXPECT_EQ(step("FIN_PC").toDouble(), 10);
    EXPECT_EQ(t->item(0, columnOf(t, "Quantity"))->text(), "200");
    EXPECT_EQ(t->item(0, columnOf(t, "Scheduling"))->text(), "25");
    EXPECT_EQ(t->item(0, columnOf(t, "Finishing"))->text(), "10");

    typeInCell(t, 0, columnOf(t, "Rate/hr"), "12.5");
    EXPECT_EQ(step("RATE_HR").toDouble(), 12.5);
    typeInCell(t, 0, columnOf(t, "Batch"), "4");
    EXPECT_EQ(step("BATCH").toDouble(), 4);

    // The number editor takes no letters: the rate stays.
    typeInCell(t, 0, columnOf(t, "Rate/hr"), "abc");
    EXPECT_EQ(step("RATE_HR").toDouble(), 12.5);

    // "Activity" is not corrected: no editor opens there.
    typeInCell(t, 0, columnOf(t, "Activity"), "Drilling");
    EXPECT_EQ(step("ACTIVITY"), "Cutting");

    // The planner takes the room above the grid.
    EXPECT_GT(form->Scheduler()->Height(), 300) << form->Height() << " " << form->GridPanel()->Top();
    form->Peer()->Widget()->resize(1100, 720);
    QApplication::processEvents();
    form->Peer()->Widget()->grab().save(QDir::current().filePath("job_scheduler.png"));
}

TEST_F(JobSchedulerTest, AQuantityOfZeroLeavesNoPercentage)
{
    auto form = open(false, false);
    QTableWidget* t = table(*form);
    ASSERT_NE(t, nullptr);
    typeInCell(t, 0, columnOf(t, "Quantity"), "0");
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
    typeInCell(t, 0, columnOf(t, "Quantity"), "300");
    typeInCell(t, 0, columnOf(t, "Rate/hr"), "99");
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
