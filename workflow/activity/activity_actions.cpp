/*
 * Turns a person's decisions about a workflow step into agent messages and reads the replies as an
 * ActivityAnswer. Messages to the process go to the address formed from the window agent's name
 * and id, commands for the server to SERVER_AG. Most of them take the step's keys from that
 * agent's variables, so these must be loaded before an action is sent. Methods that return an
 * answer pass the reply to answerOf with the item where the verdict stands.
 */
#include "workflow/activity/activity_actions.h"

#include "agents/agent.h"
#include "agents/agent_messages.h"
#include "comm/command.h"
#include "core/context/zthread.h"

namespace zentra {

namespace {

const QString kServerAgent = QStringLiteral("SERVER_AG");

// A reply whose item `at` says "ok"; otherwise the item after it (or the server's error
// text) is the reason.
ActivityAnswer answerOf(const CommandReply& reply, int at)
{
    if (!reply)
        return {false, QStringLiteral("The server did not answer")};
    const QString said = GetCommandString(*reply, at);
    if (said == u"ok")
        return {true, {}};
    // With `at` 4, "error" in item 4 and "Step closed" in item 5 give "Step closed"; an item 4
    // holding other text is itself the reason.
    QString reason = said == u"error" ? GetCommandString(*reply, at + 1) : said;
    // Items count from 1, hence the inclusive bound. If the expected place was empty, the first
    // item from 2 on with text other than the two marker words becomes the reason.
    for (int i = 2; reason.isEmpty() && i <= reply->count; ++i)
        if (const QString text = GetCommandString(*reply, i); text != u"error" && text != u"return_info")
            reason = text;
    return {false, reason.isEmpty() ? QStringLiteral("The server refused the action") : reason};
}

}  // namespace

// Reads element 0, the one LoadActivityAgent fills.
QString ActivityActions::var(const char* name) const
{
    return m_agent.GetVar(QString::fromLatin1(name), 0);
}

QString ActivityActions::caller() const
{
    return m_session.SessionKey;
}

// "ORDER" and "17" give "ORDER.17", the form LoadActivityAgent splits into these two fields.
QString ActivityActions::processAgent() const
{
    return m_agent.Name + u'.' + m_agent.Id;
}

ActivityAnswer ActivityActions::Forward(const QString& user)
{
    const QStringList arguments{QStringLiteral("userstependded"), var("OV_STEP"), var("STEP_ID"), var("OV_PROCESS"),
                                user};
    // An expert's step has no instance to wake: its prototype finishes the step.
    if (var("EXPRET_ACTV_FLAG") == u"1") {
        // The id stays cleared on the window's agent, so processAgent() yields only the name and
        // the dot from here on.
        m_agent.Id.clear();
        return answerOf(SendAgentMessage(m_agent.Name + u'.', QStringLiteral("finish_step"), arguments, {}, caller(),
                                         true, false, m_session),
                        2);
    }
    return answerOf(SendAgentMessage(processAgent(), QStringLiteral("agent_rerun"), arguments, {}, caller(), true,
                                     false, m_session),
                    2);
}

ActivityAnswer ActivityActions::TakeIt()
{
    // Server commands carry the caller, the command's name and "synch" ahead of their own values,
    // and their verdict is read from item 4; a process agent's reply has it in item 2.
    return answerOf(SendAgentMessage(kServerAgent, QStringLiteral("TakeIt"),
                                     {caller(), QStringLiteral("TakeIt"), QStringLiteral("synch"), var("OV_STEP"),
                                      m_session.UserName, var("RNAME")},
                                     {}, caller(), true, false, m_session),
                    4);
}

void ActivityActions::LeaveIt()
{
    SendAgentMessage(kServerAgent, QStringLiteral("LeaveIt"),
                     {caller(), QStringLiteral("LeaveIt"), QStringLiteral("synch"), var("OV_STEP"), m_session.UserName,
                      var("RNAME")},
                     {}, caller(), true, false, m_session);
}

void ActivityActions::StepBack()
{
    SendAgentMessage(processAgent(), QStringLiteral("agent_step_back"), {}, {}, caller(), false, false, m_session);
}

void ActivityActions::CancelBranch(const QString& user)
{
    SendAgentMessage(processAgent(), QStringLiteral("branch_cancel"),
                     {QStringLiteral("userstependded"), var("OV_STEP"), var("STEP_ID"), var("OV_PROCESS"), user}, {},
                     caller(), false, false, m_session);
}

void ActivityActions::EndProcess()
{
    SendAgentMessage(processAgent(), QStringLiteral("agent_end"), {}, {}, caller(), false, false, m_session);
}

ActivityAnswer ActivityActions::Reassign(const QString& user)
{
    return answerOf(
        SendAgentMessage(kServerAgent, QStringLiteral("reassign_step"),
                         {caller(), QStringLiteral("reassign_step"), QStringLiteral("synch"), var("OV_STEP"), user}, {},
                         caller(), true, false, m_session),
        4);
}

ActivityAnswer ActivityActions::StoreRunStateVar(const QString& name, int element, const QString& value)
{
    // The agent's address travels as an argument, since the message itself goes to the server
    // agent; the element is sent as decimal text.
    return answerOf(SendAgentMessage(kServerAgent, QStringLiteral("store_run_state_var"),
                                     {caller(), QStringLiteral("store_run_state_var"), QStringLiteral("synch"),
                                      processAgent(), name, QString::number(element), value},
                                     {}, caller(), true, false, m_session),
                    4);
}

}  // namespace zentra
