#pragma once
// What the designer's demo tests share: a control's widget, finding controls in a form,
// and the mouse as the window system delivers it (a press, moves carrying the held button,
// a release) to the widget under the point, as a user's pointer hits it.

#include "designer/design.h"
#include "platform/ui/app_hook.h"
#include "platform/ui/control.h"
#include "platform/ui/peer.h"
#include "tests/support/screen_input.h"

#include <QApplication>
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

// A drag with the left button from `from` to `to` of `widget`, through the window system's
// path: the widget shown under the press there (which may be another) takes it.
inline void drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
{
    screen::Drag(widget, from, to, modifiers);
}

inline void click(QWidget* widget, QPoint at)
{
    drag(widget, at, at);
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
