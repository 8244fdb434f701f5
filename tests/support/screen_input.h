// A user's mouse and keyboard on the program's windows, offscreen: every click and key goes
// in through the window system's path (the top-level window's native side, as the platform
// plugin hands the program what the X server sends), so the widget under the pointer takes
// the press and the focus follows it, and keys reach the widget that holds the focus — the
// way a window that gives no caret or a field that takes no keys shows itself.
//
// A scenario written with it never calls setFocus nor hands an event to a child widget with
// sendEvent or postEvent: a focus set in code and an event given to a hidden widget pass
// where a user fails.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace zentra::test::screen {

// The native window `widget` shows in, made ready to take input.
inline QWindow* nativeWindowOf(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    if (!top->isVisible())
        top->show();
    // An open popup (a menu, a drop-down) holds the mouse and the keyboard, as its grab does
    // under X: activating another window would close it.
    if (!QApplication::activePopupWidget()) {
        top->raise();
        top->activateWindow();
        if (QWindow* window = top->windowHandle())
            window->requestActivate();
    }
    QCoreApplication::processEvents();
    return top->windowHandle();
}

// `at` in `widget` (its centre when not given) as a point of its top-level window.
inline QPoint pointInWindow(QWidget* widget, QPoint at)
{
    if (at.x() < 0 || at.y() < 0)
        at = widget->rect().center();
    return widget->mapTo(widget->window(), at);
}

// A left click at a point of `widget`: whatever widget is under it there gets it.
inline void Click(QWidget* widget, QPoint at = {-1, -1}, Qt::KeyboardModifiers modifiers = {})
{
    ASSERT_NE(widget, nullptr) << "nothing to click";
    ASSERT_TRUE(widget->isVisible()) << "the widget clicked is not on the screen";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, modifiers, pointInWindow(widget, at));
    QCoreApplication::processEvents();
}

// The mouse wheel turned `notches` steps (up and away from the user when positive) with the
// pointer over a point of `widget`. The window's native side takes it as it takes what the
// window system sends (QTest has no wheel): the widget under the pointer gets it.
inline void Wheel(QWidget* widget, int notches, Qt::KeyboardModifiers modifiers = {}, QPoint at = {-1, -1})
{
    ASSERT_NE(widget, nullptr) << "nothing to turn the wheel over";
    ASSERT_TRUE(widget->isVisible()) << "the widget under the wheel is not on the screen";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    const QPointF point(pointInWindow(widget, at));
    QWheelEvent event(point, window->mapToGlobal(point), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

// The pointer moved to a point of `widget`, no button held.
inline void MoveTo(QWidget* widget, QPoint at = {-1, -1})
{
    ASSERT_NE(widget, nullptr) << "nothing to move over";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    QTest::mouseMove(window, pointInWindow(widget, at));
    QCoreApplication::processEvents();
}

inline void DoubleClick(QWidget* widget, QPoint at = {-1, -1})
{
    ASSERT_NE(widget, nullptr) << "nothing to double-click";
    ASSERT_TRUE(widget->isVisible()) << "the widget double-clicked is not on the screen";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    const QPoint point = pointInWindow(widget, at);
    QTest::mouseMove(window, point);
    // Two presses in quick succession: the platform makes the second a double click.
    QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
}

// A drag: the button (the left one unless told) goes down at `from` of `widget` with the
// modifiers held, the pointer passes `steps` points on the way to `to` as a hand moves it,
// and the button comes up there: the widget under the press takes the moves and the release.
inline void Drag(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 4,
                 Qt::MouseButton button = Qt::LeftButton)
{
    ASSERT_NE(widget, nullptr) << "nothing to drag on";
    ASSERT_TRUE(widget->isVisible()) << "the widget dragged on is not on the screen";
    ASSERT_GT(steps, 0);
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    const QPoint start = pointInWindow(widget, from);
    const QPoint end = pointInWindow(widget, to);
    QTest::mouseMove(window, start);
    QTest::mouseEvent(QTest::MousePress, window, button, modifiers, start);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, modifiers, start + (end - start) * step / steps);
    QTest::mouseEvent(QTest::MouseRelease, window, button, modifiers, end);
    QCoreApplication::processEvents();
}

// A right click at a point of `widget`: whatever widget is under it there gets it, and with
// it the request for its context menu.
inline void RightClick(QWidget* widget, QPoint at = {-1, -1})
{
    ASSERT_NE(widget, nullptr) << "nothing to right-click";
    ASSERT_TRUE(widget->isVisible()) << "the widget right-clicked is not on the screen";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::RightButton, {}, pointInWindow(widget, at));
    QCoreApplication::processEvents();
}

// The close box of the window `widget` shows in, as the window manager reports it: the
// program gets the close request the window system hands it.
inline void CloseBox(QWidget* widget)
{
    ASSERT_NE(widget, nullptr) << "no window to close";
    QWindow* window = nativeWindowOf(widget);
    ASSERT_NE(window, nullptr);
    window->close();  // through the platform window, as a close request from outside
    QCoreApplication::processEvents();
}

// A key struck in `window` as the window system delivers it: the modifiers go down, the key
// goes down and up, the modifiers come up, each event followed by the program's turn. Each
// goes to the window the key went down in while that window lasts, else to the window that
// has the focus then: a key that closes its window (Ctrl+S saving a form) leaves its
// releases to the window in front, never to the one freed meanwhile.
inline void Strike(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const QPointer<QWindow> struck(window);
    const auto send = [&](bool press, int code, Qt::KeyboardModifiers held, const QString& typed) {
        QWindow* to = struck ? struck.data() : QGuiApplication::focusWindow();
        if (to)
            QTest::simulateEvent(to, press, code, held, typed, false);
    };
    const std::pair<Qt::KeyboardModifier, Qt::Key> modifierKeys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                                     {Qt::ControlModifier, Qt::Key_Control},
                                                                     {Qt::AltModifier, Qt::Key_Alt},
                                                                     {Qt::MetaModifier, Qt::Key_Meta}};
    Qt::KeyboardModifiers held;
    for (const auto& [flag, code] : modifierKeys)
        if (modifiers & flag) {
            send(true, code, held, QString());
            held |= flag;
        }
    send(true, key, modifiers, text);
    send(false, key, modifiers, text);
    for (auto it = std::rbegin(modifierKeys); it != std::rend(modifierKeys); ++it)
        if (modifiers & it->first) {
            send(false, it->second, held, QString());
            held &= ~Qt::KeyboardModifiers(it->first);
        }
}

// A key pressed and released in the active window of the program (the one `inWindow` shows in
// when given): the widget holding that window's focus gets it.
inline void Key(QWidget* inWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* top = inWindow ? inWindow->window() : QApplication::activeWindow();
    ASSERT_NE(top, nullptr) << "no window takes keys";
    QWindow* window = nativeWindowOf(top);
    ASSERT_NE(window, nullptr);
    const char ascii = QTest::keyToAscii(key);
    Strike(window, key, modifiers, ascii ? QString(QChar::fromLatin1(ascii)) : QString());
    QCoreApplication::processEvents();
}

// A key that gives `text` (a letter of the user's keyboard layout, say "ä"), pressed in the
// window `inWindow` shows in; a modifier goes down before it and up after it.
inline void Key(QWidget* inWindow, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* top = inWindow ? inWindow->window() : QApplication::activeWindow();
    ASSERT_NE(top, nullptr) << "no window takes keys";
    QWindow* window = nativeWindowOf(top);
    ASSERT_NE(window, nullptr);
    Strike(window, key, modifiers, text);
    QCoreApplication::processEvents();
}

// Text typed on the keyboard into the window `inWindow` shows in.
inline void Type(QWidget* inWindow, const QString& text)
{
    QWidget* top = inWindow ? inWindow->window() : QApplication::activeWindow();
    ASSERT_NE(top, nullptr) << "no window takes keys";
    QWindow* window = nativeWindowOf(top);
    ASSERT_NE(window, nullptr);
    for (const QChar c : text) {
        ASSERT_LT(c.unicode(), 0x80) << "type only what a plain keyboard gives";
        QTest::keyClick(window, char(c.unicode()));
    }
    QCoreApplication::processEvents();
}

}  // namespace zentra::test::screen
