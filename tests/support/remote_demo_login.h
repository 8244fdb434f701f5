#pragma once
// A user's client of the demo host in a test between two processes: the program's own
// services registered on `appl` as its start-up does, the application "DEMO" served at
// 127.0.0.1:`port` with its resources in `folder`, and `login` logged in with `password`.
// The test target links the program body (zentra_app).

#include "app/start_application.h"
#include "application/appl.h"
#include "core/context/session_pool.h"
#include "core/context/zthread.h"
#include "tests/support/remote_demo_client.h"

#include <gtest/gtest.h>

namespace zentra::test {

inline TZThread& LogInToDemoHost(TDAppl& appl, TSessionPool& sessions, AgentServicesPtr& agents, int port,
                                 const QString& folder, const QString& login, const QString& password)
{
    RegisterApplicationServices(appl);
    agents = RegisterAgentServices(appl, nullptr);
    RegisterStartUpSession(appl, sessions);
    TZThread& context = AddRemoteDemoApplication(appl, port, folder, login);
    context.SqlFlavour = "MSACCESS";
    context.Password = password;
    appl.LoginUser(true, context);
    EXPECT_EQ(appl.Login.Result, 1);
    return context;
}

}  // namespace zentra::test
