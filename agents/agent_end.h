#pragma once
// The end of an agent's run by its own code ("end_action"): an event the layers that keep
// what an agent stands for (the workflow's process and its steps) subscribe to at
// start-up, so the agent knows nothing of them.

#include <QString>

#include <functional>

namespace zentra {

class TAgent;
class TZThread;

using AgentEndObserver = std::function<void(TAgent& agent, TZThread* session)>;

// Subscribing again under the same name replaces the observer; an empty one unsubscribes.
void SubscribeAgentEnd(const QString& subscriber, AgentEndObserver observer);

// Tells every observer, in the order they first subscribed. An observer that raises stops
// the rest, and its exception reaches the agent's run.
void PublishAgentEnd(TAgent& agent, TZThread* session);

}  // namespace zentra
