// The form designer on a real (virtual) X display with a window manager: the customer card
// opened from the Customers menu by keys, Developer > "Form Designer" chosen with the mouse
// and the keys; the property inspector then stands in the main window's right pager, not in
// a window of its own, and the design's screenshots go to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QColor>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

class RealDisplayDesignerTest : public RealDisplayTest {
protected:
    void clickAt(const QString& window, int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }
    // A click at a point of the screen, as a screenshot shows it.
    void clickOnScreen(int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"), {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    }
    void pause(int ms) { QThread::msleep(ulong(ms)); }
    static QStringList downs(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i)
            keys << "Down";
        return keys;
    }
};

TEST_F(RealDisplayDesignerTest, TheInspectorStandsInTheMainWindowsRightPager)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);  // the window lays out its bars
    const QString pid = QString::number(client->processId());
    const auto shownWindows = [&] {
        return m_display.X("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts).size();
    };

    // Customers > "Customer card", the sixth item.
    m_display.Keys({"alt+c"});
    pause(500);
    m_display.Keys(downs(5) + QStringList{"Return"});
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_customer_card")));
    const int before = shownWindows();

    // Developer (the menu bar's last title: F10 opens the first, Left wraps to the last).
    m_display.Keys({"F10"});
    pause(400);
    m_display.Keys({"Left"});
    pause(600);
    EXPECT_TRUE(camera.Save(shot("designer_developer_menu")));
    m_display.Keys(downs(10) + QStringList{"Return"});  // "Form Designer", the eleventh item
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_docked_inspector")));
    // No window of its own for the inspector: it is a page of the main window.
    EXPECT_EQ(shownWindows(), before);

    // Exit Designing (Ctrl+T): the inspector's page goes, the running menus come back and
    // the tool bar row stands under the menu bar where it stood before the design (the
    // main menu made again must not leave it where the empty menu had it).
    m_display.Keys({"ctrl+t"});
    pause(2000);
    EXPECT_TRUE(camera.Save(shot("designer_ended")));
    const QImage card(shot("designer_customer_card"));
    const QImage after(shot("designer_ended"));
    ASSERT_FALSE(card.isNull() || after.isNull());
    const QRect toolBarRow(0, 40, 960, 36);
    EXPECT_EQ(card.copy(toolBarRow), after.copy(toolBarRow)) << "the tool bar row moved";
}

// A new receipt whose design the developer changed (a field clicked and moved by the arrow
// keys, the design ended with Ctrl+T) closes by its Close button without asking to save:
// nobody typed in its record.
TEST_F(RealDisplayDesignerTest, ANewReceiptAfterADesignSessionClosesUnasked)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);

    // ERP > "Receipt", the second item.
    m_display.Keys({"alt+e"});
    pause(500);
    m_display.Keys(downs(1) + QStringList{"Return"});
    pause(2500);
    EXPECT_TRUE(camera.Save(shot("designer_new_receipt")));
    // Developer > "Form Designer".
    m_display.Keys({"F10"});
    pause(400);
    m_display.Keys({"Left"});
    pause(600);
    m_display.Keys(downs(10) + QStringList{"Return"});
    pause(2500);
    // The date field (under the number, left of the receipt) clicked and moved right.
    clickOnScreen(400, 245);
    pause(500);
    m_display.Keys({"Right", "Right"});
    pause(500);
    EXPECT_TRUE(camera.Save(shot("designer_receipt_moved")));
    m_display.Keys({"ctrl+t"});
    pause(2000);

    // The receipt's Close button: no question, the receipt goes.
    clickOnScreen(883, 281);
    pause(1500);
    EXPECT_TRUE(camera.Save(shot("designer_receipt_closed")));
    EXPECT_TRUE(m_display.FindWindow("Attention").isEmpty()) << "closing the untouched receipt asked a question";
    // The receipt's blue title bar is gone from its place.
    const QImage closed(shot("designer_receipt_closed"));
    ASSERT_FALSE(closed.isNull());
    EXPECT_NE(closed.pixelColor(600, 160), QColor(Qt::blue)) << "the receipt is still open";
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended";
}

}  // namespace
}  // namespace zentra
