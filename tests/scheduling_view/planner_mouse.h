#pragma once
// The planner of a running demo form driven as a person does: points of its rows and
// hours, drags, right-clicks and the entries of its item menu; the demo's forms opened from
// the ERP menu and the step list's current row read.

#include "application/appl.h"
#include "controls/dlist.h"
#include "controls/list_grid.h"
#include "forms/dform.h"
#include "platform/ui/menus.h"
#include "scheduling/view/scheduler_frame.h"
#include "scheduling/view/scheduler_widget.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "tests/support/demo_run.h"
#include "tests/support/find_component.h"

namespace zentra::test {

// The form of the ERP menu's entry `caption`, opened as a click on it opens it.
inline TDForm* OpenFromErp(TDAppl& appl, const QString& caption, const QString& file)
{
    TMenuItem* entry = menuItem(appl, {QStringLiteral("ERP"), caption});
    if (!entry)
        return nullptr;
    entry->Click();
    return appl.Services.FindFormByResName(file);
}

// The text of column `col` of the form's step list in its current row.
inline QString CurrentListCell(TDForm& form, int col)
{
    TDList* list = FindOwned<TDList>(form);
    return list && list->Grid() ? list->Grid()->Cells(col, list->Grid()->Row()) : QString();
}

struct PlannerMouse {
    TSchedulerFrame* frame = nullptr;
    SchedulerWidget* widget = nullptr;

    explicit PlannerMouse(TDForm* form)
    {
        frame = form ? dynamic_cast<TSchedulerFrame*>(form->FindComponent(QStringLiteral("_SCHEDULER"))) : nullptr;
        widget = frame && frame->Peer() ? dynamic_cast<SchedulerWidget*>(frame->Peer()->Widget()) : nullptr;
    }
    bool Shown() const { return widget != nullptr; }
    QWidget* Viewport() const { return widget->Planner()->viewport(); }
    QPoint At(int row, double hours) const { return widget->Planner()->PointOf(row, hours / 24); }

    // The range from `date` on, as the date picker and the refresh button set it.
    void ShowFrom(QDate date) const
    {
        widget->DateEdit()->setDate(date);
        QTest::mouseClick(widget->Button(0), Qt::LeftButton);
    }
    void Drag(QPoint from, QPoint to) const
    {
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, Viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Viewport(), &move);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, to);
    }
    void RightClick(int row, double hours) const { QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(row, hours)); }
    // A plain entry of the open item menu clicked; false when the menu does not show it.
    bool Click(int entry) const
    {
        auto* button = widget->ItemMenu()->findChild<QPushButton*>(QStringLiteral("entry%1").arg(entry));
        if (!button || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        return true;
    }
    // The text of an edit entry of the open item menu replaced by typing.
    bool Type(int entry, const QString& text) const
    {
        auto* edit = widget->ItemMenu()->findChild<QLineEdit*>(QStringLiteral("entry%1").arg(entry));
        if (!edit)
            return false;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        return true;
    }
    // The step of the list scheduled on the cells of `row` from `from` to `to` (hours).
    bool Schedule(int row, double from, double to) const
    {
        Drag(At(row, from), At(row, to - 0.1));
        RightClick(row, from);
        return Click(sched_menu::Schedule);
    }
};

}  // namespace zentra::test
