// The real program on a real (virtual) X display with a window manager: what the
// offscreen tests cannot see. The demo is laid out in a temporary home by the developers'
// tool, `zentra DEMO` starts on an Xvfb display managed by openbox, the login dialog is
// answered by synthesized key presses (xdotool), the main window must fill the screen
// with its title bar on it, closing it through the window manager (Alt+F4) must end the
// process, the next start must show the login dialog again, and SIGTERM while it is open
// must end the program at once. Screenshots of the dialog and of the window go to the
// test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

TEST_F(RealDisplayTest, LoginMaximizedWindowAndCloseThroughTheWindowManager)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));

    // The login dialog, answered by key presses: the name field holds "admin", selected.
    QProcess* client = startClient();
    const QString dialog = m_display.WaitForWindow(kLoginTitle);
    ASSERT_FALSE(dialog.isEmpty()) << "no login dialog appeared";
    m_display.Activate(dialog);
    QThread::msleep(300);  // the dialog paints
    EXPECT_TRUE(camera.Save(shot("login")));
    // A fixed dialog: its size hints pin the size, so the manager offers no resizing.
    const QString hints = m_display.Property(dialog, "WM_NORMAL_HINTS");
    const QString minSize = QRegularExpression(QStringLiteral("minimum size: (\\d+ by \\d+)")).match(hints).captured(1);
    const QString maxSize = QRegularExpression(QStringLiteral("maximum size: (\\d+ by \\d+)")).match(hints).captured(1);
    EXPECT_FALSE(maxSize.isEmpty()) << hints.toStdString();
    EXPECT_EQ(minSize, maxSize) << hints.toStdString();
    // ... and the manager offers neither maximizing nor resizing it.
    const QString actions = m_display.Property(dialog, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(actions.contains(QLatin1String(action))) << actions.toStdString();
    // The dialog starts in the password when the name is filled: back to the name.
    m_display.Keys({"shift+Tab", "ctrl+a"});
    m_display.Type("admin");
    m_display.Keys({"Tab"});
    m_display.Type(kPassword);
    m_display.Keys({"Return"});

    // The main window: maximized by the window manager, the whole frame on the screen.
    const QString window = m_display.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << "no main window appeared after the login";
    const QString state = m_display.Property(window, "_NET_WM_STATE");
    EXPECT_TRUE(state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && state.contains("_NET_WM_STATE_MAXIMIZED_HORZ"))
        << state.toStdString();
    QRect frame;
    // The manager may still be placing it: the frame settles on the screen.
    waitFor(
        [&] {
            frame = m_display.FrameGeometry(window);
            return frame.height() >= kScreenHeight - 2;
        },
        30000);
    const QRect screen(0, 0, kScreenWidth, kScreenHeight);
    EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                        << frame.height();
    EXPECT_GE(frame.width(), kScreenWidth - 2);
    EXPECT_GE(frame.height(), kScreenHeight - 2);
    QThread::msleep(500);  // the window paints
    EXPECT_TRUE(camera.Save(shot("main_window")));

    // Closed through the window manager: the process ends, normally.
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    ASSERT_TRUE(client->waitForFinished(60000)) << "the program went on running after its window closed";
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);

    // The next start asks for the login again; cancelled, it ends with a failure code.
    QProcess* again = startClient();
    const QString second = m_display.WaitForWindow(kLoginTitle);
    ASSERT_FALSE(second.isEmpty()) << "the second start showed no login dialog";
    m_display.Activate(second);
    m_display.Keys({"Escape"});
    // The refusal's message box, dismissed in turn however late a loaded machine shows it;
    // the wait ends as soon as the program does.
    QElapsedTimer ending;
    ending.start();
    while (!again->waitForFinished(200) && ending.elapsed() < 60000) {
        const QString box = m_display.WaitForWindow(QStringLiteral("^Error$"), 200);
        if (!box.isEmpty()) {
            m_display.Activate(box);
            m_display.Keys({"Return"});
        }
    }
    ASSERT_EQ(again->state(), QProcess::NotRunning);
    EXPECT_NE(again->exitCode(), 0);

    // A termination signal (the session's logout) while the login dialog is open ends the
    // program at once: the dialog closes as cancelled and no message box waits after it.
    QProcess* signalled = startClient();
    ASSERT_FALSE(m_display.WaitForWindow(kLoginTitle).isEmpty()) << "the third start showed no login dialog";
    signalled->terminate();
    ASSERT_TRUE(signalled->waitForFinished(30000)) << "the program went on running after SIGTERM";
    EXPECT_EQ(signalled->exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace zentra
