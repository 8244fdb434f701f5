// One statement at a time for the debugger: the turn the run loop (executor.cpp) takes
// for each statement, without its limits and fast paths, which a developer at the keys
// does not need.

#include "platform/base/exception_message.h"
#include "script/engine.h"
#include "script/procedure.h"

namespace zentra {

bool TProcedure::StepStatement(TZThread* session, QString* error)
{
    m_session = session;
    if (m_frame.Branches.empty())
        m_frame.Branches.emplace_back();
    if (m_frame.ActiveLine < 0 || m_frame.ActiveLine >= LineCount())
        return false;
    const qint32 l0 = m_frame.ActiveLine;
    const qint32 b0 = m_frame.CurrentBranch;
    m_frame.LineJumped = false;
    try {
        if (!m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)].Cancelled)
            ExecuteStatement(session);
    } catch (const std::exception& e) {
        if (error)
            *error = ExceptionMessage(e);
        noteLineFailure(e, m_engine.host().ShowErrorHistory());
    }
    const TBranch& cur = m_frame.Branches[static_cast<std::size_t>(m_frame.CurrentBranch)];
    if ((cur.State == 4 || cur.State == 5 || cur.Cancelled) && SwitchBranches())
        return false;
    if (m_frame.CurrentBranch == 0 && m_frame.Branches[0].Cancelled) {
        m_frame.ActiveLine = static_cast<qint32>(LineCount());
        return false;
    }
    int line =
        (m_frame.ActiveLine == l0 && m_frame.CurrentBranch == b0 && !m_frame.LineJumped) ? l0 + 1 : m_frame.ActiveLine;
    if (line < LineCount())
        line = AfterBlockEnds(line);
    m_frame.ActiveLine = line;
    return line < LineCount();
}

}  // namespace zentra
