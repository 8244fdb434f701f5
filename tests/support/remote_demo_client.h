#pragma once
// The client side of the tests between two processes on 127.0.0.1: the application "DEMO"
// as a client knows it, served by the host at 127.0.0.1:`port`, and its main session set
// up for `login` from this computer. The caller gives the password and logs in.

#include "application/appl.h"
#include "core/context/local_ip.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

namespace zentra::test {

inline TZThread& AddRemoteDemoApplication(TDAppl& appl, int port, const QString& resourceFolder, const QString& login)
{
    TZServer* application = appl.AddServer("DEMO");
    application->RegistryKeyName = "DEMO";
    application->ServerAddress = "127.0.0.1";
    application->ServerPort = QString::number(port);
    application->Remote = true;
    application->ResourceFolder = resourceFolder;
    application->ServerContext = std::make_unique<TZThread>();
    TZThread& context = *application->ServerContext;
    context.Application = application;
    context.Language = "ENGLISH";
    appl.MainContext = &context;
    appl.ClientRole = true;
    appl.LocalIP = LocalIPText();
    context.LoginName = login;
    context.SessionKey = login + ";" + appl.LocalIP;
    return context;
}

// The client's trace kept while this lives, the debug log on: a failed or retried login's
// message then says why each try failed. Made after `appl`, so that it ends first.
class ClientTrace {
public:
    explicit ClientTrace(TDAppl& appl) : m_appl(appl)
    {
        appl.DebugLog = 1;
        appl.SetTraceMemo([this](const QString& line) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines << line;
        });
    }
    ~ClientTrace() { m_appl.SetTraceMemo(nullptr); }
    ClientTrace(const ClientTrace&) = delete;
    ClientTrace& operator=(const ClientTrace&) = delete;

    std::string Text() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines.join(u'\n').toStdString();
    }

private:
    TDAppl& m_appl;
    mutable std::mutex m_lock;
    QStringList m_lines;
};

}  // namespace zentra::test
