#pragma once
// What agents need of the layers above them. The program body (app/) fills it on the
// process context at registration (`context.State<AgentPorts>()`), the workflow adds its
// publishing of activities; agents read it with ProcessPort<AgentPorts>(). It lives and
// dies with its context: a tool or a test without one does without.

#include <QString>

#include <atomic>
#include <functional>

namespace zentra {

class ScriptEngine;
class TAgent;
class TZThread;

struct AgentPorts {
    // The engine whose procedures hold the agents' variables: one for the process, shared by
    // every installed application; cleared before it goes.
    std::atomic<ScriptEngine*> Engine{nullptr};
    // Whether the application object is closing: the scheduler's tick then runs nothing.
    std::function<bool()> Terminated;
    // Shows a text to the person at the screen by message key ("A_USERS_MESSAGE").
    std::function<void(const QString& key, const QString& text)> ShowUserMessage;
    // Republishes an agent's activities after "update_info" changed its variables.
    std::function<void(TAgent& agent, TZThread* session)> PublishActivities;
};

}  // namespace zentra
