#include "platform/ui/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#if QT_CONFIG(xcb) && defined(ZENTRA_WITH_XCB)
#include <xcb/xcb.h>
#endif

namespace zentra {

QRect CentredInside(QSize frame, const QRect& parentFrame, const QRect& available)
{
    QRect placed(QPoint(), frame);
    placed.moveCenter(parentFrame.isValid() ? parentFrame.center() : available.center());
    // Right and bottom edges first, then left and top: the title bar wins when it does
    // not fit.
    placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() - frame.width() + 1)));
    placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() - frame.height() + 1)));
    return placed;
}

QWidget* ToolWindowParent(QWidget* window, QWidget* parent)
{
    QWidget* candidate = parent ? parent->window() : QApplication::activeWindow();
    if (candidate == window)
        candidate = nullptr;
    if (!candidate) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window && top->isVisible() && top->windowType() == Qt::Window && !top->parentWidget()) {
                candidate = top;
                break;
            }
    }
    return candidate;
}

namespace {

// The decorations the window manager adds, as seen on a window of the program shown
// already; a title bar's worth before any window was shown.
QMargins frameMarginsOf(const QWidget* shown)
{
    if (shown && shown->isVisible()) {
        const QRect frame = shown->frameGeometry(), client = shown->geometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        if (margins.top() > 0)
            return margins;
    }
    return QMargins(1, 24, 1, 1);
}

// Qt names a window's transient parent to the X window manager for dialogs only: a window
// of its own is named here, after it is shown (showing clears the name), so that the
// manager keeps it above its opener, in its opener's layer when that one is kept on top,
// and never lets the opener cover it.
void tellTransientParent(QWidget& window, QWidget& parent)
{
#if QT_CONFIG(xcb) && defined(ZENTRA_WITH_XCB)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // A window kept on top of all others needs no opener to stay above it, and one named
    // would go down to the task bar with it when it is minimized.
    if (!x11 || !x11->connection() || window.windowType() != Qt::Window
        || window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    const xcb_window_t owner = xcb_window_t(parent.window()->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(x11->connection());
#else
    Q_UNUSED(window);
    Q_UNUSED(parent);
#endif
}

}  // namespace

QPoint ToolWindowPlace(const QWidget* window, const QWidget* parent)
{
    QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window->pos();
    const QRect parentFrame = parent && parent->isVisible() ? parent->frameGeometry() : QRect();
    return CentredInside(window->size().grownBy(frameMarginsOf(parent)), parentFrame, screen->availableGeometry())
        .topLeft();
}

int WidthForTitle(const QWidget& window)
{
    // The bar's icon and its three buttons, about a title's height each, and the margins.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    const int bar = QFontMetrics(bold).height() + 8;
    bold.setBold(true);  // window managers draw the active title in bold
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 4 * bar + 40;
}

void ShowInFrontOf(QWidget* window, QWidget* parent)
{
    // Transient for its parent: the window manager stacks it above the parent and lets it
    // take the focus, where a window of no parent may be put behind the active one.
    if (parent && !window->parentWidget()) {
        window->winId();
        parent->winId();
        if (window->windowHandle() && parent->windowHandle())
            window->windowHandle()->setTransientParent(parent->windowHandle());
    }
    window->show();
    if (parent && !window->parentWidget())
        tellTransientParent(*window, *parent);
    window->raise();
    window->activateWindow();
}

void ShowToolWindow(QWidget* window, QWidget* parent)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    QWidget* owner = ToolWindowParent(window, parent);
    // Placed at the size it shows at: never below what its layout needs.
    window->resize(window->size().expandedTo(window->minimumSizeHint()));
    // A window larger than the screen's free area is made to fit it.
    if (QScreen* screen = owner ? owner->screen() : window->screen()) {
        const QSize room = screen->availableGeometry().size().shrunkBy(frameMarginsOf(owner));
        if (window->width() > room.width() || window->height() > room.height())
            window->resize(window->size().boundedTo(room));
    }
    // move() places the frame of a top-level window.
    window->move(ToolWindowPlace(window, owner));
    ShowInFrontOf(window, owner);
}

}  // namespace zentra
