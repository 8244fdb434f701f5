#include "agents/agent_end.h"

#include <QList>
#include <QPair>

#include <memory>
#include <mutex>

namespace zentra {

namespace {

using Subscription = QPair<QString, std::shared_ptr<const AgentEndObserver>>;

std::mutex g_lock;
QList<Subscription> g_observers;

}  // namespace

void SubscribeAgentEnd(const QString& subscriber, AgentEndObserver observer)
{
    std::lock_guard guard(g_lock);
    for (qsizetype i = 0; i < g_observers.size(); ++i) {
        if (g_observers[i].first != subscriber)
            continue;
        if (observer)
            g_observers[i].second = std::make_shared<const AgentEndObserver>(std::move(observer));
        else
            g_observers.removeAt(i);
        return;
    }
    if (observer)
        g_observers.append({subscriber, std::make_shared<const AgentEndObserver>(std::move(observer))});
}

void PublishAgentEnd(TAgent& agent, TZThread* session)
{
    // Agents of many sessions end at once; an observer runs outside the lock, so it may
    // itself end agents or subscribe.
    QList<Subscription> observers;
    {
        std::lock_guard guard(g_lock);
        observers = g_observers;
    }
    for (const Subscription& observer : observers)
        (*observer.second)(agent, session);
}

}  // namespace zentra
