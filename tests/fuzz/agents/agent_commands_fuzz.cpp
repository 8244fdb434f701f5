// A received command executed by the hosting instance: the input's lines are its
// parameters from 2 on ("agent_execute", "update_info", "return_info" and anything else,
// with variable blocks of any counts and indexes). Nothing may crash, and an
// "agent_execute" for an existing agent always gets a reply ("ok" or "error").

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "agents/agent_ports.h"
#include "agents/server_commands.h"
#include "application/appl.h"
#include "comm/command.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "platform/base/codepage.h"
#include "script/engine.h"

#include <cstdint>
#include <cstdlib>

using namespace zentra;

namespace {

struct Host {
    Host()
    {
        appl.State<AgentPorts>().Engine = &engine;
        application = appl.AddServer(QStringLiteral("DEMO"));
        application->State<StoredAgentRows>().Read = [](TZThread&, const QString&) { return std::nullopt; };
        application->HostedHere = true;
        application->ServerContext = std::make_unique<TZThread>();
        application->ServerContext->Application = application;
    }
    ScriptEngine engine;
    TDAppl appl;
    TZServer* application = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    TZServer& application = *host.application;
    application.State<AgentDirectory>().ServerAgent =
        CreateAgent(application, {2, QStringLiteral("SERVER_AG"), QStringLiteral("1"), true});
    application.State<AgentDirectory>().TerminalAgent =
        CreateAgent(application, {1, QStringLiteral("TERMINAL_AG"), QStringLiteral("u"), false});

    const QString text = cp1253::decode(reinterpret_cast<const char*>(data), qsizetype(size));
    TCommand command = NewCommand(0);
    for (const QString& line : text.split(u'\n'))
        AddCommandString(command, line);
    const bool toExistingAgent =
        GetCommandString(command, 2) == u"agent_execute"
        && (GetCommandString(command, 3) == u"SERVER_AG" || GetCommandString(command, 3) == u"TERMINAL_AG");
    try {
        const CommandReply reply = ExecuteReceivedCommand(command, true, *application.ServerContext);
        if (toExistingAgent && !reply)
            std::abort();
    } catch (const std::exception&) {
        // The application object's boundary logs it; nothing is left half done here.
    }

    FreeAgent(application.State<AgentDirectory>().ServerAgent, false, nullptr);
    FreeAgent(application.State<AgentDirectory>().TerminalAgent, false, nullptr);
    application.State<AgentDirectory>().ServerAgent = application.State<AgentDirectory>().TerminalAgent = nullptr;
    for (TAgent* agent : application.State<AgentDirectory>().RunningAgents)
        FreeAgent(agent, false, nullptr);
    application.State<AgentDirectory>().RunningAgents.clear();
    return 0;
}
