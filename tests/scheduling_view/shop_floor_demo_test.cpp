// The demo's "Shop floor": the calendar of the user at the screen, over the items a planner
// put on the user's own row of the "Production plan". Driven by mouse and keys in the
// running program against its server events: an item started, a part of it finished, the
// rest finished (the performance sheet opens on it), and a second item closed as scheduled;
// OV_STEP_SCHED, OV_STEP and the step log hold each change. The pictures are kept in the test
// output folder.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "platform/base/day_number.h"
#include "platform/ui/menus.h"
#include "storage/tables/table_builtins.h"
#include "tests/scheduling_view/planner_mouse.h"
#include "tests/support/demo_run.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::PlannerMouse;

// The list's first row clicked, then Down to row `row` (the list shows only its first rows).
void chooseListRow(TDForm& form, int row)
{
    TDList* list = test::FindOwned<TDList>(form);
    ASSERT_NE(list, nullptr);
    const TRect cell = list->Grid()->CellRect(1, list->TopDataRow());
    test::clickAt(list->Grid(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    for (int i = 0; i < row; ++i)
        test::sendKey(test::widgetOf(list->Grid()), Qt::Key_Down);
}

constexpr int kFinishedColumn = 4;

TEST(DemoShopFloor, TheUserStartsFinishesInPartsAndClosesAsScheduled)
{
    test::RunDemo(QStringLiteral("Demo-Shop-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        auto said = [&] { return run.person->shown.join(u'\n').toStdString(); };

        // The planner puts two steps on the user's own row (the fourth group): cutting 200
        // (4 hours at 50 an hour) on Tuesday and assembling 80 (4 hours at 20) on Wednesday.
        TDForm* plan = test::OpenFromErp(appl, QStringLiteral("Production plan"), QStringLiteral("PLAN.FM"));
        const PlannerMouse planner(plan);
        ASSERT_TRUE(planner.Shown()) << said();
        planner.ShowFrom(QDate(2026, 12, 14));
        ASSERT_EQ(planner.frame->Layout().groups.size(), 4u) << said();
        ASSERT_TRUE(planner.Schedule(22, 7, 8)) << "no scheduling menu";
        const QString cutting = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        ASSERT_NO_FATAL_FAILURE(chooseListRow(*plan, 2));
        ASSERT_TRUE(planner.Schedule(23, 7, 8)) << "no scheduling menu";
        const QString assembly = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        EXPECT_EQ(value("SELECT OV_STEP || '/' || OV_RESOURCE_GROUP || '/' || QUANT0 FROM OV_STEP_SCHED WHERE "
                        "OV_STEP_SCHED = "
                        + assembly),
                  "903/904/80.0");

        // The shop floor shows the user's week with the two items.
        TDForm* shop = test::OpenFromErp(appl, QStringLiteral("Shop floor"), QStringLiteral("SHOPFLOOR.FM"));
        const PlannerMouse floor(shop);
        ASSERT_TRUE(floor.Shown()) << said();
        floor.ShowFrom(QDate(2026, 12, 14));
        EXPECT_EQ(floor.frame->Settings().mode, "ACTIV_USER");
        EXPECT_EQ(floor.frame->Layout().positionCount, 7);
        ASSERT_EQ(floor.frame->Items().size(), 2u) << said();
        // The shop floor's clock: the events happen on Tuesday at the times set here.
        const double tuesday = daynum::fromDate(QDate(2026, 12, 15));
        double now = tuesday + 7.0 / 24;
        floor.frame->Now = [&now] { return now; };
        auto item = [&](const QString& column, const QString& key) {
            return value("SELECT " + column + " FROM OV_STEP_SCHED WHERE OV_STEP_SCHED = " + key);
        };

        // Start at 07:00: the item works, its step log has an open interval.
        floor.RightClick(1, 7.5);
        ASSERT_TRUE(floor.Click(sched_menu::Start)) << "no Start in the item menu; " << said();
        EXPECT_EQ(item("STAT", cutting), "WORKING") << said();
        EXPECT_TRUE(item("RTIME1", cutting).endsWith("07:00:00")) << item("RTIME1", cutting).toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_LOG WHERE OPEN_TIME = '1' AND OV_STEP_SCHED = " + cutting), "1");

        // At 09:00 120 are made: that part is finished, the item goes on working.
        now = tuesday + 9.0 / 24;
        floor.RightClick(1, 7.5);
        ASSERT_TRUE(floor.Type(sched_menu::Quantity, "120"));
        ASSERT_TRUE(floor.Click(sched_menu::Close)) << "no Close in the item menu; " << said();
        EXPECT_EQ(item("STAT", cutting), "WORKING");
        EXPECT_EQ(item("QUANT1", cutting).toDouble(), 120.0);
        EXPECT_EQ(value("SELECT FIN_PC FROM OV_STEP WHERE OV_STEP = 901").toDouble(), 60.0);
        EXPECT_EQ(test::CurrentListCell(*shop, kFinishedColumn), "120");

        // At 11:30 the other 80: the item is finished with all 200, and its performance
        // sheet opens.
        now = tuesday + 11.5 / 24;
        floor.RightClick(1, 7.5);
        ASSERT_TRUE(floor.Type(sched_menu::Quantity, "80"));
        ASSERT_TRUE(floor.Click(sched_menu::Close)) << said();
        EXPECT_EQ(item("STAT", cutting), "FINISHED") << said();
        EXPECT_EQ(item("QUANT1", cutting).toDouble(), 200.0);
        EXPECT_TRUE(item("RTIME2", cutting).endsWith("11:30:00")) << item("RTIME2", cutting).toStdString();
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_LOG WHERE OPEN_TIME = '1' AND OV_STEP_SCHED = " + cutting), "0");
        // Machine hours: 07:00 to 11:30 in the step log.
        EXPECT_NEAR(item("RMHOURS", cutting).toDouble(), 4.5, 1e-6);
        EXPECT_EQ(test::CurrentListCell(*shop, kFinishedColumn), "200");
        EXPECT_EQ(value("SELECT QUANT1 FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED = " + cutting).toDouble(), 200.0);
        TDForm* sheet = appl.Services.FindFormByResName(QStringLiteral("OV_STEP_SCHED_PERF_E.FM"));
        ASSERT_NE(sheet, nullptr) << "no performance sheet opened; " << said();
        EXPECT_EQ(appl.Services.FormFieldValue(sheet, QStringLiteral("QUANT1")).toDouble(), 200.0);
        EXPECT_EQ(appl.Services.FormFieldValue(sheet, QStringLiteral("PROD_TIME1")),
                  value("SELECT PROD_TIME1 FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED = " + cutting));
        test::windowSized(appl);
        EXPECT_TRUE(sheet->RenderImage().save(QDir(test::outputFolder()).filePath("demo_performance_sheet.png")));
        appl.Services.CloseForm(sheet);

        // Wednesday's assembly closed as scheduled with the 80 made: started and finished at
        // its planned times.
        floor.RightClick(2, 7.5);
        ASSERT_TRUE(floor.Type(sched_menu::Quantity, "80"));
        ASSERT_TRUE(floor.Click(sched_menu::CloseAsScheduled)) << "no Close As Scheduled; " << said();
        EXPECT_EQ(item("STAT", assembly), "FINISHED") << said();
        EXPECT_EQ(item("RTIME1", assembly).right(8), item("STIME1", assembly).right(8));
        EXPECT_EQ(item("RTIME2", assembly).right(8), item("STIME2", assembly).right(8));
        EXPECT_EQ(item("QUANT1", assembly).toDouble(), 80.0);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED_PERF WHERE OV_STEP_SCHED = " + assembly), "1");

        floor.widget->resize(1060, 520);
        QTest::qWait(50);
        EXPECT_TRUE(floor.widget->grab().save(QDir(test::outputFolder()).filePath("demo_shop_floor.png")));
        EXPECT_TRUE(run.person->shown.isEmpty()) << said();
    });
}

}  // namespace
}  // namespace zentra
