// The desktop alert on the offscreen platform: a frameless window that takes no focus,
// at the bottom right corner of the screen's working area, the newest message first and
// only the last few kept.

#include "shell/desktop_alert.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace zentra {
namespace {

TEST(DesktopAlert, ShowsTheNewestMessagesInAFramelessWindowAtTheScreensCorner)
{
    DesktopAlert alert;
    alert.Show(QStringLiteral("You have a Chatting Message"));
    QWidget* window = alert.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window->geometry();
    EXPECT_LE(area.right() - frame.right(), 16);
    EXPECT_LE(area.bottom() - frame.bottom(), 16);
    EXPECT_LT(frame.width(), area.width() / 2);

    for (int i = 1; i <= DesktopAlert::kKeptMessages; ++i)
        alert.Show(QStringLiteral("Order %1 is yours").arg(i));
    const QStringList messages = alert.Messages();
    ASSERT_EQ(messages.size(), DesktopAlert::kKeptMessages);
    EXPECT_EQ(messages.front(), "Order 5 is yours");
    EXPECT_FALSE(messages.contains("You have a Chatting Message"));
    const QLabel* text = window->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith("Order 5 is yours"));
}

}  // namespace
}  // namespace zentra
