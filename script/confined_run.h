#pragma once
// Runs that serve a request from another computer. Their file, registry, shell and process
// built-ins keep to the application's folders, since the request's values could name any
// file; the application's own runs (its client, its timers) name files as given. The mark
// belongs to the thread the run executes on and lasts as long as the scope that set it.

namespace zentra {

namespace detail {
inline thread_local int t_confinedRuns = 0;
}  // namespace detail

inline bool InConfinedRun()
{
    return detail::t_confinedRuns > 0;
}

class ConfinedRunScope {
public:
    ConfinedRunScope() { ++detail::t_confinedRuns; }
    ~ConfinedRunScope() { --detail::t_confinedRuns; }
    ConfinedRunScope(const ConfinedRunScope&) = delete;
    ConfinedRunScope& operator=(const ConfinedRunScope&) = delete;
};

}  // namespace zentra
