#pragma once
// The client side of the tests between two processes on 127.0.0.1: the application "DEMO"
// as a client knows it, served by the host at 127.0.0.1:`port`, and its main session set
// up for `login` from this computer. The caller gives the password and logs in.

#include "core/appl.h"
#include "core/local_ip.h"
#include "core/zserver.h"
#include "core/zthread.h"

#include <memory>

namespace zentra::test {

inline TZThread& AddRemoteDemoApplication(TDAppl& appl, int port, const QString& resourceFolder, const QString& login)
{
    TZServer* application = appl.AddServer("DEMO");
    application->RegistryKeyName = "DEMO";
    application->ServerAddress = "127.0.0.1";
    application->ServerPort = QString::number(port);
    application->Remote = true;
    application->ResourceFolder = resourceFolder;
    application->MainContext = std::make_unique<TZThread>();
    TZThread& context = *application->MainContext;
    context.Application = application;
    context.Language = "ENGLISH";
    appl.MainContext = &context;
    appl.ClientRole = true;
    appl.LocalIP = LocalIPText();
    context.LoginName = login;
    context.SessionKey = login + ";" + appl.LocalIP;
    return context;
}

}  // namespace zentra::test
