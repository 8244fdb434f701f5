// The demo's "Production plan" in the running program (offscreen, logged in without
// dialogs), driven with the mouse on the planner's viewport against the program's own
// server events: the first step of the list scheduled onto the press on Tuesday (the list's
// "Planned" column shows it at once), stretched, moved onto the lathe across the morning
// break (it stretches over it), and a second item deleted with the Delete key; OV_STEP_SCHED
// holds each change. Then "Set Status" from the form's context menu, worked by mouse and
// keys. The pictures are kept in the test output folder.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "core/context/zthread.h"
#include "platform/ui/menus.h"
#include "storage/query/zquery.h"
#include "storage/tables/table_builtins.h"
#include "tests/scheduling_view/planner_mouse.h"
#include "tests/support/demo_run.h"
#include "tests/support/find_component.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using test::PlannerMouse;

constexpr int kPlannedColumn = 3;

TEST(DemoProductionPlan, APlannerSchedulesStretchesMovesAndDeletesOnTheDemosMachines)
{
    test::RunDemo(QStringLiteral("Demo-Plan-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        TDForm* form = test::OpenFromErp(appl, QStringLiteral("Production plan"), QStringLiteral("PLAN.FM"));
        const PlannerMouse planner(form);
        ASSERT_TRUE(planner.Shown()) << "the form shows no planner; " << run.person->shown.join(u'\n').toStdString();
        TSchedulerFrame* frame = planner.frame;
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        // The position's machines and people show as the form opens, before any Refresh.
        EXPECT_EQ(frame->Layout().groups.size(), 4u) << "the planner opened blank";

        planner.ShowFrom(QDate(2026, 12, 14));
        // The press, the lathe, the assembly team and the user at the screen, a week each.
        EXPECT_EQ(frame->Layout().groups.size(), 4u) << run.person->shown.join(u'\n').toStdString();
        EXPECT_EQ(frame->Layout().positionCount, 28);

        // The list's first step (cutting 200 at 50 an hour, on the press) onto Tuesday at 07:00.
        EXPECT_EQ(test::CurrentListCell(*form, kPlannedColumn), "0");
        ASSERT_TRUE(planner.Schedule(1, 7, 8)) << "no scheduling menu";
        const QString item = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "901");
        EXPECT_EQ(value("SELECT OV_STEP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "901");
        // The list shows what the server planned, without a reload.
        EXPECT_EQ(test::CurrentListCell(*form, kPlannedColumn), "200");
        const int index = frame->ItemIndexOfKey(item);
        ASSERT_GE(index, 0) << "the new item is not on the planner; " << run.person->shown.join(u'\n').toStdString();
        const PlannerItem planned = frame->Items()[size_t(index)];

        // The item's menu: its boxes open empty with the prompt greyed in them, so what the
        // user types is the whole value.
        planner.RightClick(1, 7.5);
        auto* minutes =
            planner.widget->ItemMenu()->findChild<QLineEdit*>(QStringLiteral("entry%1").arg(sched_menu::Minutes));
        ASSERT_NE(minutes, nullptr) << "the item menu shows no minutes box";
        EXPECT_EQ(minutes->text(), "");
        EXPECT_EQ(minutes->placeholderText(), "Sch Min");
        test::screen::Click(minutes);
        test::screen::Type(minutes, QStringLiteral("45"));
        EXPECT_EQ(frame->Menu()[sched_menu::Minutes].text, "45");
        EXPECT_TRUE(planner.Click(sched_menu::Exit));

        // Stretched by half an hour from its right edge: 225 planned now.
        const QString before = value("SELECT STIME2 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item);
        planner.Drag(1, planned.endTime * 24 - 0.05, 1, planned.endTime * 24 + 0.45);
        EXPECT_NE(value("SELECT STIME2 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), before);
        EXPECT_EQ(test::CurrentListCell(*form, kPlannedColumn), "225");

        // Moved onto the lathe's Wednesday (row 9) at 09:30: across the 10:00 break.
        planner.Drag(1, 7.2, 9, 9.7);
        EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "902");
        EXPECT_NE(value("SELECT BREAK_TIME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item).toDouble(), 0.0);

        // A second item on Friday's press: the rest of the step is its quantity. Deleted with
        // the Delete key, and the list forgets it.
        ASSERT_TRUE(planner.Schedule(4, 12, 13)) << "no scheduling menu";
        const QString second = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        EXPECT_NE(second, item);
        EXPECT_EQ(value("SELECT QUANT0 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + second).toDouble(), 200.0);
        planner.Click(4, 12.1);
        test::screen::Key(planner.Viewport(), Qt::Key_Delete);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + second), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED"), "1");
        EXPECT_EQ(test::CurrentListCell(*form, kPlannedColumn), "225");

        planner.widget->resize(1060, 520);
        QTest::qWait(50);
        EXPECT_TRUE(planner.widget->grab().save(QDir(test::outputFolder()).filePath("demo_production_plan.png")));
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join(u'\n').toStdString();
    });
}

// The Cost Sheet of a planned item, from the item's menu: the server costs what the shop
// floor logged for it at the demo's rates in force (the press's group at the press's 40 an
// hour, Anna at her 24) and the sheet lists the rows, without a message.
TEST(DemoProductionPlan, TheCostSheetOfAnItemListsWhatItsLogsCostAtTheDemosRates)
{
    test::RunDemo(QStringLiteral("Demo-Cost-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        TDForm* form = test::OpenFromErp(appl, QStringLiteral("Production plan"), QStringLiteral("PLAN.FM"));
        const PlannerMouse planner(form);
        ASSERT_TRUE(planner.Shown()) << "the form shows no planner; " << run.person->shown.join(u'\n').toStdString();
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        planner.ShowFrom(QDate(2026, 12, 14));
        ASSERT_TRUE(planner.Schedule(1, 7, 8)) << "no scheduling menu";
        const QString item = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        // As the shop floor logs the item's work: the press ran an hour and a half, Anna
        // worked two hours.
        ExecuteSQL("INSERT INTO OV_STEP_LOG (OV_STEP_SCHED, OV_RESOURCE_GROUP, FTIME, TIME1, TIME2) VALUES (" + item
                       + ", 901, 1.5, '07:00', '08:30')",
                   appl.MainContext);
        ExecuteSQL("INSERT INTO OV_RESOURCE_LOG (OV_STEP_SCHED, OV_RESOURCE, FTIME, TIME1, TIME2) VALUES (" + item
                       + ", 901, 2, '07:00', '09:00')",
                   appl.MainContext);

        planner.RightClick(1, 7.5);
        ASSERT_TRUE(planner.Click(sched_menu::CostSheet)) << "no Cost Sheet in the item's menu";
        TDForm* sheet = appl.Services.FindFormByResName(QStringLiteral("OV_COST_B1.FM"));
        ASSERT_NE(sheet, nullptr) << "no cost sheet opened; " << run.person->shown.join(u'\n').toStdString();
        TDList* list = test::FindOwned<TDList>(*sheet);
        ASSERT_TRUE(list && list->Grid());
        QStringList rows;
        for (int row = list->TopDataRow(); row < list->Grid()->RowCount(); ++row) {
            QStringList cells;
            for (int col = 1; col <= 5; ++col)
                cells << list->Grid()->Cells(col, row).trimmed();
            if (!cells.join(QString()).isEmpty())
                rows << cells.join(u'|');
        }
        EXPECT_EQ(rows, (QStringList{"Anna Papadopoulou|working (07:00:00 - 09:00:00)|2.00|24.00|48.00",
                                     "Press P-1|operating (07:00:00 - 08:30:00)|1.50|40.00|60.00"}))
            << rows.join(u'\n').toStdString();
        EXPECT_EQ(value("SELECT SCOST FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "108");
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join(u'\n').toStdString();
    });
}

// Clicks "Set Status" in the pop-up menu about to open, then `work` works the window it opens.
void setStatusWhenShown(bool& clicked, std::function<void(QDialog&)> work)
{
    test::whenMenuShown([&clicked, work](QMenu& shown) {
        QMenu* menu = &shown;
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == u"Set Status")
                entry = action;
        if (!entry) {
            menu->close();
            return;
        }
        clicked = true;
        QTimer::singleShot(0, [work] {
            if (auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                work(*window);
        });
        menu->setActiveAction(entry);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

TEST(DemoProductionPlan, SetStatusNotesTheStepItsProcessAndItsOwners)
{
    test::RunDemo(QStringLiteral("Demo-Status-Pw"), [](TDAppl& appl, test::DemoRun& run) {
        TDForm* form = test::OpenFromErp(appl, QStringLiteral("Production plan"), QStringLiteral("PLAN.FM"));
        TDList* list = form ? test::FindOwned<TDList>(*form) : nullptr;
        ASSERT_NE(list, nullptr);
        auto value = [&](const QString& sql) { return SelectFrom(sql, appl.MainContext); };
        // The second step belongs to a contact but to no business partner.
        {
            TZQuery update(appl.MainContext);
            update.SQL =
                QStringList{"UPDATE OV_STEP SET OV_PROCESS = 77, OV_CONTACT = 5, OV_BUSINESS = 0 WHERE OV_STEP = 902"};
            update.Execute();
        }
        TListGrid* grid = list->Grid();
        const TRect second = grid->CellRect(1, list->TopDataRow() + 1);
        const QPoint onSecond((second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2);
        test::clickAt(list->Grid(), onSecond);

        // A call noted: "Phone at Date/Time", the next call on 18/12 at 09:30, by telephone.
        const QString note = "Called the buyer: the shafts may wait until Friday; call again to confirm the "
                             "delivery date and the number of pallets";
        QStringList shownOnOpen;
        QList<QImage> pictures;
        bool clicked = false;
        setStatusWhenShown(clicked, [&](QDialog& window) {
            shownOnOpen << window.windowTitle();
            auto* outcomes = window.findChild<QListWidget*>("list");
            auto* editor = window.findChild<QPlainTextEdit*>("edit_memo");
            auto* date = window.findChild<QDateEdit*>("dat");
            auto* time = window.findChild<QTimeEdit*>("tim");
            auto* telephone = window.findChild<QCheckBox*>("is_tele");
            auto* post = window.findChild<QPushButton*>("SubmitBtn");
            if (!outcomes || !editor || !date || !time || !telephone || !post) {
                window.reject();
                return;
            }
            for (int i = 0; i < outcomes->count(); ++i)
                pictures << outcomes->item(i)->icon().pixmap(QSize(20, 20)).toImage();
            QTest::mouseClick(outcomes->viewport(), Qt::LeftButton, {},
                              outcomes->visualItemRect(outcomes->item(3)).center());
            QTest::mouseClick(editor->viewport(), Qt::LeftButton);
            QTest::keyClicks(editor, note);
            date->setDate(QDate(2026, 12, 18));
            time->setTime(QTime(9, 30));
            QTest::mouseClick(telephone, Qt::LeftButton);
            window.grab().save(QDir(test::outputFolder()).filePath("demo_set_status.png"));
            QTest::mouseClick(post, Qt::LeftButton);
        });
        // The form's own menu: a right-click on the form below its groups, where no control
        // of its own takes the click.
        int below = 0;
        for (int i = 0; i < form->ControlCount(); ++i)
            if (const TControl* control = form->Controls(i); control->Visible())
                below = std::max(below, control->Top() + control->Height());
        ASSERT_LT(below + 20, form->ClientHeight()) << "the groups fill the form";
        test::clickAt(test::widgetOf(form), QPoint(form->ClientWidth() / 2, below + 20), Qt::RightButton);
        ASSERT_TRUE(clicked) << "no Set Status in the form's menu";
        EXPECT_EQ(shownOnOpen, QStringList{"Set Activity Status"});
        // Each outcome shows its picture: none for the empty one, the telephone for both calls
        // again, the letter for mail and the newsletter, and a picture of its own for the rest.
        ASSERT_EQ(pictures.size(), 8);
        EXPECT_TRUE(pictures[0].isNull());
        for (int i = 1; i < 8; ++i)
            EXPECT_FALSE(pictures[i].isNull()) << i;
        const struct {
            int a, b;
            bool same;
        } pairs[] = {{1, 2, true},  {4, 7, true},  {1, 3, false}, {1, 4, false}, {1, 5, false}, {1, 6, false},
                     {3, 4, false}, {3, 5, false}, {3, 6, false}, {4, 5, false}, {4, 6, false}, {5, 6, false}};
        for (const auto& pair : pairs)
            EXPECT_EQ(pictures[pair.a] == pictures[pair.b], pair.same) << pair.a << " and " << pair.b;

        // The step, its process and its contact get the note; no business partner.
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_NOTE"), "3");
        for (const char* table : {"OV_STEP", "OV_PROCESS", "OV_CONTACT"})
            EXPECT_EQ(value(QStringLiteral("SELECT NREC || '/' || IS_TELEPHONE || '/' || OV_USER FROM OV_NOTE WHERE "
                                           "NTABLE = '%1'")
                                .arg(table)),
                      QString(table == QLatin1String("OV_STEP")      ? "902/1/1"
                              : table == QLatin1String("OV_PROCESS") ? "77/1/1"
                                                                     : "5/1/1"))
                << table;
        EXPECT_EQ(value("SELECT NNOTE FROM OV_NOTE WHERE NTABLE = 'OV_STEP'"), note);
        EXPECT_EQ(value("SELECT PRIORITY FROM OV_STEP WHERE OV_STEP = 902"), "3");
        EXPECT_EQ(value("SELECT STEP_INFO FROM OV_STEP WHERE OV_STEP = 902"), ("18/12/2026 09:30:00 " + note).left(90));
        EXPECT_TRUE(run.person->shown.isEmpty()) << run.person->shown.join(u'\n').toStdString();
    });
}

}  // namespace
}  // namespace zentra
