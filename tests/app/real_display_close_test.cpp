// The close question raised by the main window's close, answered by the keyboard on a real
// (virtual) X display with a window manager: the box has the keyboard, so Enter gives its
// default, Cancel, and reaches nothing beneath it (the form stays with its edit, the
// program runs); asked again, Tab then Enter saves and the program ends with the edit in
// the database. Alt with a title's letter and F10 drop the menus. Screenshots of each step
// go to the test output folder.
//
// Skipped when Xvfb is not installed (scripts/setup installs it with openbox and xdotool).

#include "tests/support/demo_session.h"
#include "tests/support/real_display.h"

#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace zentra {
namespace {

using namespace test;

const QString kMessageBoxTitle = QStringLiteral("^(zentra/Attention|DLG_ATTENTION)$");

class RealDisplayCloseTest : public RealDisplayTest {
protected:
    void pause(int ms) { QThread::msleep(ulong(ms)); }
    QString database()
    {
        QDirIterator files(m_root.filePath("demo"), {"DEMO.sqlite"}, QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }
};

// The form beneath the box stays the application's top form while the box is up: the box
// is the active window and keeps its Enter and Tab (screenshot "close_question_enter":
// the form with its edit and no box).
TEST_F(RealDisplayCloseTest, TheWindowsCloseQuestionTakesEnterAndTabThenEnterSaves)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "no main window after the login";
    const QString file = database();
    ASSERT_FALSE(file.isEmpty()) << "the demo's database is not where it was installed";
    const QString before = DemoDatabaseValue(file, "SELECT CODE || '|' || NAME FROM CUSTOMER WHERE CUSTOMER = 1");

    // A customer opened on its pages from the "New" button's drop-down (its seventeenth
    // item: the fixed new actions include the ERP's three) and its first field edited.
    m_display.Activate(window);
    pause(1500);
    m_display.X("xdotool", {"mousemove", "--window", window, "60", "40", "click", "1"});
    pause(500);
    QStringList down;
    for (int i = 0; i < 17; ++i)
        down << "Down";
    m_display.Keys(down + QStringList{"Return"});
    pause(2500);
    m_display.Type("Zz");
    pause(500);

    // The window's close asks; Enter, typed with nothing clicked first, answers the box.
    m_display.Keys({"alt+F4"});
    QString question = m_display.WaitForWindow(kMessageBoxTitle, 10000);
    ASSERT_FALSE(question.isEmpty()) << "closing the window with an edit asked nothing";
    pause(500);
    EXPECT_EQ(m_display.X("xdotool", {"getactivewindow"}).trimmed(), question) << "the box is not the active window";
    EXPECT_TRUE(camera.Save(shot("close_question_keys")));
    m_display.Keys({"Return"});
    EXPECT_TRUE(waitFor([&] { return m_display.FindWindow(kMessageBoxTitle).isEmpty(); }, 5000))
        << "Enter did not reach the box: it is still up";
    pause(1000);
    EXPECT_TRUE(camera.Save(shot("close_question_enter")));
    EXPECT_FALSE(client->waitForFinished(300)) << "Enter ended the program: Cancel is the box's default";
    EXPECT_FALSE(m_display.FindWindow(kMainTitle).isEmpty()) << "the main window went";
    EXPECT_EQ(DemoDatabaseValue(file, "SELECT CODE || '|' || NAME FROM CUSTOMER WHERE CUSTOMER = 1"), before);

    // Again: Tab goes from Cancel round to Save, Enter saves, and the program ends.
    m_display.Activate(window);
    m_display.Keys({"alt+F4"});
    question = m_display.WaitForWindow(kMessageBoxTitle, 10000);
    ASSERT_FALSE(question.isEmpty()) << "the second close asked nothing";
    pause(500);
    m_display.Keys({"Tab"});
    pause(300);
    EXPECT_TRUE(camera.Save(shot("close_question_save_focused")));
    m_display.Keys({"Return"});
    ASSERT_TRUE(client->waitForFinished(20000)) << "the program went on running after Save";
    EXPECT_EQ(client->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client->exitCode(), 0);
    const QString after = DemoDatabaseValue(file, "SELECT CODE || '|' || NAME FROM CUSTOMER WHERE CUSTOMER = 1");
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains("Zz")) << after.toStdString();
}

// The keyboard reaches the menu bar through the window system: Alt with a title's letter
// drops that menu, Escape closes it, F10 then Down drops the first one.
TEST_F(RealDisplayCloseTest, AltWithATitlesLetterAndF10DropTheMenus)
{
    ScreenCamera camera(m_display.Display(), m_root.filePath("runtime"));
    QProcess* client = nullptr;
    const QString window = logInAsAdmin(client);
    ASSERT_FALSE(window.isEmpty()) << "no main window after the login";
    m_display.Activate(window);
    pause(1500);
    const QString pid = QString::number(client->processId());
    const auto shownWindows = [&] {
        return m_display.X("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts).size();
    };
    const int before = shownWindows();
    // "Customers" is the second title; its letter is C.
    m_display.Keys({"alt+c"});
    EXPECT_TRUE(waitFor([&] { return shownWindows() > before; }, 5000)) << "Alt+C dropped no menu";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("menu_alt_c")));
    m_display.Keys({"Escape", "Escape"});
    EXPECT_TRUE(waitFor([&] { return shownWindows() == before; }, 5000)) << "Escape left the menu open";
    m_display.Keys({"F10", "Down"});
    EXPECT_TRUE(waitFor([&] { return shownWindows() > before; }, 5000)) << "F10 and Down dropped no menu";
    pause(300);
    EXPECT_TRUE(camera.Save(shot("menu_f10")));
    m_display.Keys({"Escape", "Escape"});
}

}  // namespace
}  // namespace zentra
