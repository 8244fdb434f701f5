// The demo's "Production plan" in the running program (offscreen, logged in without
// dialogs), driven with the mouse on the planner's viewport against the program's own
// server events: the first step of the list scheduled onto the press on Tuesday, stretched,
// moved onto the lathe across the morning break (it stretches over it), and a second item
// deleted with the Delete key; OV_STEP_SCHED holds each change. The form's picture is kept
// in the test output folder.

#include "core/appl.h"
#include "core/zthread.h"
#include "forms/dform.h"
#include "platform/ui/menus.h"
#include "platform/ui/peer.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_widget.h"
#include "shell/main_form.h"
#include "storage/table_builtins.h"
#include "tests/support/demo_client.h"
#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TMenuItem* erpEntry(TDAppl& appl, const QString& caption)
{
    auto* window = dynamic_cast<TZMainForm*>(appl.MainForm.get());
    TMenuItem* erp = window && window->Menu() ? window->Menu()->Items()->Find(QStringLiteral("ERP")) : nullptr;
    return erp ? erp->Find(caption) : nullptr;
}

TEST(DemoProductionPlan, APlannerSchedulesStretchesMovesAndDeletesOnTheDemosMachines)
{
    test::DemoFolder demo;
    ASSERT_NO_FATAL_FAILURE(demo.Install(QStringLiteral("Demo-Plan-Pw")));
    // Widgets for the controls, as on a screen: the planner is a widget of its own.
    ui::SetInteractive(true);
    const std::shared_ptr<void> bare(nullptr, [](void*) { ui::SetInteractive(false); });
    auto messages = std::make_shared<test::MessageKeeper>();
    test::RunInstalledDemoClient(messages, nullptr, [&](TDAppl& appl) {
        TMenuItem* entry = erpEntry(appl, QStringLiteral("Production plan"));
        if (!entry) {
            ADD_FAILURE() << "no Production plan in the ERP menu";
            return 0;
        }
        entry->Click();
        TDForm* form = appl.Services.FindFormByResName(QStringLiteral("PLAN.FM"));
        auto* frame =
            form ? dynamic_cast<TSchedulerFrame*>(form->FindComponent(QStringLiteral("_SCHEDULER"))) : nullptr;
        auto* widget = frame && frame->Peer() ? dynamic_cast<SchedulerWidget*>(frame->Peer()->Widget()) : nullptr;
        if (!widget) {
            ADD_FAILURE() << "the form shows no planner (form " << bool(form) << ", control " << bool(frame) << "); "
                          << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        TZThread* session = appl.MainContext;
        auto value = [&](const QString& sql) { return SelectFrom(sql, session); };
        QWidget* viewport = widget->Planner()->viewport();
        auto at = [&](int row, double hours) { return widget->Planner()->PointOf(row, hours / 24); };
        auto drag = [&](QPoint from, QPoint to) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        };
        auto schedule = [&](int row, double from, double to) {
            drag(at(row, from), at(row, to - 0.1));
            QTest::mouseClick(viewport, Qt::RightButton, {}, at(row, from));
            auto* button = widget->ItemMenu()->findChild<QPushButton*>(QStringLiteral("entry16"));
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            return true;
        };

        widget->DateEdit()->setDate(QDate(2026, 12, 14));
        QTest::mouseClick(widget->Button(0), Qt::LeftButton);
        EXPECT_EQ(frame->Layout().groups.size(), 3u)
            << "mode " << frame->Settings().mode.toStdString() << ", position "
            << frame->Settings().positionId.toStdString() << " " << frame->Settings().title.toStdString() << ", built "
            << frame->Built() << "; " << messages->shown.join(u'\n').toStdString();
        EXPECT_EQ(frame->Layout().positionCount, 21);

        // The list's first step (cutting, on the press) onto the press's Tuesday at 07:00.
        if (!schedule(1, 7, 8)) {
            ADD_FAILURE() << "no scheduling menu";
            return 0;
        }
        const QString item = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "901");
        EXPECT_EQ(value("SELECT OV_STEP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "901");
        const int index = frame->ItemIndexOfKey(item);
        if (index < 0) {
            ADD_FAILURE() << "the new item is not on the planner; " << messages->shown.join(u'\n').toStdString();
            return 0;
        }
        const PlannerItem planned = frame->Items()[size_t(index)];

        // Stretched by half an hour from its right edge.
        const QString before = value("SELECT STIME2 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item);
        drag(at(1, planned.endTime * 24 - 0.05), at(1, planned.endTime * 24 + 0.45));
        EXPECT_NE(value("SELECT STIME2 FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), before);

        // Moved onto the lathe's Wednesday (row 9) at 09:30: across the 10:00 break.
        drag(at(1, 7.2), at(9, 9.7));
        EXPECT_EQ(value("SELECT OV_RESOURCE_GROUP FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item), "902");
        EXPECT_NE(value("SELECT BREAK_TIME FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + item).toDouble(), 0.0);

        // A second item on Friday's press, deleted with the Delete key.
        if (!schedule(4, 12, 13)) {
            ADD_FAILURE() << "no scheduling menu";
            return 0;
        }
        const QString second = value("SELECT MAX(OV_STEP_SCHED) FROM OV_STEP_SCHED");
        EXPECT_NE(second, item);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at(4, 12.1));
        QTest::keyClick(viewport, Qt::Key_Delete);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED WHERE OV_STEP_SCHED=" + second), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM OV_STEP_SCHED"), "1");

        widget->resize(1060, 520);
        QTest::qWait(50);
        EXPECT_TRUE(widget->grab().save(QDir(test::outputFolder()).filePath("demo_production_plan.png")));
        EXPECT_TRUE(messages->shown.isEmpty()) << messages->shown.join(u'\n').toStdString();
        return 0;
    });
}

}  // namespace
}  // namespace zentra
