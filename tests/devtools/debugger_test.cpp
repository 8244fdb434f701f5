#include "devtools/debugger.h"

#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools_fixture.h"
#include "script/engine.h"
#include "tests/support/test_support.h"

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
    DeveloperDebugger debugger{engine, &user};
    // What the developer does at each stop, in order; the run ends the test's walk when
    // they run out (a stop past them is a failure, answered with F4).
    std::vector<std::function<void(CodeWindow&)>> script;
    std::size_t next = 0;
    // The active line each wait showed.
    QStringList shown;

    DebugFixture()
    {
        host.files[QStringLiteral("twice")] = {QStringLiteral("proc Twice(v)"), QStringLiteral("v = v * 2"),
                                               QStringLiteral("end")};
        debugger.Install();
        debugger.onWaiting = [this](CodeWindow& w) {
            shown << w.frame()->activeLineField()->text();
            if (next < script.size()) {
                script[next++](w);
                return;
            }
            ADD_FAILURE() << "a stop the test did not expect, at line " << shown.last().toStdString();
            QTest::keyClick(w.frame()->memo(), Qt::Key_F4);
        };
    }
    TZThread* session() { return &developer.session; }
};

void press(CodeWindow& window, int key)
{
    QTest::keyClick(window.frame()->memo(), static_cast<Qt::Key>(key));
}

std::function<void(CodeWindow&)> key(int k)
{
    return [k](CodeWindow& w) { press(w, k); };
}

void click(CodeWindow& window, const char* button)
{
    QPushButton* b = window.frame()->debugButton(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

QString valueOf(CodeWindow& w, const char* expression)
{
    w.frame()->expressionField()->setText(QString::fromLatin1(expression));
    click(w, "Get Value!");
    return w.frame()->valueField()->text();
}

// The walk a developer takes: the run stops at its "debug" line, F8 steps and the caret
// follows the active line, x is read, changed with "Set Value!", a call is stepped over,
// and F4 lets the run finish with the changed value.
TEST(Debugger, StepsWatchesAndSetsAVariableThenRunsOn)
{
    DebugFixture f;
    // Lines: 0 x = 1, 1 debug, 2 x = x + 1, 3 call Twice(x), 4 y = x * 10, 5 message.
    auto p = f.compile(QStringLiteral("x = 1\ndebug\nx = x + 1\ncall Twice(x)\ny = x * 10\ncall message(y)"));
    f.script = {
        [](CodeWindow& w) {
            EXPECT_EQ(w.frame()->mode(), CodeFrame::Mode::Debug);
            EXPECT_TRUE(w.frame()->debugPanel()->isVisible());
            EXPECT_EQ(w.frame()->memo()->caretLine(), 1);
            press(w, Qt::Key_F8);  // the debug line
        },
        key(Qt::Key_F8),  // x = x + 1
        [](CodeWindow& w) {
            EXPECT_EQ(w.frame()->memo()->caretLine(), 3);
            EXPECT_EQ(valueOf(w, "x"), "2");
            w.resize(760, 420);
            EXPECT_TRUE(w.grab().save(test::outputFolder() + "/devtools_debugger.png"));
            w.frame()->valueField()->setText(QStringLiteral("5"));
            click(w, "Set Value!");
            EXPECT_EQ(valueOf(w, "x * 3"), "15");
            press(w, Qt::Key_F8);  // over the call: Twice doubles x
        },
        [](CodeWindow& w) {
            EXPECT_EQ(valueOf(w, "x"), "10");
            press(w, Qt::Key_F4);
        },
    };
    p->ExecLine(f.session());
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "1 2 3 4");
    EXPECT_EQ(f.next, f.script.size());
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("100")});
    EXPECT_EQ(f.debugger.depth(), 0);
}

// F7 on a call holds the called procedure at its first line in a window of its own;
// stepping past its end closes that window and the caller's goes on.
TEST(Debugger, StepIntoOpensTheCalledProcedure)
{
    DebugFixture f;
    auto p = f.compile(QStringLiteral("x = 3\ndebug\ncall Twice(x)\ncall message(x)"));
    QPointer<CodeWindow> inner;
    f.script = {
        key(Qt::Key_F8),  // debug
        key(Qt::Key_F7),  // into Twice
        [&](CodeWindow& w) {
            EXPECT_EQ(f.debugger.depth(), 2);
            EXPECT_TRUE(w.frame()->memo()->toPlainText().startsWith(u"proc Twice(v)"));
            inner = &w;
            press(w, Qt::Key_F8);
        },
        key(Qt::Key_F8),
        key(Qt::Key_F8),  // past the end of Twice
        [&](CodeWindow& w) {
            EXPECT_EQ(f.debugger.depth(), 1);
            EXPECT_EQ(w.frame()->activeLineField()->text(), "3");
            EXPECT_EQ(valueOf(w, "x"), "6");
            press(w, Qt::Key_F8);
        },
    };
    p->ExecLine(f.session());
    EXPECT_EQ(f.next, f.script.size());
    EXPECT_TRUE(!inner || !inner->isVisible());
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("6")});
    EXPECT_EQ(f.debugger.depth(), 0);
}

// Stepping with F8 from the stop to the end is the run loop's own walk: a false "if" goes
// to its "else", a loop comes back to its head, a waiting branch hands over to the next
// ready one; and it leaves what an unstepped run leaves.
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
        f.script.assign(20, key(Qt::Key_F8));
        p->ExecLine(f.session());
        EXPECT_EQ(f.shown.join(u' ').toStdString(), c.lines) << c.name;
        EXPECT_EQ(f.host.messages.join(u'|').toStdString(), c.messages) << c.name;
        EXPECT_EQ(f.debugger.depth(), 0) << c.name;
    }
}

// "Set Line" moves the next statement: the lines between are never run.
TEST(Debugger, SetLineSkipsStatements)
{
    DebugFixture f;
    auto p = f.compile(QStringLiteral("debug\ncall message(\"skipped\")\ncall message(\"run\")"));
    f.script = {[](CodeWindow& w) {
        w.frame()->activeLineField()->setText(QStringLiteral("2"));
        click(w, "Set Line");
        EXPECT_EQ(w.frame()->memo()->caretLine(), 2);
        press(w, Qt::Key_F4);
    }};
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
        f.script = {key(Qt::Key_F8), [how](CodeWindow& w) {
                        if (QByteArray(how) == "Esc")
                            press(w, Qt::Key_Escape);
                        else if (QByteArray(how) == "close")
                            w.close();
                        else
                            click(w, "Save and Close");
                    }};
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
        // The same procedure runs again and stops again.
        f.script.push_back(key(Qt::Key_F4));
        p->ExecLine(f.session());
        EXPECT_EQ(f.host.messages.last(), "after") << how;
    }
}

// Only a developer's (or administrator's) run is held; anyone else's runs through its
// debug lines and breakpoints.
TEST(Debugger, OnlyDevelopersAreHeld)
{
    DebugFixture f;
    test::DeveloperSession clerk(false);
    auto p = f.compile(QStringLiteral("debug\n_break_\ncall message(\"done\")"));
    p->ExecLine(&clerk.session);
    p->ExecLine(nullptr);
    EXPECT_TRUE(f.shown.isEmpty());
    f.script = {key(Qt::Key_F4), key(Qt::Key_F4)};
    p->ExecLine(f.session());
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "0 1");  // the debug line, then the breakpoint after F4
    EXPECT_EQ(f.host.messages, (QStringList{"done", "done", "done"}));
}

}  // namespace
}  // namespace zentra
