#pragma once
// Where a tool window opens: in front of the window the user works in, centred on it and
// wholly inside that window's screen, so that no window the user asked for opens behind
// another, over the main window's menu bar or past the screen's edge.

#include <QRect>

class QWidget;

namespace zentra {

// The frame a window of `frame`'s size takes when centred on `parentFrame` and moved
// into `available` (a screen's free area); a window larger than the area starts at its
// top left corner, so that its title bar stays reachable.
QRect CentredInside(QSize frame, const QRect& parentFrame, const QRect& available);

// The window a tool window belongs to: `parent`'s window, else the active window, else
// the program's first visible main window; never `window` itself (null when none).
QWidget* ToolWindowParent(QWidget* window, QWidget* parent = nullptr);

// The top left corner of `window`'s frame centred on `parent` (on its screen when null)
// and inside that screen's free area.
QPoint ToolWindowPlace(const QWidget* window, const QWidget* parent);

// The width `window` needs for the window manager's title bar to show its whole title
// beside the bar's icon and buttons.
int WidthForTitle(const QWidget& window);

// Shows `window` transient for `parent`, raised and active, where it stands.
void ShowInFrontOf(QWidget* window, QWidget* parent);

// Shows a top-level window as a tool window of `parent` (the active window when none is
// given): the window manager keeps it above its parent, it opens centred on the parent
// and inside its screen, raised and active. A window shown already is only brought to
// the front.
void ShowToolWindow(QWidget* window, QWidget* parent = nullptr);

}  // namespace zentra
