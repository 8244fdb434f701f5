#pragma once
// The agent a form was opened for, as the form keeps it: the step's variables a save sends
// (its work-step flag, job, step, job number and text, process and position), copied when
// the form opens. The step's own agent may go before the form does (its window closed, its
// service ended); the copy stays, and the job a save starts is kept in it so the form's
// next save continues that job.

#include "script/host.h"

#include <QString>

namespace zentra {

class TFormStepAgent : public InMemoryAgent {
public:
    explicit TFormStepAgent(ScriptAgent& step);
    QString AgentName() const override { return m_name; }
    QString InstanceId() const override { return m_id; }

private:
    QString m_name, m_id;
};

}  // namespace zentra
