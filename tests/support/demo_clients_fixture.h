#pragma once
// The tests between two processes whose users' clients run in this process one after
// another: the demo host of DemoHostFixture, and each client made, logged in, given its
// work and ended in turn. The test target links the program body (zentra_app).

#include "agents/agent_messages.h"
#include "app/start_application.h"
#include "comm/form_data_request.h"
#include "core/appl.h"
#include "core/session_pool.h"
#include "core/zthread.h"
#include "services/form_data_save.h"
#include "tests/support/demo_host_fixture.h"
#include "tests/support/remote_demo_client.h"

#include <functional>

namespace zentra::test {

class DemoClientsFixture : public DemoHostFixture {
protected:
    using DemoHostFixture::DemoHostFixture;

    // Runs `work` in this process as a client of the host logged in as `login`, with its
    // resources in the root's folder "client-<login>"; what would be shown to the user is
    // dropped.
    void asClient(const QString& login, const QString& password, const std::function<void(TZThread&)>& work)
    {
        TDAppl appl;
        TSessionPool sessions(appl);
        const AgentServicesPtr agents = RegisterAgentServices(appl, nullptr);
        RegisterStartUpSession(appl, sessions);
        appl.Services.ShowUserMessage = [](const QString&, const QString&) {};
        TZThread& context = AddRemoteDemoApplication(appl, port, root.filePath("client-" + login), login);
        context.Password = password;
        appl.LoginUser(true, context);
        ASSERT_EQ(appl.Login.Result, 1) << login.toStdString();
        work(context);
        appl.EndSession();
    }

    // The demo's customer form of `customer` saved from `client` with its credit raised and
    // one new line in its orders, numbered `orderNo`: the save that starts the demo's order
    // process.
    static FormSaveReply saveCustomerWithNewOrder(TZThread& client, const QString& customer, const QString& orderNo,
                                                  const QString& total)
    {
        FormSaveRequest form;
        form.mode = 1;
        form.masterKey = customer;
        form.formFile = "CUSTOMER_E.FM";
        form.tables << FormSaveTable{"CUSTOMER", "", {"CREDIT"}, {{"5000"}}};
        form.tables << FormSaveTable{"ORDERS",
                                     "CUSTOMER",
                                     {"ORDERS", "ORDER_NO", "TOTAL", "_delkey", "xxEdited", "_order"},
                                     {{"", orderNo, total, "0", "1", "1"}}};
        return SendFormData(client, form);
    }

    // An action sent to `agent` from a client's session: the reply's texts after its
    // message number.
    static QStringList send(TZThread& context, const QString& agent, const QString& action,
                            const QStringList& parameters)
    {
        return AgentReplyTexts(
            SendAgentMessage(agent, action, parameters, QString(), context.SessionKey, true, false, context));
    }
};

}  // namespace zentra::test
