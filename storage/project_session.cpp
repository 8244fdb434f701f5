/*
 * Keeps one state object per session context in a process-wide map keyed by the context's address.
 * The lock covers finding, adding and removing entries, not the use of the returned state, whose
 * reference ends with EndProjectSession.
 */
#include "storage/project_session.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace zentra {

namespace {

// Guards the map only: each state belongs to the thread that holds its context.
std::mutex sessionsMutex;

std::unordered_map<const TZThread*, std::unique_ptr<ProjectSession>>& sessions()
{
    static std::unordered_map<const TZThread*, std::unique_ptr<ProjectSession>> map;
    return map;
}

}  // namespace

ProjectSession& ProjectSessionOf(const TZThread& context)
{
    std::lock_guard lock(sessionsMutex);
    std::unique_ptr<ProjectSession>& state = sessions()[&context];
    if (!state)
        state = std::make_unique<ProjectSession>();
    return *state;
}

void EndProjectSession(const TZThread& context)
{
    // Declared before the lock, so it is destroyed after the lock is released: the state's
    // destructor runs outside the mutex.
    std::unique_ptr<ProjectSession> dropped;
    std::lock_guard lock(sessionsMutex);
    const auto it = sessions().find(&context);
    if (it != sessions().end()) {
        dropped = std::move(it->second);
        sessions().erase(it);
    }
}

}  // namespace zentra
