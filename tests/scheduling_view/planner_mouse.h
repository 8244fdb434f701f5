#pragma once
// The planner of a running demo form driven as a person does, through the window system:
// points of its rows and hours, drags, right-clicks and the entries of its item menu; the
// demo's forms opened from the ERP menu and the step list's current row read.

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
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "tests/support/demo_run.h"
#include "tests/support/find_component.h"
#include "tests/support/screen_input.h"
#include "tests/support/user_screen.h"

namespace zentra::test {

// The form of the ERP menu's entry `caption`, opened as a click on it opens it, in the main
// window as on a user's screen.
inline TDForm* OpenFromErp(TDAppl& appl, const QString& caption, const QString& file)
{
    TMenuItem* entry = menuItem(appl, {QStringLiteral("ERP"), caption});
    if (!entry)
        return nullptr;
    entry->Click();
    SizeMainWindowAsOnAScreen(appl);
    return appl.Services.FindFormByResName(file);
}

// The text of column `col` of the form's step list in its current row.
inline QString CurrentListCell(TDForm& form, int col)
{
    TDList* list = FindOwned<TDList>(form);
    return list && list->Grid() ? list->Grid()->Cells(col, list->Grid()->Row()) : QString();
}

// The planner worked with the mouse and keys through the window: every point is one the
// user sees (the planner is scrolled there with the wheel first), every entry of the item
// menu is clicked where it shows and its boxes are typed in.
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

    // Where `row` shows `hours` in the planner's viewport, the planner scrolled there a notch of
    // the wheel at a time (over the planner for rows, over its scroll bar for hours) until the
    // point lies in the part of the viewport the user sees (a docked form may show only a
    // part of it). A point the wheel cannot bring into sight is a failure.
    QPoint At(int row, double hours) const
    {
        PlannerView* planner = widget->Planner();
        for (int notch = 0; notch < 60; ++notch) {
            const QPoint at = planner->PointOf(row, hours / 24);
            const QRect sight = inSight(Viewport());
            if (sight.contains(at))
                return at;
            QScrollBar* bar = planner->horizontalScrollBar();
            if (at.y() < sight.top() || at.y() > sight.bottom())
                screen::Wheel(Viewport(), at.y() < sight.top() ? 1 : -1, {}, sight.center());
            else if (bar->isVisible() && !inSight(bar).isEmpty())
                screen::Wheel(bar, at.x() < sight.left() ? 1 : -1, {}, inSight(bar).center());
            else
                break;
        }
        ADD_FAILURE() << "row " << row << " at " << hours << " h is out of the planner's sight";
        return planner->PointOf(row, hours / 24);
    }

    // The range from `date` on: a click in the date box, Home and Shift+Right twice to take
    // the day's figures, the date typed over them (each full figure moves on to the next),
    // Refresh clicked.
    void ShowFrom(QDate date) const
    {
        QDateEdit* box = widget->DateEdit();
        screen::Click(box);
        screen::Key(box, Qt::Key_Home);
        screen::Key(box, Qt::Key_Right, Qt::ShiftModifier);
        screen::Key(box, Qt::Key_Right, Qt::ShiftModifier);
        screen::Type(box, date.toString(QStringLiteral("ddMMyyyy")));
        EXPECT_EQ(box->date(), date) << "the date box took " << box->text().toStdString();
        screen::Click(widget->Button(0));
    }
    // The left button pressed on `row` at `fromHours`, moved to `toRow` at `toHours` and
    // released there; both points are in sight at once.
    void Drag(int row, double fromHours, int toRow, double toHours) const
    {
        At(row, fromHours);
        const QPoint to = At(toRow, toHours);
        const QPoint from = widget->Planner()->PointOf(row, fromHours / 24);
        EXPECT_TRUE(inSight(Viewport()).contains(from)) << "the drag's start and end do not show at once";
        screen::Drag(Viewport(), from, to);
    }
    void RightClick(int row, double hours) const { screen::RightClick(Viewport(), At(row, hours)); }
    void Click(int row, double hours) const { screen::Click(Viewport(), At(row, hours)); }
    // A plain entry of the open item menu clicked; false when the menu does not show it.
    bool Click(int entry) const
    {
        auto* button = widget->ItemMenu()->findChild<QPushButton*>(QStringLiteral("entry%1").arg(entry));
        if (!button || !button->isVisible())
            return false;
        if (!reachable(button))
            return false;
        screen::Click(button);
        QApplication::processEvents();
        return true;
    }
    // The text of an edit entry of the open item menu replaced by typing.
    bool Type(int entry, const QString& text) const
    {
        auto* edit = widget->ItemMenu()->findChild<QLineEdit*>(QStringLiteral("entry%1").arg(entry));
        if (!edit || !edit->isVisible() || !reachable(edit))
            return false;
        screen::Click(edit);
        screen::Key(edit, Qt::Key_A, Qt::ControlModifier);
        screen::Type(edit, text);
        return true;
    }
    // The part of `w` the user sees: its own rectangle less what its parents cut off and what
    // lies over it.
    static QRect inSight(QWidget* w) { return w->visibleRegion().boundingRect().adjusted(1, 1, -1, -1); }
    // Whether the centre of an entry is in sight and under the pointer there the entry itself.
    static bool reachable(QWidget* entry)
    {
        const QPoint centre = entry->rect().center();
        QWidget* under = entry->window()->childAt(screen::pointInWindow(entry, centre));
        EXPECT_TRUE(inSight(entry).contains(centre) && (under == entry || entry->isAncestorOf(under)))
            << "the menu entry " << entry->objectName().toStdString() << " is out of sight";
        return under == entry || entry->isAncestorOf(under);
    }
    // The step of the list scheduled on the cells of `row` from `from` to `to` (hours).
    bool Schedule(int row, double from, double to) const
    {
        Drag(row, from, row, to - 0.1);
        RightClick(row, from);
        return Click(sched_menu::Schedule);
    }
};

}  // namespace zentra::test
