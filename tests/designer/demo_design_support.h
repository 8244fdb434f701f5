#pragma once
// What the designer's demo tests share: a control's widget, finding controls in a form,
// and the mouse as the window system delivers it (a press, moves carrying the held button,
// a release), sent to the widget under the point as a user's pointer would hit it.

#include "designer/design.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/control.h"
#include "platform/ui/peer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace zentra::test {

inline QWidget* widgetOf(TControl* control)
{
    return control && control->Peer() ? control->Peer()->Widget() : nullptr;
}

template <class T>
T* findControl(TControl* root, const std::function<bool(T&)>& match)
{
    if (auto* t = dynamic_cast<T*>(root); t && match(*t))
        return t;
    if (auto* w = dynamic_cast<TWinControl*>(root))
        for (int i = 0; i < w->ControlCount(); ++i)
            if (T* found = findControl<T>(w->Controls(i), match))
                return found;
    return nullptr;
}

inline void drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    const QPoint globalFrom = widget->mapToGlobal(from);
    const QPoint globalTo = widget->mapToGlobal(to);
    QWidget* target = widget;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(target->mapFromGlobal(globalFrom)), QPointF(globalFrom),
                      Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
    for (int step = 1; step <= 4; ++step) {
        const QPoint g = globalFrom + (globalTo - globalFrom) * step / 4;
        QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFromGlobal(g)), QPointF(g), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(target, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(target->mapFromGlobal(globalTo)), QPointF(globalTo),
                        Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

inline void click(QWidget* widget, QPoint at)
{
    drag(widget, at, at);
}

// The same, delivered as the window system would: to the widget shown under the press at
// `from` of `widget` (the deepest one at that point of its window, which may be another),
// which keeps the moves and the release.
inline void dragUnder(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, from);
    QWidget* under = window->childAt(inWindow);
    QWidget* target = under ? under : window;
    drag(target, target->mapFrom(window, inWindow), target->mapFrom(window, widget->mapTo(window, to)), modifiers);
}

inline void clickUnder(QWidget* widget, QPoint at)
{
    dragUnder(widget, at, at);
}

// A key as the keyboard gives it: to the control that has the focus.
inline void keyToFocus(quint16 key, TShiftState shift = 0)
{
    SendKey(ControlOfWidget(QApplication::focusWidget()), key, shift);
}

// The widget that draws a selected element's handles, found on the widget that holds them.
inline QWidget* handlesOn(QWidget* host)
{
    return host ? host->findChild<QWidget*>(QStringLiteral("designHandles")) : nullptr;
}

// The middle of handle `number` (1 to 8) in that widget, where a pointer presses it.
inline QPoint handlePoint(const QWidget* handles, int number)
{
    return design::HandlePlace(number, handles->width(), handles->height())
           + QPoint(design::kHandleSize / 2, design::kHandleSize / 2);
}

// The deepest widget under a point of `widget` (the one a real pointer would press).
inline QWidget* widgetUnder(QWidget* widget, QPoint at)
{
    QWidget* inner = widget->childAt(at);
    return inner ? inner : widget;
}

}  // namespace zentra::test
