// The engine's side of the debugger: which debugger its runs meet, and on which thread.

#include "script/script_debugger.h"

#include "script/engine.h"

namespace zentra {

ScriptDebugger::~ScriptDebugger()
{
    if (m_engine)
        m_engine->DetachDebugger(*this);
}

void ScriptEngine::AttachDebugger(ScriptDebugger& debugger)
{
    if (ScriptDebugger* last = m_debugger.load(); last && last != &debugger)
        last->m_engine = nullptr;
    // Another thread reads the thread first: it sees either no thread of its own or the
    // debugger stored before it.
    m_debuggerThread.store(std::thread::id(), std::memory_order_release);
    m_debugger.store(&debugger, std::memory_order_release);
    m_debuggerThread.store(std::this_thread::get_id(), std::memory_order_release);
    debugger.m_engine = this;
}

void ScriptEngine::DetachDebugger(ScriptDebugger& debugger)
{
    if (m_debugger.load() != &debugger)
        return;
    m_debuggerThread.store(std::thread::id(), std::memory_order_release);
    m_debugger.store(nullptr, std::memory_order_release);
    debugger.m_engine = nullptr;
}

ScriptDebugger* ScriptEngine::debugger() const
{
    // Without any debugger (every run but a developer's) the thread is not asked.
    if (!m_debugger.load(std::memory_order_relaxed))
        return nullptr;
    if (m_debuggerThread.load(std::memory_order_acquire) != std::this_thread::get_id())
        return nullptr;
    return m_debugger.load(std::memory_order_acquire);
}

bool ScriptEngine::AgentDebugging() const
{
    const ScriptDebugger* attached = debugger();
    return (attached && attached->runsAgent()) || m_host->AgentDebugging();
}

}  // namespace zentra
