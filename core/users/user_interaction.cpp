#include "core/users/user_interaction.h"

#include "core/context/process_context.h"

#include <utility>

namespace zentra {

namespace {

// The innermost scope of this thread: a scope on the screen's thread leaves the requests
// served on other threads meanwhile as they were.
thread_local UserMessagesToLog* g_messagesToLog = nullptr;

// Shows to the log; asks nobody (the base class's answers).
class LoggedUser : public UserInteraction {
public:
    void ShowMessage(const QString&, const QString& text) override { log(text); }
    bool Ask(const QString& titleCode, const QString& bodyCode, const QStringList& args, const QString&,
             const QString&) override
    {
        log(QStringLiteral("Not asked: %1 %2 %3").arg(titleCode, bodyCode, args.join(u' ')).trimmed());
        return false;
    }
    bool Confirm(const QString& text) override
    {
        log(QStringLiteral("Not asked: ") + text);
        return false;
    }

private:
    static void log(const QString& text)
    {
        if (const auto* to = UserMessagesToLog::Current())
            (*to)(text);
    }
};

}  // namespace

UserMessagesToLog::UserMessagesToLog(std::function<void(const QString&)> log)
    : m_log(std::move(log)), m_before(std::exchange(g_messagesToLog, this))
{}

UserMessagesToLog::~UserMessagesToLog()
{
    g_messagesToLog = m_before;
}

const std::function<void(const QString&)>* UserMessagesToLog::Current()
{
    return g_messagesToLog ? &g_messagesToLog->m_log : nullptr;
}

UserInteraction& UserAtScreen()
{
    static LoggedUser logged;
    if (g_messagesToLog)
        return logged;
    // The base class answers as nobody would; it holds no state, so one serves everyone.
    static UserInteraction nobody;
    const ProcessContext* process = ProcessContext::Instance();
    return process && process->User ? *process->User : nobody;
}

}  // namespace zentra
