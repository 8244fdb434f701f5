#pragma once
// StateSlots: the state each subsystem keeps on an installed application or on a session,
// one object per type. Core does not know the types: the agents' directory, the ERP
// session, the user's rights each define their own state and reach it with
// `owner.State<Type>()`, which makes it with the type's default constructor on first use.
//
// A subsystem that must act when a session starts or ends, or when a session's outermost
// transaction commits or rolls back, adds a hook: on an installed application it runs for
// every session of that application, on a session for that session only.
//
// Threads: a session is used by one thread at a time, an installed application by many;
// the slots are made and the hooks added under the owner's own lock, so both owners share
// this one class. What a state object holds is guarded by the state itself.

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zentra {

class TZThread;

enum class SessionEvent { Start, End, Commit, Rollback };

class StateSlots {
public:
    using Hook = std::function<void(TZThread& session)>;

    StateSlots() = default;
    StateSlots(const StateSlots&) = delete;
    StateSlots& operator=(const StateSlots&) = delete;

    template <class T>
    T& State()
    {
        std::lock_guard guard(m_lock);
        std::shared_ptr<void>& slot = m_slots[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // The state when it was made already; none otherwise (a reader that must not make it).
    template <class T>
    T* Find()
    {
        std::lock_guard guard(m_lock);
        const auto found = m_slots.find(std::type_index(typeid(T)));
        return found == m_slots.end() ? nullptr : static_cast<T*>(found->second.get());
    }

    // Drops the state; the next State<T>() makes it anew.
    template <class T>
    void Reset()
    {
        std::shared_ptr<void> dropped;  // destroyed outside the lock
        std::lock_guard guard(m_lock);
        if (const auto found = m_slots.find(std::type_index(typeid(T))); found != m_slots.end()) {
            dropped = std::move(found->second);
            m_slots.erase(found);
        }
    }

    void AddHook(SessionEvent event, Hook hook)
    {
        std::lock_guard guard(m_lock);
        m_hooks.push_back({event, std::move(hook)});
    }

    // Runs the event's hooks in the order they were added. A hook may add hooks or state;
    // those added while it runs wait for the next event.
    void Run(SessionEvent event, TZThread& session)
    {
        std::vector<Hook> due;
        {
            std::lock_guard guard(m_lock);
            for (const auto& [hookEvent, hook] : m_hooks)
                if (hookEvent == event)
                    due.push_back(hook);
        }
        for (const Hook& hook : due)
            hook(session);
    }

private:
    std::mutex m_lock;
    // shared_ptr<void> keeps each type's own deleter without a common base class.
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_slots;
    std::vector<std::pair<SessionEvent, Hook>> m_hooks;
};

// Runs a session event: the hooks of the session's installed application, then the
// session's own (core/context/zthread.cpp).
void RunSessionEvent(TZThread& session, SessionEvent event);

}  // namespace zentra
