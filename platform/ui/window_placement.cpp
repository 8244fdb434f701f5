#include "platform/ui/window_placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int bar = metrics.height() + 8;
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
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
