#pragma once
// What a person does with an activity, sent as agent messages: the step forwarded (the
// process agent woken with "userstependded", or "finish_step" for an expert's step),
// taken from or left to the position, the process stepped back, the branch cancelled,
// the process ended, the step given to another user, and a run-state variable of the
// agent changed. The activity's values come from the window's agent; the window itself
// keeps no process state. The server checks every action against the user's rights.

#include <QString>

namespace zentra {

class TAgent;
class TZThread;

struct ActivityAnswer {
    bool ok = false;
    QString message;  // the server's reason when not ok
};

class ActivityActions {
public:
    ActivityActions(TAgent& agent, TZThread& session) : m_agent(agent), m_session(session) {}

    // Forward: the step finished by `user` (the chooser's text) and the process woken.
    ActivityAnswer Forward(const QString& user);
    // Take it: the step of the position becomes the user's; Leave it gives it back.
    ActivityAnswer TakeIt();
    void LeaveIt();
    // Back, Cancel and Successful End: sent without waiting for the process's answer.
    void StepBack();
    void CancelBranch(const QString& user);
    void EndProcess();
    // Reassign: the open step handed to `user`.
    ActivityAnswer Reassign(const QString& user);
    // A variable of the run state the agent sleeps in, changed on the server while no
    // activation of the agent runs.
    ActivityAnswer StoreRunStateVar(const QString& name, int element, const QString& value);

private:
    QString var(const char* name) const;
    QString caller() const;
    QString processAgent() const;
    TAgent& m_agent;
    TZThread& m_session;
};

}  // namespace zentra
