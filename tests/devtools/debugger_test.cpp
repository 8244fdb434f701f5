#include "devtools/debugger.h"

#include "agents/agent.h"
#include "devtools/agent_debug_run.h"

#include "devtools/code_editor.h"
#include "devtools/code_window.h"
#include "devtools_fixture.h"
#include "script/engine.h"
#include "tests/support/test_support.h"
#include "workflow/workflow_commands.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zentra {
namespace {

struct DebugFixture : test::ScriptFixture {
    test::ScriptedUser user;
    test::DeveloperSession developer;
    DeveloperDebugger debugger{engine, &user};
    // What the developer does at each stop, in order; the run ends the test's walk when
    // they run out (a stop past them is a failure, and ends the run).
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
            w.close();  // ends any run, an agent's too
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
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "2 3 4 5");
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
            EXPECT_EQ(w.frame()->activeLineField()->text(), "4");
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

// A library's own functions called with the debugger attached: one it has no reason to
// stop in runs through unwatched, one with a "debug" line is held there, each call.
TEST(Debugger, CalledFunctionsAreHeldOnlyWhereTheyAskToBe)
{
    DebugFixture f;
    auto library = f.compile(QStringLiteral("lib\nproc Main()\ntotal = 0\nfor i = 1 to 2\ntotal = total + Twice(i)\n"
                                            "total = total + Held(i)\nnext\ncall message(total)\nend\n"
                                            "fun Twice(n)\nresult = n * 2\nend\n"
                                            "fun Held(n)\nresult = n * 10\ndebug\nresult = result + 1\nend"));
    f.script = {key(Qt::Key_F4), key(Qt::Key_F4)};
    TProcedure& main = *library->subProcedures().front();
    main.SetActiveLine(0);
    main.ExecLine(f.session());
    EXPECT_EQ(f.next, f.script.size()) << "held once per call of Held, never in Twice";
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "15 15");  // Held's "debug" line, in the library's numbering
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("38")});
    EXPECT_EQ(f.debugger.depth(), 0);
}

// While the run asks to stop on errors, a called function's failing plain line holds it
// there too, though the function's plain lines run inside the caller's statement.
TEST(Debugger, AFailingLineOfACalledFunctionIsHeldWhenAsked)
{
    DebugFixture f;
    auto library = f.compile(QStringLiteral("lib\nproc Main()\ncall SetDebugOnErrorFlag(1)\ntotal = Bad(3)\n"
                                            "call SetDebugOnErrorFlag(0)\ncall message(total)\nend\n"
                                            "fun Bad(n)\na[2000000] = n\nresult = n + 1\nend"));
    f.script = {key(Qt::Key_F4)};
    TProcedure& main = *library->subProcedures().front();
    main.SetActiveLine(0);
    main.ExecLine(f.session());
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "9");  // Bad's first line, in the library's numbering
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("4")});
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
        {"false if", "debug\nx = 2\nif x = 1 then\ny = 1\nelse\ny = 2\nendif\ncall message(y)", "1 2 3 5 6 7 8", "2"},
        {"loop", "debug\nfor i = 1 to 2\ncall message(i)\nnext\ncall message(\"end\")", "1 2 3 4 3 4 5", "1|2|end"},
        {"branches", "debug\nsplit_in_branch\ncall test_wait()\nand_branch\ncall message(\"B\")\njoin_branches",
         "1 2 3 5 6", "B"},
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
        w.frame()->activeLineField()->setText(QStringLiteral("3"));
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
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "1 2");  // the debug line, then the breakpoint after F4
    EXPECT_EQ(f.host.messages, (QStringList{"done", "done", "done"}));
}

// While a script asks to stop on errors, a failing statement holds a developer's run on
// that line with its message and its variables; F8 then steps on from the next line.
// Without the request, or for anyone else, the run goes on as ever; and a statement
// that fails while stepping only shows its message.
TEST(Debugger, BreaksOnErrorWhenAsked)
{
    // The request comes from an earlier run (a start-up script, say).
    const auto askToStop = [](DebugFixture& f, int on) {
        f.compile(QStringLiteral("call SetDebugOnErrorFlag(%1)").arg(on))->ExecLine(f.session());
    };
    const QString text = QStringLiteral("x = 7\ncall raise_exception(\"boom\")\ny = x + 1\ncall message(y)");
    {
        DebugFixture f;
        askToStop(f, 1);
        auto p = f.compile(text);
        f.script = {
            [](CodeWindow& w) {
                EXPECT_EQ(w.frame()->memo()->caretLine(), 1);
                EXPECT_EQ(w.frame()->errorLabel()->text(), "boom");
                EXPECT_EQ(valueOf(w, "x"), "7");
                press(w, Qt::Key_F8);
            },
            key(Qt::Key_F8),  // y = x + 1
            [](CodeWindow& w) {
                EXPECT_EQ(w.frame()->activeLineField()->text(), "4");
                EXPECT_EQ(valueOf(w, "y"), "8");
                EXPECT_EQ(w.frame()->errorLabel()->text(), "...");
                press(w, Qt::Key_F8);
            },
        };
        p->ExecLine(f.session());
        EXPECT_EQ(f.shown.join(u' ').toStdString(), "2 3 4");
        EXPECT_EQ(f.host.messages, QStringList{"8"});
        EXPECT_EQ(f.debugger.depth(), 0);
    }
    for (const bool developer : {true, false}) {
        DebugFixture f;
        test::DeveloperSession session(developer);
        askToStop(f, developer ? 0 : 1);
        auto p = f.compile(text);
        p->ExecLine(&session.session);
        EXPECT_TRUE(f.shown.isEmpty()) << developer;
        EXPECT_EQ(f.host.messages, QStringList{"8"}) << developer;
    }
    // The request made by the run itself, on its way: a failing call line and a failing
    // plain line hold it as well, and F8 then steps every line to the end.
    for (const char* failing : {"call raise_exception(\"boom\")", "a[2000000] = 1"}) {
        DebugFixture f;
        auto p = f.compile(QStringLiteral("call SetDebugOnErrorFlag(1)\nx = 7\n%1\ny = x + 1\ncall message(y)")
                               .arg(QString::fromLatin1(failing)));
        f.script.assign(4, key(Qt::Key_F8));
        p->ExecLine(f.session());
        askToStop(f, 0);
        EXPECT_EQ(f.shown.join(u' ').toStdString(), "3 4 5") << failing;
        EXPECT_EQ(f.host.messages, QStringList{"8"}) << failing;
        EXPECT_EQ(f.debugger.depth(), 0) << failing;
    }
    // What the developer does where a plain line of a quick run failed: F8 steps on line
    // by line (through a loop, the line failing again as it is stepped), F4 lets the run
    // go on unwatched, Esc ends it there.
    const QString straight = QStringLiteral("call SetDebugOnErrorFlag(1)\nx = 7\na[2000000] = 1\ny = x + 1\n"
                                            "call message(y)");
    const QString loop = QStringLiteral("call SetDebugOnErrorFlag(1)\nx = 7\nfor j = 1 to 2\na[2000000] = j\nnext\n"
                                        "y = x + j\ncall message(y)");
    const struct {
        const char* what;
        const QString& text;
        int key;
        const char* shown;
        QStringList messages;
    } decisions[] = {
        {"F8", straight, Qt::Key_F8, "3 4 5", {"8"}},
        {"F4", straight, Qt::Key_F4, "3", {"8"}},
        {"Esc", straight, Qt::Key_Escape, "3", {}},
        {"F8 in a loop", loop, Qt::Key_F8, "4 5 4 5 6 7", {"9"}},
    };
    for (const auto& d : decisions) {
        SCOPED_TRACE(d.what);
        DebugFixture f;
        auto p = f.compile(d.text);
        f.script.assign(8, key(d.key));
        p->ExecLine(f.session());
        askToStop(f, 0);
        EXPECT_EQ(f.shown.join(u' ').toStdString(), d.shown);
        EXPECT_EQ(f.host.messages, d.messages);
        EXPECT_EQ(f.debugger.depth(), 0);
    }
    DebugFixture f;
    auto p = f.compile(QStringLiteral("debug\ncall raise_exception(\"bad line\")\ncall message(\"on\")"));
    f.script = {key(Qt::Key_F8), key(Qt::Key_F8), [](CodeWindow& w) {
                    EXPECT_EQ(w.frame()->errorLabel()->text(), "bad line");
                    press(w, Qt::Key_F8);
                }};
    p->ExecLine(f.session());
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "1 2 3");
    EXPECT_EQ(f.host.messages, QStringList{"on"});
}

// The agent's code as the editor holds it: one activity whose subactivity writes what it
// was given, and an action block that assigns it.
AgentCodeParts orderAgent()
{
    AgentCodeParts parts;
    parts.infoLines = {"start_agent_info", "   AgentName = \"Orders\"", "end_agent_info"};
    parts.sections.push_back(
        {"Check",
         {"start_bpm_activity \"Check\"", "start_bpm_subactivity \"Look\"", "    rec = __params[1]",
          "    call message(strcat(\"checked \", rec))", "end_bpm_subactivity", "end_bpm_activity"}});
    parts.actionText = "start_action\n     n = 41\n     n = n + 1\n"
                       "     callwait bpm_assign_job(\"Check\", \"ADMIN\", \"\", 0, n)\n"
                       "     call message(strcat(\"done \", n))\nend_action";
    return parts;
}

// Run in the agent editor steps the agent's own code from its first line: F4 cannot let
// it go, the activity call shows its section beside the action code with the call's
// parameters, "Save and Close" waits there, and past the section's end the action code
// goes on. The agent the editor holds keeps its code.
TEST(Debugger, AgentRunStepsTheActionCodeAndItsSections)
{
    DebugFixture f;
    RegisterWorkflowCommands(f.engine);
    TAgent agent(f.engine);
    agent.Name = QStringLiteral("Orders");
    CodeWindow editorWindow(f.engine, f.user);
    CodeFrame& frame = *editorWindow.frame();
    frame.loadAgent(orderAgent());
    const QString code = frame.storeAgentCode();
    frame.onRunAgent = [&] {
        EXPECT_TRUE(RunAgentUnderDebugger(f.engine, agent, frame.storeAgentCode(), f.session()));
    };
    editorWindow.show();
    QPointer<CodeWindow> debugWindow;
    f.script = {
        [&](CodeWindow& w) {
            debugWindow = &w;
            EXPECT_EQ(w.frame()->mode(), CodeFrame::Mode::Debug);
            EXPECT_EQ(w.frame()->activeLineField()->text(), "1");
            press(w, Qt::Key_F4);  // no effect in an agent's run
            QTest::qWait(0);
            EXPECT_TRUE(w.isVisible());
            press(w, Qt::Key_F8);
        },
        key(Qt::Key_F8),  // n = 41
        key(Qt::Key_F8),  // n = n + 1
        key(Qt::Key_F8),  // the activity call
        [&](CodeWindow& w) {
            EXPECT_EQ(&w, debugWindow.data());
            EXPECT_EQ(w.frame()->activeEditor(), w.frame()->step());
            EXPECT_TRUE(w.frame()->step()->isVisible());
            EXPECT_EQ(w.frame()->step()->caretLine(), 0);
            EXPECT_EQ(valueOf(w, "__params[1]"), "\"42\"");  // a text, as the call passes it
            click(w, "Save and Close");                      // not inside a section
            press(w, Qt::Key_F8);
        },
        key(Qt::Key_F8),
        key(Qt::Key_F8),
        [&](CodeWindow& w) {
            EXPECT_EQ(w.frame()->step()->caretLine(), 3);
            EXPECT_EQ(valueOf(w, "rec"), "\"42\"");
            press(w, Qt::Key_F8);
        },
        key(Qt::Key_F8),
        key(Qt::Key_F8),  // the end lines of the section
        [&](CodeWindow& w) {
            EXPECT_EQ(w.frame()->activeEditor(), w.frame()->memo());
            EXPECT_FALSE(w.frame()->step()->isVisible());
            EXPECT_EQ(w.frame()->activeLineField()->text(), "5");
            press(w, Qt::Key_F8);
        },
        key(Qt::Key_F8),  // end_action
    };
    QAction* run = frame.action(QStringLiteral("run"));
    ASSERT_TRUE(run && run->isVisible());
    QTest::mouseClick(frame.toolBar()->widgetForAction(run), Qt::LeftButton);
    EXPECT_EQ(f.next, f.script.size());
    EXPECT_EQ(f.host.messages, (QStringList{"checked 42", "done 42"}));
    EXPECT_EQ(f.debugger.depth(), 0);
    EXPECT_FALSE(f.engine.AgentDebugging());
    EXPECT_EQ(frame.storeAgentCode(), code);
    EXPECT_TRUE(agent.GetVar(QStringLiteral("__code"), 0).isEmpty());
}

// "Save and Close" in an agent's run keeps the run: the editor closed and opened again,
// Run goes on from the line it was left on, with the value the developer set, and a run
// that went to its end is not resumed a second time.
TEST(Debugger, SaveAndCloseKeepsAnAgentsRunForItsNextRun)
{
    DebugFixture f;
    QTemporaryDir resources;
    f.host.resources = resources.path();
    RegisterWorkflowCommands(f.engine);
    TAgent agent(f.engine);
    agent.Name = QStringLiteral("Orders");
    const auto runInNewEditor = [&] {
        CodeWindow editorWindow(f.engine, f.user);
        editorWindow.frame()->loadAgent(orderAgent());
        editorWindow.frame()->onRunAgent = [&] {
            EXPECT_TRUE(RunAgentUnderDebugger(f.engine, agent, editorWindow.frame()->storeAgentCode(), f.session()));
        };
        editorWindow.show();
        QAction* run = editorWindow.frame()->action(QStringLiteral("run"));
        QTest::mouseClick(editorWindow.frame()->toolBar()->widgetForAction(run), Qt::LeftButton);
    };
    f.script = {
        key(Qt::Key_F8),  // start_action
        key(Qt::Key_F8),  // n = 41
        [](CodeWindow& w) {
            EXPECT_EQ(w.frame()->memo()->caretLine(), 2);
            EXPECT_EQ(valueOf(w, "n"), "41");
            w.frame()->valueField()->setText(QStringLiteral("99"));
            click(w, "Set Value!");
            click(w, "Save and Close");
        },
    };
    runInNewEditor();
    EXPECT_EQ(f.shown.join(u' ').toStdString(), "1 2 3");
    EXPECT_TRUE(f.host.messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(resources.filePath(QStringLiteral("AGENTS/Orders.debug.pr"))));

    f.shown.clear();
    f.next = 0;
    f.script = {[](CodeWindow& w) {
        EXPECT_EQ(w.frame()->memo()->caretLine(), 2);
        EXPECT_EQ(valueOf(w, "n"), "99");
        press(w, Qt::Key_F8);
    }};
    for (int i = 0; i < 9; ++i)  // to the section, through it and back to the end
        f.script.push_back(key(Qt::Key_F8));
    runInNewEditor();
    EXPECT_EQ(f.next, f.script.size());
    EXPECT_EQ(f.host.messages, (QStringList{"checked 100", "done 100"}));

    f.shown.clear();
    f.next = f.script.size();
    f.script.push_back([](CodeWindow& w) { w.close(); });
    runInNewEditor();
    EXPECT_EQ(f.shown, QStringList{"1"});
    EXPECT_FALSE(f.engine.AgentDebugging());
}

// The lines a section runs as keep their places: block lines become comments or empty
// lines, and an instructions block, text for the user, runs as nothing.
TEST(Debugger, SectionRunLines)
{
    const QStringList section = {"start_bpm_activity \"Check\"",
                                 "start_bpm_beforeassign",
                                 "  a = 1",
                                 "end_bpm_beforeassign",
                                 "  start_bpm_subactivity \"Look\"",
                                 "  b = 2",
                                 "  end_bpm_subactivity",
                                 "start_bpm_validation",
                                 "  result = 1",
                                 "end_bpm_validation",
                                 "start_bpm_instructions",
                                 "  HERE PLACE YOUR INSTRUCTIONS",
                                 "end_bpm_instructions",
                                 "end_bpm_activity"};
    const QStringList expected = {"{.................start of user activity}",
                                  "{........before assign code (server side!)}",
                                  "  a = 1",
                                  "",
                                  "{........subactivity}",
                                  "  b = 2",
                                  "",
                                  "{........validation code}",
                                  "  result = 1",
                                  "",
                                  "",
                                  "",
                                  "",
                                  ""};
    EXPECT_EQ(SectionRunLines(section), expected);
}

}  // namespace
}  // namespace zentra
