// The desktop as an office worker meets it, on a real (virtual) X display with a window
// manager, driven by key presses and clicks (xdotool): a mistyped password at the login
// is refused with a message that Enter dismisses and the dialog comes back with the name
// kept and the focus in the password; a record edited and not saved keeps the program
// running when the window is closed and the question answered "Cancel", asked with the
// form still in front, and the program ends once the user lets the changes go; the tool
// windows of the menus open centred in front of the main window. Screenshots of each step go
// to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/real_display.h"

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentra {
namespace {

using namespace test;

// The message boxes of the application: "zentra/" and the translated title, or the
// title's code where the texts are not loaded (xdotool matches titles regardless of case:
// the login dialog's "Zentra/VEL Login" must not count).
const QString kMessageBoxTitle = QStringLiteral("^(zentra/Attention|DLG_ATTENTION)$");

class RealDisplayDesktopTest : public RealDisplayTest {
protected:
    // Clicks at a point of a window's client area.
    void clickAt(const QString& window, int x, int y)
    {
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }
    void pause(int ms) { QThread::msleep(ulong(ms)); }
};

TEST_F(RealDisplayDesktopTest, ARefusedPasswordIsTypedAgainAndUnsavedEditsKeepTheProgramRunning)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));

    // The login dialog: the name is there, so the password has the focus.
    QProcess* client = startClient();
    QString dialog = m_display.WaitForWindow(kLoginTitle);
    ASSERT_FALSE(dialog.isEmpty()) << "no login dialog appeared";
    m_display.Activate(dialog);
    pause(300);
    m_display.Type("not-the-password");
    m_display.Keys({"Return"});

    // Refused: the message says so, Enter dismisses it, the program goes on.
    const QString refusal = m_display.WaitForWindow(kMessageBoxTitle, 15000);
    ASSERT_FALSE(refusal.isEmpty()) << "the refused login said nothing";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("login_refused")));
    m_display.Activate(refusal);
    m_display.Keys({"Return"});
    EXPECT_TRUE(waitFor([&] { return m_display.FindWindow(kMessageBoxTitle).isEmpty(); }, 5000))
        << "Enter left the message box open";
    EXPECT_FALSE(client->waitForFinished(300)) << "one mistyped password ended the program";

    // The dialog again, the name kept and the focus in the password.
    dialog = m_display.WaitForWindow(kLoginTitle, 15000);
    ASSERT_FALSE(dialog.isEmpty()) << "the login dialog did not come back";
    m_display.Activate(dialog);
    pause(300);
    EXPECT_TRUE(camera.Save(shot("login_again")));
    m_display.Type(kPassword);
    m_display.Keys({"Return"});
    const QString window = m_display.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << "the right password at the second try did not log in";
    // The title names the application and its user.
    EXPECT_TRUE(m_display.X("xdotool", {"getwindowname", window}).trimmed().startsWith("DEMO / admin"));

    // A customer opened on its pages from the "New" button's drop-down and a field of it
    // edited.
    m_display.Activate(window);
    pause(1500);  // the window lays out its bars
    const int menuBar = 19;
    clickAt(window, 60, menuBar + 21);
    pause(500);
    // "Customer on pages" is the seventeenth item, under the user's station, the
    // processes to start and the fixed new actions (with the ERP's three).
    QStringList down;
    for (int i = 0; i < 17; ++i)
        down << "Down";
    m_display.Keys(down + QStringList{"Return"});
    pause(2500);
    m_display.Type("Zz");
    pause(500);
    EXPECT_TRUE(camera.Save(shot("customer_edited")));

    // Closing the window asks once, with the form in front: Save, Don't save, Cancel at
    // the box's bottom right. Cancel keeps the changes and the program.
    const auto clickButton = [&](const QString& box, int fromRight) {
        const QString info = m_display.X("xwininfo", {"-id", box});
        const int height = QRegularExpression("Height:\\s+(\\d+)").match(info).captured(1).toInt();
        clickAt(box, 412 - 10 - 45 - fromRight * 98, height - 10 - 13);
    };
    const auto answer = [&](int fromRight, const char* what) {
        const QString question = m_display.WaitForWindow(kMessageBoxTitle, 10000);
        EXPECT_FALSE(question.isEmpty()) << what << ": no question whether to save";
        if (question.isEmpty())
            return;
        pause(300);
        EXPECT_TRUE(camera.Save(shot("save_question")));
        clickButton(question, fromRight);
    };
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    answer(0, "the first close");  // Cancel: the form and its changes stay
    pause(2000);
    EXPECT_TRUE(camera.Save(shot("changes_kept")));
    EXPECT_TRUE(m_display.FindWindow(kMessageBoxTitle).isEmpty()) << "the question stayed";
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended though the user kept the changes";
    EXPECT_FALSE(m_display.FindWindow(kMainTitle).isEmpty()) << "the main window went";

    // Asked again, the user lets the changes go: the program ends normally.
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    answer(1, "the second close");  // Don't save
    ASSERT_TRUE(client->waitForFinished(20000)) << "the program went on running after the changes were let go";
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);
}

// The tool windows of the demo's menus open as the program's other tool windows do: in
// front of the main window, centred on it, inside the screen and below its menu bar, never
// at the screen's top left corner over the menu. Each is opened by the mouse (its title on
// the menu bar clicked, then its item), looked at, and closed by Alt+F4.
TEST_F(RealDisplayDesktopTest, ToolWindowsOfTheMenusOpenCentredInFrontOfTheMainWindow)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    m_display.Activate(window);
    pause(1500);
    const QRect main = m_display.FrameGeometry(window);
    // The main window's menu bar: under its title bar, one line high.
    const int menuBottom = main.top() + 60;

    struct Case {
        const char* what;
        int title;  // where the menu bar's title stands across the screen
        int item;   // its item, the first is 1
        const char* windowTitle;
    };
    // Customers, Reports, ERP and Experts; a menu's items stand 22 pixels apart, the first
    // 20 pixels under the title.
    const Case cases[] = {
        {"search_documents", 135, 10, "^Search in OrvoDocuments$"},
        {"mis_reporting", 201, 6, "^MIS Reporting$"},
        {"task_scheduling", 248, 15, "^Task Scheduling$"},
        {"agent_language", 449, 2, "^Agent Language$"},
        {"process_coordinator", 449, 3, "^Coordinator APPROVE_ORDER$"},
    };
    const int titleY = 27;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_display.Activate(window);
        pause(300);
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", QString::number(c.title), QString::number(titleY), "click", "1"});
        pause(800);
        m_display.X(QStringLiteral("xdotool"), {"mousemove", QString::number(c.title + 50),
                                                QString::number(titleY + 20 + 22 * (c.item - 1)), "click", "1"});
        const QString tool = m_display.WaitForWindow(QString::fromLatin1(c.windowTitle), 20000);
        pause(800);
        EXPECT_TRUE(camera.Save(shot(c.what)));
        if (tool.isEmpty()) {
            ADD_FAILURE() << "no window " << c.windowTitle << " opened";
            m_display.Keys({"Escape", "Escape"});
            continue;
        }
        const QRect frame = m_display.FrameGeometry(tool);
        // One too tall to stand centred below the menu bar (the task scheduling, the coordinator)
        // covers it as little as its centring allows.
        if (frame.height() < main.height() - 2 * (menuBottom - main.top()))
            EXPECT_GT(frame.top(), menuBottom) << "over the main window's menu bar: " << frame.x() << ',' << frame.y();
        EXPECT_TRUE(QRect(0, 0, kScreenWidth, kScreenHeight).contains(frame))
            << "past the screen's edge: " << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x'
            << frame.height();
        EXPECT_LE(std::abs(frame.center().x() - main.center().x()), 4) << "not centred across the main window";
        EXPECT_LE(std::abs(frame.center().y() - main.center().y()), 4) << "not centred down the main window";
        EXPECT_EQ(m_display.X(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed(), tool)
            << "not the window in front";
        m_display.Activate(tool);
        m_display.Keys({"alt+F4"});
        EXPECT_TRUE(waitFor([&] { return m_display.FindWindow(QString::fromLatin1(c.windowTitle)).isEmpty(); }, 10000))
            << "Alt+F4 did not close it";
    }
    EXPECT_FALSE(client->waitForFinished(300)) << "the program ended";
}

}  // namespace
}  // namespace zentra
