#include "app/agent_ports_wiring.h"

#include "agents/agent_ports.h"
#include "application/appl.h"

namespace zentra {

void RegisterAgentPorts(TDAppl& appl, ScriptEngine& engine)
{
    AgentPorts& ports = appl.State<AgentPorts>();
    ports.Engine = &engine;
    ports.Terminated = [&appl] { return appl.Terminated(); };
    // The service is looked up at each message: a test or a later registration replaces it.
    ports.ShowUserMessage = [&appl](const QString& key, const QString& text) {
        if (appl.Services.ShowUserMessage)
            appl.Services.ShowUserMessage(key, text);
    };
}

void ForgetAgentEngine(TDAppl& appl)
{
    appl.State<AgentPorts>().Engine = nullptr;
}

}  // namespace zentra
