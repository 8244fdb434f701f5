#pragma once
// Whether this process's start-up is still bringing an application up. Its remote service
// listens from the start of it (a held port ends the start before anything is opened), so
// a request that arrives meanwhile waits for the agents and the database that answer it
// instead of finding none. Kept as the application's state: `application.State<...>()`.

#include <atomic>

namespace zentra {

struct ApplicationStartUp {
    std::atomic<bool> running{false};
};

}  // namespace zentra
