#include "devtools/agent_code.h"

#include "devtools/code_editor.h"
#include "devtools/code_frame.h"
#include "devtools_fixture.h"
#include "tests/support/screen_text.h"

#include <QAction>
#include <QFile>
#include <QTextBlock>
#include <QToolBar>

#include <gtest/gtest.h>

namespace zentra {
namespace {

QString fixture(const char* name)
{
    QFile file(QStringLiteral(DEVTOOLS_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Compiles an agent's code as the server does, filling the agent's variables.
AgentVarReader compileAgent(test::ScriptFixture& f, InMemoryAgent& agent, const QString& code)
{
    TProcedure p(f.engine);
    p.SetAgent(&agent);
    p.SetSource(code.split(u'\n'));
    p.Compile(nullptr);
    return [&agent](const QString& name, int element) {
        QString value;
        agent.GetVar(name, value, element);
        return value;
    };
}

// The editor shows an agent's code in parts rebuilt from what the compiler left; joined
// again they are the code itself, section by section.
TEST(AgentCode, SplitAndJoinGiveTheCodeBack)
{
    test::ScriptFixture f;
    InMemoryAgent agent;
    const QString code = fixture("agent.cd");
    const AgentCodeParts parts = SplitAgentCode(compileAgent(f, agent, code));
    ASSERT_EQ(parts.sections.size(), 2u);
    EXPECT_EQ(parts.sections[0].name, "Check Order");
    EXPECT_EQ(parts.sections[0].lines.first(), "start_bpm_activity \"Check Order;AGFORM=no\"");
    EXPECT_EQ(parts.sections[1].name, "Deliver");
    EXPECT_TRUE(parts.actionText.startsWith(u"start_action\n"));
    EXPECT_EQ(parts.Join(), code);
    // Joined, compiled and split once more: nothing moves.
    InMemoryAgent again;
    EXPECT_EQ(SplitAgentCode(compileAgent(f, again, parts.Join())).Join(), code);
}

// An agent with no code yet shows the default blocks, filled from its header variables.
TEST(AgentCode, DefaultBlocksForAnAgentWithoutCode)
{
    const QHash<QString, QString> vars = {{"FullName", "Invoices"},
                                          {"AgentDescr", "Sends invoices"},
                                          {"PR_FNAME", "INV_E.FM"},
                                          {"PR_TNAME", "INVOICES"},
                                          {"__timer_interval", "60"}};
    const AgentCodeParts parts = SplitAgentCode([&](const QString& name, int) { return vars.value(name); });
    EXPECT_EQ(parts.infoLines.value(1), "   AgentName = \"Invoices\"");
    EXPECT_EQ(parts.infoLines.value(4), "   PR_TNAME = \"INVOICES\"");
    EXPECT_TRUE(parts.infoLines.value(6).startsWith(u"   __timer_interval = 60  {"));
    EXPECT_EQ(parts.infoLines.last(), "end_agent_info");
    EXPECT_TRUE(parts.sections.empty());
    const QStringList action = TextLines(parts.actionText);
    EXPECT_EQ(action.first(), "start_action");
    EXPECT_EQ(action.last(), "end_action");
    EXPECT_EQ(action.size(), 13);
}

// The three templates a double click on an activity call inserts: an event's validation,
// a subactivity for an agent without a process form, and one opening the process form on
// the record's key.
TEST(AgentCode, DoubleClickTemplates)
{
    struct Case {
        const char* call;
        const char* form;
        const char* expectedSecond;  // the line after the header
        const char* expectedLine;    // a line the template holds
        int size;
    };
    const Case cases[] = {
        {"call bpm_event(\"Paid\", 1)", "", "start_bpm_validation", "    {.....as result when the event was happened!}",
         10},
        {"callwait bpm_assign_job ( \"Pack\" , u , \"\" , 0 , r )", "",
         "start_bpm_subactivity \"Subactivity Name To Change\"",
         "    call OpenFormTop(\"ptEdit\",\"THE_FORM_NAME_FOR_EDITING.FM\",\"WORK.THE_TABLE_NAME\",1,expr)", 30},
        {"callwait bpm_assign_job ( \"Pack\" , u , \"\" , 0 , r )", "ORDER_E.FM",
         "start_bpm_subactivity \"Process Form\"",
         "    call OpenFormTop(\"ptEdit\",\"ORDER_E.FM\",\"WORK.ORDERS\",1,expr)", 17},
    };
    test::ScriptFixture f;
    for (const Case& c : cases) {
        const ActivityCall call = ActivityCallOf(f.engine, QString::fromUtf8(c.call));
        ASSERT_TRUE(call) << c.call;
        const AgentSection s =
            NewActivitySection(call, QString::fromUtf8(c.form), QStringLiteral("ORDERS"), QStringLiteral("ORDER_ID"));
        EXPECT_EQ(s.lines.first(), QStringLiteral("start_bpm_activity \"%1\"").arg(call.name)) << c.call;
        EXPECT_EQ(s.lines.value(1), QString::fromUtf8(c.expectedSecond)) << c.call;
        EXPECT_TRUE(s.lines.contains(QString::fromUtf8(c.expectedLine))) << c.call;
        EXPECT_EQ(s.lines.last(), "end_bpm_activity");
        EXPECT_EQ(s.lines.size(), c.size) << c.call;
    }
    EXPECT_TRUE(NewActivitySection(ActivityCallOf(f.engine, QStringLiteral("call bpm_assign_job(\"P\")")),
                                   QStringLiteral("ORDER_E.FM"), QStringLiteral("ORDERS"), QStringLiteral("ORDER_ID"))
                    .lines.contains(QStringLiteral("    expr = strcat(rec,\"=ORDER_ID\")")));
    EXPECT_FALSE(ActivityCallOf(f.engine, QStringLiteral("call message(\"bpm_event\")")));
}

void doubleClickLine(CodeEditor* editor, int line)
{
    const QRect r = editor->lineRect(line);
    const QPoint at(r.left() + 30, r.center().y());
    test::screen::DoubleClick(editor->viewport(), at);
}

// In agent mode a double click on a call shows its section, a call naming no section
// inserts one, typing into the section changes the agent's code and "Run Activity" runs
// it as typed, and a line without a call hides the panel.
TEST(AgentCode, EditingASectionInTheFrame)
{
    test::ScriptFixture f;
    InMemoryAgent agent;
    CodeFrame frame(f.engine);
    frame.resize(900, 600);
    frame.loadAgent(SplitAgentCode(compileAgent(f, agent, fixture("agent.cd"))));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Lines of the action block: 0 start_action, 1 rec_id, 2 Check Order, 3 Deliver.
    doubleClickLine(frame.memo(), 3);
    ASSERT_TRUE(frame.rightPanelShown());
    EXPECT_EQ(frame.currentSection(), 1);
    EXPECT_TRUE(frame.step()->toPlainText().contains(u"call message(\"ship\")"));
    // Type a line into the section.
    test::screen::ClickLineEnd(frame.step(), 2);
    test::screen::Key(&frame, Qt::Key_Return);
    test::screen::Type(&frame, QStringLiteral("    call message(\"signed\")"));
    // "Run Activity" runs the subactivity around the caret, as it stands now.
    QAction* runActivity = frame.action(QStringLiteral("runActivity"));
    ASSERT_TRUE(runActivity && runActivity->isVisible());
    test::screen::Click(frame.toolBar()->widgetForAction(runActivity));
    EXPECT_EQ(f.host.messages, (QStringList{"ship", "signed"}));
    // A new call gets a section of its own.
    test::screen::ClickLineEnd(frame.memo(), 3);
    test::screen::Key(&frame, Qt::Key_Return);
    test::screen::Type(&frame, QStringLiteral("call bpm_event(\"Paid\", rec_id)"));
    doubleClickLine(frame.memo(), 4);
    EXPECT_EQ(frame.currentSection(), 2);
    EXPECT_TRUE(frame.step()->toPlainText().startsWith(u"start_bpm_activity \"Paid\"\nstart_bpm_validation"));
    doubleClickLine(frame.memo(), 1);
    EXPECT_FALSE(frame.rightPanelShown());

    const QString code = frame.storeAgentCode();
    EXPECT_TRUE(code.contains(u"    call message(\"ship\")\n    call message(\"signed\")\nend_bpm_subactivity"));
    InMemoryAgent stored;
    const AgentCodeParts parts = SplitAgentCode(compileAgent(f, stored, code));
    ASSERT_EQ(parts.sections.size(), 3u);
    EXPECT_EQ(parts.sections[2].name, "Paid");
    EXPECT_TRUE(parts.actionText.contains(u"call bpm_event(\"Paid\", rec_id)"));
}

}  // namespace
}  // namespace zentra
