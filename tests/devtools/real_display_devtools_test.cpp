// The code editor, the script file window and the debugger on a real (virtual) display
// with a window manager, driven by real key presses and clicks (xdotool): a script of the
// project opens coloured, F9 runs it, the run stops at its "debug" line in the debugger's
// window, F8 steps, a variable is read and set, "Set Line" skips a statement, F8 runs to
// the end and the window shows what the run wrote. Screenshots of each window.

#include "core/users/user_interaction.h"
#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools/debugger.h"
#include "devtools_fixture.h"
#include "tests/support/real_display_widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zentra {
namespace {

class DevtoolsOnRealDisplay : public test::WidgetsOnRealDisplay {
protected:
    // Real key presses to the window that has the focus.
    void keys(const QStringList& k) { m_display.Keys(k); }
    // A real click in the middle of a widget.
    void click(QWidget* widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        m_display.X(QStringLiteral("xdotool"),
                    {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }
    // Lets the program take the events the display sent.
    static void settle(int ms = 300) { QTest::qWait(ms); }
    bool shot(const char* name)
    {
        settle();
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(test::outputFolder() + "/devtools_real_" + name + ".png");
    }
    void activate(QWidget& window)
    {
        m_display.Activate(QString::number(window.winId()));
        settle();
    }
};

TEST_F(DevtoolsOnRealDisplay, OpenRunStepSetAndSeeTheResult)
{
    test::ScriptFixture script;
    test::ScriptedUser user;
    test::DeveloperSession developer;
    DeveloperDebugger debugger(script.engine, &user);
    debugger.Install();

    CodeWindow window(script.engine, user);
    window.frame()->setSession(&developer.session);
    window.setProjectFolder(QStringLiteral(DEVTOOLS_FIXTURES));
    ASSERT_TRUE(window.openProjectFile(QStringLiteral("stepped.cd")));
    window.resize(900, 560);
    window.move(20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    activate(window);
    EXPECT_TRUE(shot("code_window"));

    // What the developer does at each stop, through the display's own keys and mouse.
    std::vector<std::function<void(CodeWindow&)>> stops = {
        [&](CodeWindow& w) {
            EXPECT_EQ(w.frame()->memo()->caretLine(), 1);  // the debug line
            EXPECT_TRUE(shot("debugger_stopped"));
            keys({"F8"});
        },
        [&](CodeWindow&) { keys({"F8"}); },  // x = x + 1
        [&](CodeWindow& w) {
            CodeFrame& f = *w.frame();
            click(f.expressionField());
            m_display.Type(QStringLiteral("x"));
            click(f.debugButton(QStringLiteral("Get Value!")));
            settle();
            EXPECT_EQ(f.valueField()->text(), "2");
            click(f.valueField());
            keys({"ctrl+a"});
            m_display.Type(QStringLiteral("5"));
            click(f.debugButton(QStringLiteral("Set Value!")));
            // The next statement is the one after the multiplication.
            // the editor's line 5, as the field counts, from 1
            click(f.activeLineField());
            keys({"ctrl+a"});
            m_display.Type(QStringLiteral("5"));
            click(f.debugButton(QStringLiteral("Set Line")));
            settle();
            EXPECT_EQ(f.memo()->caretLine(), 4);
            EXPECT_TRUE(shot("debugger_value_set"));
            click(f.memo());
            keys({"F8"});
        },
        [&](CodeWindow&) { keys({"F8"}); },  // the message
        [&](CodeWindow&) { keys({"F8"}); },  // the file's last line, empty
    };
    std::size_t next = 0;
    QStringList lines;
    debugger.onWaiting = [&](CodeWindow& w) {
        activate(w);
        lines << w.frame()->activeLineField()->text();
        if (next < stops.size()) {
            stops[next++](w);
        } else {
            ADD_FAILURE() << "an unexpected stop at line " << lines.last().toStdString();
            keys({"F4"});
        }
    };
    // F9 in the editor runs the script; the debugger's stops come back here when it ends.
    click(window.editor()->viewport());
    // The window manager gives the window the keyboard on the click, in its own time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow() && window.editor()->hasFocus(); }, 20000))
        << "the click did not give the editor the keyboard";
    keys({"F9"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return next == stops.size() && debugger.depth() == 0; }, 60000))
        << "stops: " << lines.join(u' ').toStdString();
    EXPECT_EQ(lines.join(u' ').toStdString(), "2 3 4 6 7");  // the editor's line numbers
    EXPECT_EQ(window.frame()->info()->toPlainText(), "15");
    EXPECT_TRUE(shot("code_window_result"));
    debugger.Uninstall();
}

}  // namespace
}  // namespace zentra
