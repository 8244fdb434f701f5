#include "devtools/debugger.h"

#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools_fixture.h"
#include "script/engine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct DebugFixture : test::ScriptFixture {
    test::ScriptedUser user;
    test::DeveloperSession developer;
    DeveloperDebugger debugger{engine, user};
    // What each window showed as the active line after each key, window by window.
    QStringList shown;

    DebugFixture()
    {
        host.files[QStringLiteral("twice")] = {QStringLiteral("proc Twice(v)"), QStringLiteral("v = v * 2"),
                                               QStringLiteral("end")};
        debugger.Install();
    }
    TZThread* session() { return &developer.session; }
};

void press(CodeWindow& window, int key)
{
    QTest::keyClick(window.frame()->memo(), static_cast<Qt::Key>(key));
}

void click(CodeWindow& window, const char* button)
{
    QPushButton* b = window.frame()->debugButton(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

QString field(QLineEdit* edit)
{
    return edit->text();
}

// The walk a developer takes: the run stops at its "debug" line, F8 steps and the active
// line follows, the value of x is read, changed with "Set Value!", a call is stepped over,
// and F4 lets the run finish with the changed value.
TEST(Debugger, StepsWatchesAndSetsAVariableThenRunsOn)
{
    DebugFixture f;
    // Lines: 0 x = 1, 1 debug, 2 x = x + 1, 3 call Twice(x), 4 y = x * 10, 5 message.
    auto p = f.compile(QStringLiteral("x = 1\ndebug\nx = x + 1\ncall Twice(x)\ny = x * 10\ncall message(y)"));
    int windows = 0;
    f.debugger.onWindowShown = [&](CodeWindow& w) {
        ++windows;
        CodeFrame& frame = *w.frame();
        EXPECT_EQ(frame.mode(), CodeFrame::Mode::Debug);
        EXPECT_TRUE(frame.debugPanel()->isVisible());
        EXPECT_EQ(field(frame.activeLineField()), "1");
        EXPECT_EQ(frame.memo()->caretLine(), 1);
        press(w, Qt::Key_F8);  // the debug line
        press(w, Qt::Key_F8);  // x = x + 1
        EXPECT_EQ(field(frame.activeLineField()), "3");
        EXPECT_EQ(frame.memo()->caretLine(), 3);
        frame.expressionField()->setText(QStringLiteral("x"));
        click(w, "Get Value!");
        EXPECT_EQ(field(frame.valueField()), "2");
        frame.valueField()->setText(QStringLiteral("5"));
        click(w, "Set Value!");
        press(w, Qt::Key_F8);  // over the call: Twice doubles x
        EXPECT_EQ(field(frame.activeLineField()), "4");
        click(w, "Get Value!");
        EXPECT_EQ(field(frame.valueField()), "10");
        press(w, Qt::Key_F4);
    };
    p->ExecLine(f.session());
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("100")});
}

// F7 on a call stops the called procedure at its first line in a window of its own;
// stepping past its end closes that window and the caller's goes on.
TEST(Debugger, StepIntoOpensTheCalledProcedure)
{
    DebugFixture f;
    auto p = f.compile(QStringLiteral("x = 3\ndebug\ncall Twice(x)\ncall message(x)"));
    QStringList inner;
    f.debugger.onWindowShown = [&](CodeWindow& w) {
        if (f.debugger.depth() == 2) {
            // The called procedure's own source, from its header line.
            EXPECT_TRUE(w.frame()->memo()->toPlainText().startsWith(u"proc Twice(v)"));
            QPointer<CodeWindow> window(&w);
            while (window && window->isVisible()) {
                inner << field(w.frame()->activeLineField());
                press(w, Qt::Key_F8);
            }
            return;
        }
        press(w, Qt::Key_F8);  // debug
        press(w, Qt::Key_F7);  // into Twice
        EXPECT_EQ(field(w.frame()->activeLineField()), "3");
        press(w, Qt::Key_F8);
    };
    p->ExecLine(f.session());
    EXPECT_FALSE(inner.isEmpty());
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("6")});
}

// Stepping with F8 from the stop to the end visits the lines the run loop runs, in its
// order (a false "if" skips its part, a loop comes back to its head, a waiting branch
// hands over to the next ready one), and leaves what a plain run leaves.
TEST(Debugger, SteppingFollowsTheRunLoop)
{
    struct Case {
        const char* name;
        const char* script;
        const char* lines;     // the active lines shown, from the stop on
        const char* messages;  // what the run wrote
    };
    const Case cases[] = {
        {"false if", "debug\nx = 2\nif x = 1 then\ny = 1\nelse\ny = 2\nendif\ncall message(y)", "0 1 2 4 5 6 7", "2"},
        {"loop", "debug\nfor i = 1 to 2\ncall message(i)\nnext\ncall message(\"end\")", "0 1 2 3 2 3 4", "1|2|end"},
        {"branches", "debug\nsplit_in_branch\ncall test_wait()\nand_branch\ncall message(\"B\")\njoin_branches",
         "0 1 2 4 5", "B"},
    };
    for (const Case& c : cases) {
        DebugFixture f;
        f.engine.commands().add(QStringLiteral("test_wait"),
                                [](CommandCall& call) { call.procedure->WaitInCurrentBranch(); });
        auto p = f.compile(QString::fromUtf8(c.script));
        QStringList lines;
        f.debugger.onWindowShown = [&](CodeWindow& w) {
            QPointer<CodeWindow> window(&w);
            while (window && window->isVisible()) {
                lines << field(w.frame()->activeLineField());
                press(w, Qt::Key_F8);
            }
        };
        p->ExecLine(f.session());
        EXPECT_EQ(lines.join(u' ').toStdString(), c.lines) << c.name;
        EXPECT_EQ(f.host.messages.join(u'|').toStdString(), c.messages) << c.name;
    }
}

// "Set Line" moves the next statement: the lines between are never run.
TEST(Debugger, SetLineSkipsStatements)
{
    DebugFixture f;
    auto p = f.compile(QStringLiteral("debug\ncall message(\"skipped\")\ncall message(\"run\")"));
    f.debugger.onWindowShown = [&](CodeWindow& w) {
        w.frame()->activeLineField()->setText(QStringLiteral("2"));
        click(w, "Set Line");
        EXPECT_EQ(w.frame()->memo()->caretLine(), 2);
        press(w, Qt::Key_F4);
    };
    p->ExecLine(f.session());
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("run")});
}

// A debug run the developer abandons (Esc, closing the window, "Save and Close") ends
// there: nothing after it runs, and the engine runs the next script as if nothing had
// happened.
TEST(Debugger, AnAbandonedRunLeavesTheEngineUsable)
{
    for (const char* how : {"Esc", "Save and Close", "close"}) {
        DebugFixture f;
        auto p = f.compile(QStringLiteral("x = 1\ndebug\ncall message(\"after\")"));
        f.debugger.onWindowShown = [&](CodeWindow& w) {
            if (QByteArray(how) == "Esc")
                press(w, Qt::Key_Escape);
            else if (QByteArray(how) == "close")
                w.close();
            else
                click(w, "Save and Close");
        };
        p->ExecLine(f.session());
        EXPECT_TRUE(f.host.messages.isEmpty()) << how;
        const ScriptRunState& rs = RunState();
        EXPECT_EQ(rs.CallDepth, 0) << how;
        EXPECT_FALSE(rs.ScriptRunning) << how;
        EXPECT_FALSE(rs.Terminated) << how;
        EXPECT_EQ(f.debugger.depth(), 0) << how;
        auto next = f.compile(QStringLiteral("y = 2\ncall message(y)"));
        next->ExecLine(f.session());
        EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("2")}) << how;
    }
}

// Only a developer's (or administrator's) run stops; anyone else's runs through its debug
// lines and breakpoints.
TEST(Debugger, OnlyDevelopersAreStopped)
{
    DebugFixture f;
    test::DeveloperSession clerk(false);
    int windows = 0;
    f.debugger.onWindowShown = [&](CodeWindow& w) {
        ++windows;
        press(w, Qt::Key_F4);
    };
    auto p = f.compile(QStringLiteral("debug\n_break_\ncall message(\"done\")"));
    p->ExecLine(&clerk.session);
    EXPECT_EQ(windows, 0);
    p->ExecLine(nullptr);
    EXPECT_EQ(windows, 0);
    p->ExecLine(f.session());
    EXPECT_EQ(windows, 2);  // the debug line, then the breakpoint after F4
    EXPECT_EQ(f.host.messages, (QStringList{"done", "done", "done"}));
}

}  // namespace
}  // namespace zentra
