/*
 * Copies a step agent's name, instance id and seven named variables into this in-memory agent,
 * leaving unset those GetVar does not find.
 */
#include "forms/form_step_agent.h"

namespace zentra {

TFormStepAgent::TFormStepAgent(ScriptAgent& step) : m_name(step.AgentName()), m_id(step.InstanceId())
{
    for (const char* name : {"ISTEP", "OV_JOB", "OV_STEP", "JOB_NO", "JOB_DESCR", "OV_PROCESS", "RNAME"}) {
        QString value;
        if (step.GetVar(QString::fromLatin1(name), value, 0))
            SetVar(QString::fromLatin1(name), value, 0);
    }
}

}  // namespace zentra
