// Where a tool window stands: centred on the window it was opened from, moved wholly into
// the screen's free area, its title bar kept reachable when it does not fit.

#include "platform/ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(WindowPlacement, CentredOnItsOpenerAndInsideTheFreeArea)
{
    // A screen of 1280x1000 whose top 30 pixels a panel holds.
    const QRect available(0, 30, 1280, 970);
    struct Case {
        const char* what;
        QSize frame;
        QRect opener;  // none: centred on the free area
        QRect placed;
    } const cases[] = {
        {"an opener away from the screen's centre", {200, 100}, {100, 100, 600, 400}, {300, 250, 200, 100}},
        {"an opener at the screen's right edge", {500, 200}, {900, 200, 380, 300}, {780, 250, 500, 200}},
        {"an opener at the bottom left, partly off the screen", {300, 200}, {-200, 900, 400, 300}, {0, 800, 300, 200}},
        {"taller but not wider than the free area", {400, 1100}, {0, 30, 1280, 940}, {440, 30, 400, 1100}},
        {"wider but not taller than the free area", {1400, 300}, {100, 100, 600, 400}, {0, 150, 1400, 300}},
        {"wider and taller than the free area", {1400, 1100}, {900, 200, 380, 300}, {0, 30, 1400, 1100}},
        {"no opener", {200, 100}, {}, {540, 465, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CentredInside(c.frame, c.opener, available), c.placed);
    }
}

// A tool window shown from an opener is made to fit the screen's free area with room for
// the frame its opener has (the offscreen platform's: 2 pixels each side), never smaller
// than its layout needs, and placed as above; shown again, it is only raised, never moved.
// A window is never its own opener.
TEST(WindowPlacement, AToolWindowShownIsMadeToFitTheFreeArea)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry() != QRect(0, 0, 800, 800))
        GTEST_SKIP() << "the cases are made for the 800x800 screen of the offscreen platform";
    QWidget opener;
    opener.setGeometry(100, 100, 400, 300);
    opener.show();
    struct Case {
        const char* what;
        QSize size, needs;  // needs: what its layout needs at least (none: nothing)
        QRect placed;
    } const cases[] = {
        {"smaller than the free area", {200, 100}, {}, {198, 198, 200, 100}},
        {"wider than the free area", {2000, 300}, {}, {0, 98, 796, 300}},
        {"taller than the free area", {300, 2000}, {}, {148, 0, 300, 796}},
        {"smaller than its layout needs", {100, 100}, {300, 200}, {148, 148, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        if (c.needs.isValid()) {
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* content = new QWidget;
            content->setMinimumSize(c.needs);
            layout->addWidget(content);
        }
        window.resize(c.size);
        ShowToolWindow(&window, &opener);
        EXPECT_EQ(QRect(window.pos(), window.size()), c.placed);
        window.move(10, 20);
        ShowToolWindow(&window, &opener);
        EXPECT_EQ(window.pos(), QPoint(10, 20));
    }
    QWidget tool;
    tool.show();
    EXPECT_NE(ToolWindowParent(&tool, &tool), &tool);
    EXPECT_NE(ToolWindowParent(&tool, &tool), nullptr);
}

}  // namespace
}  // namespace zentra
